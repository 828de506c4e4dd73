/*
 * Builds the block below a step's header that tells what its latest result found. Everything goes
 * through setResult, which throws away the widgets of the previous result and makes new ones: a
 * message when there is text for it, and for a failed step two boxes to compare. The constructor
 * prepares the layout first and then calls the same method, so a first result takes the same path
 * as later ones. Pointers to parts that are not shown stay null.
 */
#include "e2e/views/StepReport.h"

#include "localisation/Capitals.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/InsetBox.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr int indent = 56;

// An empty value still gets a visible mark: a failure that expected 200 and got nothing shows 200
// beside a dash, not beside a blank box.
QString shown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("\u2014") : value;
}

// One titled value box; the title upper-cased after localisation.
QWidget* column(const QString& title, const QString& value, ThemedLabel::ColorRole colour, QLabel** titleOut,
                QLabel** valueOut, QWidget* parent)
{
    auto* box = new InsetBox(8, parent);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(3);
    auto* head = new ThemedLabel(Capitals::of(title), colour, [] {
        QFont f = Theme::systemFont(9.5, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        return f;
    }, box);
    auto* text = new ThemedLabel(shown(value), ThemedLabel::primary(), [] { return Theme::monoFont(11); }, box);
    // Values appear letter for letter; the automatic format would render text that looks like
    // HTML.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stack->addWidget(head);
    stack->addWidget(text);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    *titleOut = head;
    *valueOut = text;
    return box;
}

} // namespace

StepReport::StepReport(const StepResult& result, QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(indent, 0, 0, 0);
    stack->setSpacing(4);
    setResult(result);
}

bool StepReport::shows(const StepResult& result)
{
    return !result.message.isEmpty() || !result.expected.isEmpty();
}

QLabel* StepReport::message() const
{
    return message_;
}

QWidget* StepReport::columns() const
{
    return columns_;
}

void StepReport::setResult(const StepResult& result)
{
    // An equal result keeps the labels, and with them any text selected there. A first result may
    // equal the default result_, but then neither part exists yet and the build goes on.
    if (result == result_ && (message_ || columns_))
        return;
    result_ = result;
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // Deleting a widget also takes it out of the layout. The title and value labels die with
    // columns_, so their four pointers are cleared too, or they would dangle.
    delete message_;
    delete columns_;
    message_ = nullptr;
    columns_ = nullptr;
    expectedTitle_ = expectedValue_ = actualTitle_ = actualValue_ = nullptr;
    const bool failed = result.status == StepStatus::failed;
    if (!result.message.isEmpty()) {
        message_ = new ThemedLabel(result.message, failed ? ThemedLabel::ColorRole(&Theme::red) : ThemedLabel::secondary(),
                                   [] { return Theme::systemFont(11.5); }, this);
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(message_);
    }
    if (failed && (!result.expected.isEmpty() || !result.actual.isEmpty())) {
        columns_ = new QWidget(this);
        auto* row = new QHBoxLayout(columns_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->setAlignment(Qt::AlignTop);
        row->addWidget(column(L10n::tr("Expected", "Ожидалось"), result.expected, &Theme::green, &expectedTitle_,
                              &expectedValue_, columns_), 1, Qt::AlignTop);
        row->addWidget(column(L10n::tr("Actual", "Фактически"), result.actual, &Theme::red, &actualTitle_,
                              &actualValue_, columns_), 1, Qt::AlignTop);
        stack->addWidget(columns_);
    }
}

} // namespace mirelto
