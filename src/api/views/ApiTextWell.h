#pragma once

#include <QColor>
#include <QLineEdit>

class QPainter;

namespace mirelto {

// The text field of the API client's pairs and auth editors: the code font
// at 12 points on a rounded well, `height` points high.
class ApiTextWell : public QLineEdit {
    Q_OBJECT
public:
    ApiTextWell(const QString& hint, int height, bool secure = false, QWidget* parent = nullptr);

    // Sets the text only when it differs, so the caret, the selection and
    // the undo history survive a round trip through the store.
    void showText(const QString& text);
    // A secret whose value was lost with the last run: the empty field asks
    // for it again, in the notice colour.
    void setLost(bool lost);
    bool lost() const { return lost_; }

    // The well's plate, with or without its inner outline.
    static void paintWell(QPainter& painter, const QRectF& rect, bool outline);
    // Accent-coloured buttons and links of the API client views.
    static QColor accentInk();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();

    QString hint_;
    bool lost_ = false;
};

} // namespace mirelto
