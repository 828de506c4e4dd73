#include "ui/views/CodeEditor.h"

#include "ui/Theme.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/GlassPaint.h"

#include <QVBoxLayout>

namespace mirelto {

CodeEditor::CodeEditor(CodeTextController* controller, QWidget* parent) : SurfaceFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    // The field's own insets plus this padding put the text where the
    // other code fields have it.
    layout->setContentsMargins(1, 1, 1, 1);
    view_ = new CodeTextView(12, controller, this);
    view_->setInsets(10, 5, 10, 5);
    layout->addWidget(view_);
    setFocusProxy(view_);
    connect(view_, &CodeTextView::textEdited, this, &CodeEditor::textEdited);
}

QString CodeEditor::text() const
{
    return view_->text();
}

void CodeEditor::setText(const QString& text)
{
    view_->setText(text);
}

void CodeEditor::paintSurface(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    fill(painter, rect, 6, dark() ? black(0.25) : white(0.55));
}

void CodeEditor::paintRim(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    hairline(painter, rect, 6, alpha(Theme::fg(), dark() ? 0.10 : 0.14));
}

} // namespace mirelto
