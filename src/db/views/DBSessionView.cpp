/*
 * Lays out the editor above the results and keeps both in step with a DBSession. Edits go into the
 * session, and its signals come back to showControls(), which sets the button, spinner and
 * duration, or to showResults(), which picks the page and makes the pills and the grid again. A
 * run goes out through the workspace, so its outcome arrives here as session signals. resultIndex_
 * is shared by the pills, the grid and runAction(). The session and the workspace are held by
 * reference and must outlive the view.
 */
#include "db/views/DBSessionView.h"

#include "db/DBGridLogic.h"
#include "db/DBSession.h"
#include "db/DBWorkspace.h"
#include "db/views/DBErrorText.h"
#include "db/views/DBGrid.h"
#include "localisation/FeatureStrings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A symbol in a label that follows the theme's tint.
class TintedIcon : public QLabel {
public:
    TintedIcon(QString symbol, int size, QWidget* parent) : QLabel(parent), symbol_(std::move(symbol)), size_(size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The tint is looked up at each paint, and the device pixel ratio keeps the symbol sharp
        // on scaled screens.
        p.drawPixmap(0, 0, Symbols::pixmap(symbol_, size_, DBSessionView::kindTint(), devicePixelRatioF()));
    }

private:
    QString symbol_;
    int size_;
};

} // namespace

QString DBSessionView::kindIcon(DBKind kind)
{
    switch (kind) {
    case DBKind::postgres:
        return Symbols::name("cylinder.split.1x2");
    case DBKind::sqlite:
        return Symbols::name("doc.text");
    case DBKind::redis:
        return Symbols::name("square.stack.3d.up");
    }
    // Reached for a value outside the enum; a new kind needs its own case above or it gets no
    // icon.
    return {};
}

QColor DBSessionView::kindTint()
{
    return Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent();
}

QString DBSessionView::placeholder(DBKind kind)
{
    // Redis gets a command and every other kind an SQL statement, so a new kind without SQL needs
    // a branch here.
    return kind == DBKind::redis ? QStringLiteral("SCAN 0 MATCH user:* COUNT 100")
                                 : QStringLiteral("SELECT * FROM users LIMIT 50;");
}

DBSessionView::DBSessionView(DBSession& session, DBWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , workspace_(workspace)
    , controller_(new CodeTextController(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    // Dragging the divider cannot hide a pane: each stops at its minimum height, 150 above and 160
    // below.
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto* editorPane = new QWidget(split);
    editorPane->setMinimumHeight(150);
    auto* editorColumn = new QVBoxLayout(editorPane);
    editorColumn->setContentsMargins(12, 12, 12, 12);
    editorColumn->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new TintedIcon(kindIcon(session.connection().kind), 16, editorPane));
    auto* title = new ThemedLabel(session.connection().displayName(), ThemedLabel::primary(),
                                  [] { return Theme::systemFont(13, QFont::DemiBold); }, editorPane);
    title->setTextFormat(Qt::PlainText);
    auto* subtitle = new ThemedLabel(session.connection().subtitle(), ThemedLabel::secondary(),
                                     [] { return Theme::monoFont(11); }, editorPane);
    subtitle->setTextFormat(Qt::PlainText);
    // Long names and paths give way before the button does.
    for (ThemedLabel* l : {title, subtitle}) {
        // The width is 1 and not 0 because Qt takes 0 as unset and would fall back to the label's
        // own minimum size hint.
        l->setMinimumWidth(1);
        l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    header->addWidget(title);
    header->addWidget(subtitle);
    header->addStretch(1);
    disconnect_ = new StyledButton(BL::t("Disconnect", "Отключиться"), Symbols::name("xmark"), GlassButtonStyle {28},
                                   editorPane);
    header->addWidget(disconnect_);
    editorColumn->addLayout(header);

    editor_ = new CodeBox(controller_, placeholder(session.connection().kind), editorPane);
    // Filled before textEdited is connected below, so this first text is not written back to the
    // session.
    editor_->setText(session.editor());
    editorColumn->addWidget(editor_, 1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    run_ = new StyledButton(BL::t("Run", "Выполнить"), Symbols::name("play.fill"), AccentGlassButtonStyle {30},
                            editorPane);
    controls->addWidget(run_);
    auto* hint = new ThemedLabel(BL::t("Ctrl+Return runs the selection or everything",
                                       "Ctrl+Return выполняет выделенное или всё"),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, editorPane);
    controls->addWidget(hint);
    controls->addStretch(1);
    spinner_ = new Spinner(14, editorPane);
    controls->addWidget(spinner_);
    duration_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, editorPane);
    controls->addWidget(duration_);
    editorColumn->addLayout(controls);
    split->addWidget(editorPane);

    stack_ = new QStackedWidget(split);
    stack_->setMinimumHeight(160);
    // The pages are added in the order of Shows: error is 0, results 1, empty 2. The casts in
    // shows() and showResults() depend on it.
    auto* errorText = new DBErrorText([] { return Theme::monoFont(12); }, 14, stack_);
    error_ = errorText->label();
    stack_->addWidget(errorText);

    resultsPage_ = new QWidget(stack_);
    resultsColumn_ = new QVBoxLayout(resultsPage_);
    resultsColumn_->setContentsMargins(0, 0, 0, 0);
    resultsColumn_->setSpacing(0);
    pillStrip_ = new QScrollArea(resultsPage_);
    pillStrip_->setFrameShape(QFrame::NoFrame);
    pillStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip leaves its widget at the size adjustSize() gives it in showResults(), so many
    // pills are not squeezed to fit.
    pillStrip_->setWidgetResizable(false);
    pillStrip_->viewport()->setAutoFillBackground(false);
    pillStrip_->setFixedHeight(24 + 6 + 8);
    resultsColumn_->addWidget(pillStrip_);
    stack_->addWidget(resultsPage_);

    emptyHolder_ = new QWidget(stack_);
    new QVBoxLayout(emptyHolder_);
    emptyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHolder_);
    split->addWidget(stack_);
    // Height gained by the window goes to the results; the editor keeps its own until the divider
    // is moved.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 400});

    connect(disconnect_, &QAbstractButton::clicked, this, [this] { workspace_.disconnect(); });
    connect(run_, &QAbstractButton::clicked, this, &DBSessionView::runAction);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each has its
    // shortcut.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut does not pass through the button, so it has to test for itself that a
            // run is allowed.
            if (run_->isEnabled())
                runAction();
        });
    }
    connect(editor_, &CodeBox::textEdited, this, [this](const QString& text) { session_.setEditor(text); });
    connect(&session_, &DBSession::editorChanged, this, [this] {
        // After an edit made here the texts already match, and the test keeps the editor from
        // being filled again while the user types.
        if (editor_->text() != session_.editor())
            editor_->setText(session_.editor());
    });
    // connectedChanged is in both lists: it decides whether Run is enabled and also which text the
    // empty state shows.
    for (auto changed : {&DBSession::connectedChanged, &DBSession::runningChanged, &DBSession::lastMsChanged})
        connect(&session_, changed, this, &DBSessionView::showControls);
    for (auto changed : {&DBSession::resultsChanged, &DBSession::runErrorChanged, &DBSession::connectedChanged})
        connect(&session_, changed, this, &DBSessionView::showResults);
    // Signals tell of later changes alone, so the state the session already has is shown by hand.
    showControls();
    showResults();
}

QString DBSessionView::textToRun() const
{
    QString text;
    // With no text view or no selection, text stays empty and the session's whole text is
    // returned.
    if (QPlainTextEdit* view = controller_->textView(); view && view->textCursor().hasSelection()) {
        // The cursor writes each line break as a paragraph separator.
        text = view->textCursor().selectedText();
        // "SELECT 1", U+2029, "SELECT 2" becomes two lines again; otherwise an SQL comment begun
        // with -- would run on into the next line.
        text.replace(QChar(0x2029), QLatin1Char('\n'));
    }
    return text.isEmpty() ? session_.editor() : text;
}

