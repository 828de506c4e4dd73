#pragma once

#include <QAbstractButton>

namespace mirelto {

// The gear button that opens the settings window on the tab last chosen: a
// plain symbol in the secondary colour.
class SettingsButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsButton(QWidget* parent = nullptr);

    QString icon() const;
    QSize sizeHint() const override { return {22, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirelto
