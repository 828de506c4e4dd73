#pragma once

#include <QColor>
#include <QLineEdit>

#include <optional>

namespace mirelto {

// The single-line field of a held request's method and URL: monospaced on a
// rounded plate; a colour, when given, colours the text and makes it bold.
class BreakField : public QLineEdit {
    Q_OBJECT
public:
    explicit BreakField(const QString& text, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    std::optional<QColor> color() const { return color_; }
    void setColor(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();
    std::optional<QColor> color_;
};

} // namespace mirelto