void DBSessionView::runAction()
{
    // The text is taken first, then the index goes back to 0 so that the new run opens on its
    // first result.
    const QString text = textToRun();
    setResultIndex(0);
    workspace_.run(text);
}

void DBSessionView::setResultIndex(int index)
{
    // Should setSelection() below report its change back here, this test ends the loop.
    if (index == resultIndex_)
        return;
    // Negative values become 0. The upper end is left to showGrid(), which knows how many results
    // there are.
    resultIndex_ = std::max(0, index);
    if (pills_)
        pills_->setSelection(resultIndex_);
    showGrid();
}

DBSessionView::Shows DBSessionView::shows() const
{
    return Shows(stack_->currentIndex());
}

void DBSessionView::showControls()
{
    run_->setEnabled(session_.connected() && !session_.running());
    spinner_->setVisible(session_.running());
    // The duration shows once a run has ended with a time above 0; during a run the spinner is
    // shown instead.
    const bool timed = !session_.running() && session_.lastMs() > 0;
    duration_->setVisible(timed);
    duration_->setText(timed ? DBGridLogic::duration(session_.lastMs()) : QString());
}

void DBSessionView::showResults()
{
    const auto& results = session_.results();
    // An error wins over results: its page is shown even when some exist, and their pills and grid
    // are still made on the hidden page.
    if (!session_.runError().isEmpty()) {
        error_->setText(session_.runError());
        stack_->setCurrentIndex(int(Shows::error));
    } else if (!results.empty()) {
        stack_->setCurrentIndex(int(Shows::results));
    } else {
        // Made anew because its text depends on connected(). empty_ stays set while another page
        // is in front, so shows() tells what is visible.
        if (empty_)
            empty_->deleteLater();
        empty_ = new EmptyState(Symbols::name("tablecells"),
                                session_.connected() ? BL::t("Run a query to see results", "Выполните запрос, чтобы увидеть результат")
                                                     : BL::t("Connecting", "Подключение"),
                                QString(), QString(), emptyHolder_);
        emptyHolder_->layout()->addWidget(empty_);
        stack_->setCurrentIndex(int(Shows::empty));
    }
    // The pills and the grid point into the results: both are made again.
    delete pills_;
    pills_ = nullptr;
    // A single result needs no choice and gets no pills.
    if (results.size() >= 2) {
        std::vector<SegmentedPills::Item> items;
        // The position is the pill's value and returns through selectionChanged. A result without
        // a tag is named by its place, so the first is "#1".
        for (size_t i = 0; i < results.size(); ++i)
            items.push_back({int(i), results[i].tag.isEmpty() ? QStringLiteral("#%1").arg(i + 1) : results[i].tag});
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(12, 8, 12, 0);
        pills_ = new SegmentedPills(std::move(items), resultIndex_, holder);
        row->addWidget(pills_);
        row->addStretch(1);
        holder->adjustSize();
        // setWidget() takes ownership and deletes the previous holder; the old pills have already
        // left it.
        pillStrip_->setWidget(holder);
        connect(pills_, &SegmentedPills::selectionChanged, this,
                [this](const QVariant& v) { setResultIndex(v.toInt()); });
    } else {
        // takeWidget() hands the old holder to the caller, who must delete it; with none set it
        // returns null, which delete accepts.
        delete pillStrip_->takeWidget();
    }
    pillStrip_->setVisible(pills_ != nullptr);
    showGrid();
}

void DBSessionView::showGrid()
{
    // Deleted at once and not later, since the grid refers to its result in place and must not
    // paint after the results change.
    delete grid_;
    grid_ = nullptr;
    const auto& results = session_.results();
    if (results.empty())
        return;
    // With two results and resultIndex_ at 3, min(3, 1) shows the last one. The return above keeps
    // size() - 1 from wrapping round on an empty list.
    const size_t shown = std::min(size_t(resultIndex_), results.size() - 1);
    grid_ = new DBGrid(results[shown], resultsPage_);
    resultsColumn_->addWidget(grid_, 1);
}

} // namespace mirelto
