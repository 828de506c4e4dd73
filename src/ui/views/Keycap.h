#pragma once

#include <QWidget>

namespace mirelto {

// A keyboard key drawn as a small raised cap with a lower lip.
class Keycap : public QWidget {
    Q_OBJECT
public:
    explicit Keycap(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont capFont();
    QString text_;
};

} // namespace mirelto
