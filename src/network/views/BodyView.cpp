/*
 * Shows one body as a JSON tree, as plain text or as find results, and leaves preparing it to a
 * BodyWorker. Text enters through setText() or reset(), and the worker's signals lead back to
 * refresh(), directly or through showDocument() and completeDocument(). refresh() alone picks the
 * page inside the body view, from the document, the mode and the find field, and it fills the tree
 * and the text only when they are needed. treeSet_ and textSet_ record which of the two already
 * hold the current body, so whatever changes the body must clear them.
 */
#include "network/views/BodyView.h"

#include "localisation/L10n.h"
#include "network/views/FindResults.h"
#include "panels/PanelClipboard.h"
#include "panels/views/JSONTreeView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FlowRow.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/views/ModelsButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace mirelto {

BodyView::BodyView(const QString& empty, QWidget* parent) : QWidget(parent), worker_(new BodyWorker(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Two stacks are nested: this one switches between the empty note, the body and the spinner,
    // while content_ inside the body switches between tree, text and results.
    outer_ = new QStackedWidget(this);
    column->addWidget(outer_);
    empty_ = new EmptyNote(empty, Symbols::name("tray"), QStringLiteral("notfound"), outer_);
    body_ = new QWidget(outer_);
    // Until the first screen of a large body is ready.
    loading_ = new QWidget(outer_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new Spinner(18, loading_), 0, Qt::AlignCenter);
    outer_->addWidget(empty_);
    outer_->addWidget(body_);
    outer_->addWidget(loading_);

    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(12, 8, 12, 2);
    tools->setSpacing(8);
    // The ids 0 and 1 are the values mode_ takes, and refresh() tests for them.
    modes_ = new SegmentedPills({{0, L10n::tr("Tree", "Дерево")}, {1, L10n::tr("Text", "Текст")}}, 0, body_);
    modes_->setDesignWidth(140);
    connect(modes_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) { setMode(v.toInt()); });
    tools->addWidget(modes_);
    auto* glass = new QLabel(body_);
    glass->setPixmap(Symbols::pixmap(Symbols::name("magnifyingglass"), 14, Theme::secondaryText(), devicePixelRatioF()));
    tools->addWidget(glass);
    find_ = new QLineEdit(body_);
    find_->setFrame(false);
    find_->setPlaceholderText(L10n::tr("Find in body", "Найти в теле"));
    find_->setFont(Theme::systemFont(12.5));
    QPalette pal = find_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text());
    pal.setColor(QPalette::PlaceholderText, Theme::secondaryText());
    find_->setPalette(pal);
    // The worker gets the query before refresh() asks it for hits. Hits that come later bring
    // another refresh() through hitsReady.
    connect(find_, &QLineEdit::textChanged, this, [this](const QString& q) {
        worker_->setQuery(q);
        refresh();
    });
    tools->addWidget(find_, 1);
    stack->addLayout(tools);

    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(12, 8, 12, 8);
    auto* box = new InsetBox(12, body_);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    content_ = new QStackedWidget(box);
    tree_ = new JSONTreeView(content_);
    text_ = makeTextView(12, content_);
    results_ = new FindResults(content_);
    content_->addWidget(tree_);
    content_->addWidget(text_);
    content_->addWidget(results_);
    boxLayout->addWidget(content_);
    padded->addWidget(box);
    stack->addLayout(padded, 1);

    // In a narrow pane the buttons go on a line of their own rather than
    // squeeze the note and the kind; what a line alone cannot hold elides.
    auto* status = new FlowRow;
    status->setContentsMargins(14, 0, 14, 10);
    status->setSpacing(8);
    truncated_ = new ElidedLabel(L10n::tr("Truncated, copy to get all", "Обрезано, скопируйте, чтобы получить всё"),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, body_);
    status->addWidget(truncated_);
    kind_ = new ElidedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(10); }, body_);
    status->addWidget(kind_);
    status->addStretch();
    models_ = new ModelsButton(body_);
    models_->hide();
    status->addWidget(models_);
    copy_ = new StyledButton(L10n::tr("Copy", "Копировать"), Symbols::name("doc.on.doc"), GlassButtonStyle{26}, body_);
    connect(copy_, &QAbstractButton::clicked, this, &BodyView::copy);
    status->addWidget(copy_);
    stack->addLayout(status);

    connect(worker_, &BodyWorker::documentReady, this, &BodyView::showDocument);
    connect(worker_, &BodyWorker::completed, this, &BodyView::completeDocument);
    connect(worker_, &BodyWorker::hitsReady, this, &BodyView::refresh);
    // Comes last, since the slots connected above use the widgets built before them.
    setText(QString());
}

