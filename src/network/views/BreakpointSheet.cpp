/*
 * Builds the editor for one held hit and answers it through the store. The constructor lays out
 * request or response fields by the hit's phase, and user edits are written straight into hit_,
 * which abort and resume then hand over. Answering does not close the sheet: that waits for its
 * owner to call release and then close, and until then reject does nothing. The store must outlive
 * the sheet, which listens to breaksChanged for the count of waiting hits.
 */
#include "network/views/BreakpointSheet.h"

#include "localisation/L10n.h"
#include "network/views/BreakField.h"
#include "network/views/HeldText.h"
#include "network/views/RuleBadge.h"
#include "store/AppStore.h"
#include "ui/BidiText.h"
#include "ui/LineText.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WholeNumberField.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(12, QFont::Medium); },
                           parent);
}

// A one-line label that elides its text in the middle as it is resized.
class MiddleElidedLabel : public QLabel {
public:
    MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(LineText::plain(text))
    {
        setToolTip(full_);
        // Ignored lets the row give the label whatever width is left, however long the URL; the
        // tooltip holds the full text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        // Elided afresh at each paint, so the cut follows the current width and both ends of the
        // URL stay visible.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()), p.layoutDirection()));
    }

private:
    QString full_;
};

} // namespace

BreakpointSheet::BreakpointSheet(AppStore& store, BreakHit hit, QWidget* parent)
    : QDialog(parent), store_(store), hit_(std::move(hit))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    const QString title = isRequest() ? L10n::tr("Request is paused", "Запрос приостановлен")
                                      : L10n::tr("Response is paused", "Ответ приостановлен");
    setWindowTitle(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    title_ = new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(15, QFont::DemiBold); }, this);
    header->addWidget(title_);
    header->addWidget(new RuleBadge(QStringLiteral("breakpoint"), this));
    header->addStretch(1);
    waiting_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    header->addWidget(waiting_);
    column->addLayout(header);
    column->addWidget(new GlassDivider(this));

    auto* editor = new QVBoxLayout;
    editor->setContentsMargins(16, 16, 16, 16);
    editor->setSpacing(10);
    const bool request = isRequest();
    if (request) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        method_ = new BreakField(QString(), Theme::method(hit_.method), this);
        method_->setFixedWidth(90);
        HeldText::show(method_, hit_.method);
        // textEdited fires for typing, not for setText, so an untouched field leaves the hit's own
        // string as it came, whatever the field displays.
        connect(method_, &QLineEdit::textEdited, this, [this](const QString& t) {
            hit_.method = t;
            // The colour depends on the method, so it is looked up again as the name is typed.
            method_->setColor(Theme::method(t));
        });
        row->addWidget(method_);
        url_ = new BreakField(QString(), std::nullopt, this);
        HeldText::show(url_, hit_.url);
        connect(url_, &QLineEdit::textEdited, this, [this](const QString& t) { hit_.url = t; });
        row->addWidget(url_, 1);
        editor->addLayout(row);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // A response's method and URL are only shown; status, headers and body are what can be
        // changed.
        auto* pill = new Pill(LineText::plain(hit_.method, 24), Theme::method(hit_.method), std::nullopt, this);
        row->addWidget(pill);
        auto* url = new MiddleElidedLabel(hit_.url, this);
        url->setFont(Theme::monoFont(12));
        QPalette pal = url->palette();
        pal.setColor(QPalette::WindowText, Theme::secondaryText());
        url->setPalette(pal);
        row->addWidget(url, 1);
        editor->addLayout(row);
        auto* statusRow = new QHBoxLayout;
        statusRow->setSpacing(8);
        statusRow->addWidget(caption(L10n::tr("Status", "Статус"), this));
        status_ = new WholeNumberField(hit_.status, this);
        status_->setFixedWidth(120);
        connect(status_, &WholeNumberField::valueEdited, this, [this](qint64 v) { hit_.status = v; });
        statusRow->addWidget(status_);
        statusRow->addStretch(1);
        editor->addLayout(statusRow);
    }
    editor->addWidget(caption(L10n::tr("Headers", "Заголовки"), this));
    // The phase is never edited, so isRequest() in the callback picks the same side of the hit as
    // the text shown here.
    headers_ = HeldText::addEditor(editor, this, request ? hit_.requestHeaders : hit_.responseHeaders, 90, 1,
                                   [this](const QString& t) {
                                       (isRequest() ? hit_.requestHeaders : hit_.responseHeaders) = t;
                                   });
    // Tab leaves the headers for the next control; the body editor below is not given this
    // setting.
    headers_->setTabMovesFocus(true);
    editor->addWidget(caption(L10n::tr("Body", "Тело"), this));
    body_ = HeldText::addEditor(editor, this, request ? hit_.requestBody : hit_.responseBody, 200, 2,
                                [this](const QString& t) {
                                    (isRequest() ? hit_.requestBody : hit_.responseBody) = t;
                                });
    column->addLayout(editor, 1);
    column->addWidget(new GlassDivider(this));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(8);
    abort_ = new StyledButton(L10n::tr("Abort", "Прервать"), QString(), OutlineButtonStyle{Theme::red()}, this);
    connect(abort_, &QAbstractButton::clicked, this, &BreakpointSheet::abort);
    buttons->addWidget(abort_);
    buttons->addStretch(1);
    continueAll_ = new StyledButton(L10n::tr("Continue all", "Продолжить все"), QString(), OutlineButtonStyle{}, this);
    connect(continueAll_, &QAbstractButton::clicked, this, &BreakpointSheet::resumeAll);
    buttons->addWidget(continueAll_);
    continue_ = new StyledButton(L10n::tr("Continue", "Продолжить"), QString(), PrimaryButtonStyle{}, this);
    connect(continue_, &QAbstractButton::clicked, this, &BreakpointSheet::resume);
    buttons->addWidget(continue_);
    column->addLayout(buttons);

    connect(&store_, &AppStore::breaksChanged, this, &BreakpointSheet::refreshWaiting);
    // The signal reports only later changes, so the first count is taken here.
    refreshWaiting();
}

void BreakpointSheet::refreshWaiting()
{
    const qsizetype n = qsizetype(store_.breaks().size());
    // The list includes the hit shown here: 3 pending give "2 more waiting", while 1 hides both
    // the note and the button that continues all.
    waiting_->setVisible(n >= 2);
    if (n >= 2)
        waiting_->setText(L10n::tr(L10nText::of("{1} more waiting", n - 1), L10nText::of("ещё ждут: {1}", n - 1)));
    continueAll_->setVisible(n >= 2);
}

void BreakpointSheet::abort()
{
    // True aborts; the same call with false lets the edited hit go on.
    store_.resume(hit_, true);
}

void BreakpointSheet::resume()
{
    store_.resume(hit_, false);
}

void BreakpointSheet::resumeAll()
{
    // Passes no hit, so edits made in this sheet are not part of this call.
    store_.resumeAll();
}

void BreakpointSheet::release()
{
    // One way: nothing sets the flag back.
    released_ = true;
}

// Also reached from QDialog's own close handling, which is why a release has to precede a close.
void BreakpointSheet::reject()
{
    // Escape does not dismiss a held request: it waits for an answer.
    if (released_)
        QDialog::reject();
}

void BreakpointSheet::closeEvent(QCloseEvent* event)
{
    // The window's close button is spontaneous and does nothing; closing
    // every window on quit is not, and must not stop the quit.
    if (!released_) {
        // Before release the base class is bypassed: it would call reject, find the sheet still
        // visible and ignore the event, even during a quit.
        if (event->spontaneous())
            event->ignore();
        else
            event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void BreakpointSheet::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the sheet only from the single-line fields.
    if (isPlainReturn(event)) {
        // Handled before QDialog sees the key, as it would look for a default button to click;
        // Escape goes on to the base class and ends in reject.
        resume();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BreakpointSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A translucent fill, so it tints the dialog's background rather than hiding it.
    p.fillRect(rect(), GlassPaint::dark() ? GlassPaint::alpha(Theme::fg(), 0.025) : GlassPaint::white(0.35));
}

} // namespace mirelto
