#pragma once

#include "ui/views/SurfaceFrame.h"

namespace mirelto {

class CodeTextController;
class CodeTextView;

// The plain code field of most editors: a code text view at 12 points on a
// recessed rounded plate.
class CodeEditor : public SurfaceFrame {
    Q_OBJECT
public:
    explicit CodeEditor(CodeTextController* controller = nullptr, QWidget* parent = nullptr);

    CodeTextView* textView() const { return view_; }
    QString text() const;
    void setText(const QString& text);

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    CodeTextView* view_;
};

} // namespace mirelto