QPlainTextEdit* BodyView::makeTextView(int margin, QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    // Bodies are code and data: they read left to right in every language.
    text->setLayoutDirection(Qt::LeftToRight);
    text->setReadOnly(true);
    // setReadOnly() sets interaction flags of its own, so these must follow it or selecting by
    // keyboard would be lost.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only: no caret.
    text->setCursorWidth(0);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(Theme::monoFont(12));
    text->document()->setDocumentMargin(margin);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ThemeFollow::styleSheet(text, [] {
        return QStringLiteral("QPlainTextEdit { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, Theme::text());
    text->setPalette(palette);
    return text;
}

void BodyView::setEmptyText(const QString& empty)
{
    empty_->titleLabel()->setText(empty);
}

// When the worker returns false, a pending copy and the page on view are left as they are.
void BodyView::setText(const QString& text, const QByteArray& utf8)
{
    // A copy asked of the body before is not made of another.
    if (worker_->setText(text, true, utf8)) {
        copyPending_ = false;
        awaitText(text, false);
    }
}

void BodyView::awaitText(const QString& text, bool fresh)
{
    // What shows meanwhile must not say the body is empty: the previous
    // body stays for a new text of the same view, unless it was empty.
    awaiting_ = !text.isEmpty();
    const BodyDocument* d = document();
    // With a body on view, setText() leaves it there until showDocument(), while reset() passes
    // fresh as true and turns to the spinner at once. An empty text never brings up the spinner.
    if (!text.isEmpty() && (fresh || !d || d->text().isEmpty()))
        outer_->setCurrentWidget(loading_);
}

void BodyView::reset(const QString& text, const QByteArray& utf8)
{
    mode_ = 0;
    modes_->setSelection(0);
    {
        // Clearing the field with signals on would run its textChanged handler, and so refresh()
        // with the previous document. The worker's query is therefore cleared by hand below.
        const QSignalBlocker block(find_);
        find_->clear();
    }
    worker_->setQuery(QString());
    treeSet_ = textSet_ = false;
    copyPending_ = false;
    // The worker goes through an empty text first, so the new text follows an empty one even if it
    // equals the previous body. The results of both calls are ignored, because the state that
    // setText() resets only on true is reset here in any case.
    worker_->setText(QString());
    worker_->setText(text, true, utf8);
    awaitText(text, true);
}

void BodyView::setMode(int mode)
{
    // Also ends the round trip if setSelection() below reports the selection back through
    // selectionChanged.
    if (mode_ == mode)
        return;
    mode_ = mode;
    modes_->setSelection(mode);
    refresh();
}

QString BodyView::query() const
{
    return find_->text();
}

void BodyView::setQuery(const QString& query)
{
    // Goes through the field, so its textChanged handler passes the query to the worker; setting
    // the same text again does nothing.
    find_->setText(query);
}

bool BodyView::ready() const
{
    return !worker_->busy();
}

bool BodyView::firstScreenReady() const
{
    return !worker_->firstScreenBusy();
}

void BodyView::copy()
{
    const BodyDocument* d = document();
    // A copy asked for before the document is complete is remembered, and completeDocument()
    // carries it out. Without a document nothing is remembered.
    copyPending_ = d && !d->complete();
    if (d && d->complete())
        PanelClipboard::copy(d->displayText());
}

QLabel* BodyView::truncatedNote() const
{
    return truncated_;
}

QLabel* BodyView::kindLabel() const
{
    return kind_;
}

QWidget* BodyView::shown() const
{
    // The body page is only a frame, so for it the answer is the page inside: tree, text or
    // results.
    if (outer_->currentWidget() == empty_ || outer_->currentWidget() == loading_)
        return outer_->currentWidget();
    return content_->currentWidget();
}

void BodyView::showDocument()
{
    // Must be cleared before refresh(), which returns early while a text is awaited and the
    // spinner shows.
    awaiting_ = false;
    // The tree and the text are filled when first shown, and again only for a new body.
    treeSet_ = textSet_ = false;
    // Sets treeSet_ again only if the tree is the page on view. If it is still false afterwards,
    // the tree holds the old value.
    refresh();
    // A tree not shown now lets go of the previous body's value at once, so
    // that the worker frees it, not this thread.
    if (!treeSet_)
        tree_->reset(QStringLiteral("$"), JSONValue());
}

void BodyView::completeDocument(bool shownChanged)
{
    // Only the text is marked for refilling; a tree already filled for this document is kept.
    if (shownChanged) {
        textSet_ = false;
        refresh();
    }
    // The flag is cleared before the call, as copy() sets it anew from the state of the document.
    if (std::exchange(copyPending_, false))
        copy();
}

void BodyView::refresh()
{
    const BodyDocument* d = document();
    // While a new text is awaited with the previous body still on view, refresh() goes on, so mode
    // and find keep working on that body.
    if (!d || (awaiting_ && outer_->currentWidget() == loading_))
        return;
    if (d->text().isEmpty()) {
        outer_->setCurrentWidget(empty_);
        Q_EMIT updated();
        return;
    }
    outer_->setCurrentWidget(body_);
    const bool json = d->isJson();
    modes_->setVisible(json);
    // Any JSON array or object, as received.
    models_->setJson(d->text());
    models_->setVisible(json);
    kind_->setFullText(d->kindLabel());
    // A body that is not JSON shows as text whatever the mode. mode_ itself is untouched, so with
    // mode 0 a plain body shows as text and the next JSON body as a tree again.
    const bool textChosen = !json || mode_ == 1;
    truncated_->setVisible(textChosen && d->truncated());
    // A query takes precedence over the mode. Until hits exist the results page is shown without
    // new ones, and hitsReady leads back here to fill it.
    if (!find_->text().isEmpty()) {
        if (const auto& hits = worker_->hits())
            results_->setHits(*hits);
        content_->setCurrentWidget(results_);
    } else if (!textChosen) {
        if (!treeSet_) {
            // Reached only when isJson() is true, since textChosen is true for any other body; the
            // dereference relies on that.
            tree_->reset(QStringLiteral("$"), *d->json());
            treeSet_ = true;
        }
        content_->setCurrentWidget(tree_);
    } else {
        // setPlainText() drops the selection and the scroll position, so going to the tree or the
        // results and back must not call it again for the same text.
        if (!textSet_) {
            text_->setPlainText(d->shownText().toString());
            textSet_ = true;
        }
        content_->setCurrentWidget(text_);
    }
    Q_EMIT updated();
}

} // namespace mirelto
