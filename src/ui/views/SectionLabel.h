#pragma once

#include <QLabel>

namespace mirelto {

// An upper-case section caption in small semibold secondary text.
class SectionLabel : public QLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    void setCaption(const QString& text);
    static QFont captionFont();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirelto
