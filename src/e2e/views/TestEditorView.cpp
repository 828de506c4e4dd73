/*
 * Edits one test in place while the TestCenter stays the owner of its data. The name field, the
 * checkbox and the step list look the test up by id, change a copy and hand the whole copy back
 * through update(). The centre's signals lead the other way, into refresh(), refreshRun() and
 * refreshButtons(), which write its state to the widgets. When the id finds no test, a blank one
 * stands in, so code that reads the test has no null case. Handlers that can fire from both sides
 * are chosen so that a refresh does not write back.
 */
#include "e2e/views/TestEditorView.h"

#include "e2e/TestCenter.h"
#include "e2e/views/AddStepMenu.h"
#include "e2e/views/RunSummary.h"
#include "e2e/views/StepList.h"
#include "e2e/views/StepRow.h"
#include "guide/GuideCenter.h"
#include "guide/views/IdleHintsModifier.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The draft's banner: a faint red band.
class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fill = Theme::red();
        fill.setAlphaF(0.06f);
        p.fillRect(rect(), fill);
    }
};

} // namespace

TestEditorView::TestEditorView(AppStore* store, TestCenter& center, QString testID, QWidget* parent)
    : TestEditorView(store, center, std::move(testID), GuideCenter::shared(), parent)
{
}

TestEditorView::TestEditorView(AppStore* store, TestCenter& center, QString testID, GuideCenter& guide,
                               QWidget* parent)
    : QWidget(parent), store_(store), center_(center), guide_(guide), testID_(std::move(testID))
{
    blank_.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Its tips win over the tests page's behind it.
    hints_ = new IdleHintsModifier(this, hintContext, {}, Qt::AlignBottom, 1, guide_);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(8);
    name_ = new QLineEdit(header);
    name_->setFrame(false);
    // Borderless on the pane: a clear base with the theme's text.
    GlassField::applyPalette(*name_);
    name_->setPlaceholderText(L10n::tr("Test name", "Название теста"));
    name_->setFont(Theme::systemFont(15, QFont::DemiBold));
    // textEdited fires for the user's typing but not for setText(). With textChanged, the
    // setText() in refresh() would come back here as an edit and write to the centre again.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The test is read anew at each edit. A copy kept since construction would overwrite steps
        // or flags that were changed in the meantime, since update() takes the whole test.
        E2ETest t = test();
        t.name = text;
        center_.update(t);
    });
    continue_ = new QCheckBox(L10n::tr("Continue after failure", "Продолжать после ошибки"), header);
    continue_->setFont(Theme::systemFont(11.5));
    QPalette secondary = continue_->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText());
    continue_->setPalette(secondary);
    // clicked is not emitted by setChecked(), so the call in refresh() causes no write. toggled
    // would fire for both.
    connect(continue_, &QCheckBox::clicked, this, [this](bool on) {
        E2ETest t = test();
        t.continueOnFailure = on;
        center_.update(t);
    });
    auto* menu = new QMenu(this);
    // Filled just before it opens, because the items depend on isDraft() at that moment.
    connect(menu, &QMenu::aboutToShow, this, &TestEditorView::fillMenu);
    menu_ = new GlassIconMenu(Symbols::name("ellipsis"), 30, 10, std::nullopt, menu, header);
    run_ = new StyledButton(L10n::tr("Run", "Запустить"), Symbols::name("play.fill"), AccentGlassButtonStyle{30}, header);
    connect(run_, &QAbstractButton::clicked, this, [this] { center_.run(QStringList{testID_}); });
    stop_ = new StyledButton(L10n::tr("Stop", "Остановить"), Symbols::name("stop.fill"), GlassButtonStyle{30}, header);
    // This sets a flag in the centre and leaves the button alone. Run comes back when
    // runningTest() stops naming this test and refreshButtons() hears of it.
    connect(stop_, &QAbstractButton::clicked, this, [this] { center_.setCancelled(true); });
    h->addWidget(name_, 1);
    h->addWidget(continue_);
    h->addWidget(menu_);
    h->addWidget(run_);
    h->addWidget(stop_);
    stack->addWidget(header);

    banner_ = new Banner(this);
    auto* b = new QHBoxLayout(banner_);
    b->setContentsMargins(12, 8, 12, 8);
    b->setSpacing(8);
    auto* mark = new QLabel(banner_);
    mark->setPixmap(Symbols::pixmap(Symbols::name("record.circle"), 14, Theme::red(), devicePixelRatioF()));
    auto* note = new ThemedLabel(L10n::tr("Recorded steps. Check them, remove what you do not need, then save.",
                                          "Записанные шаги. Проверьте их, уберите лишнее и сохраните."),
                                 ThemedLabel::primary(), [] { return Theme::systemFont(12); }, banner_);
    note->setWordWrap(true);
    auto* discard = new StyledButton(L10n::tr("Discard", "Отбросить"), QString(), GlassButtonStyle{26}, banner_);
    discard->setObjectName(QStringLiteral("discard"));
    connect(discard, &QAbstractButton::clicked, this, [this] { center_.remove(testID_); });
    auto* save = new StyledButton(L10n::tr("Save test", "Сохранить тест"), QString(), AccentGlassButtonStyle{26},
                                  banner_);
    save->setObjectName(QStringLiteral("save"));
    connect(save, &QAbstractButton::clicked, this, [this] { center_.saveDraft(); });
    b->addWidget(mark);
    b->addWidget(note, 1);
    b->addWidget(discard);
    b->addWidget(save);
    stack->addWidget(banner_);

    // Starts with an empty run as a placeholder; the refreshRun() at the end of the constructor
    // fills it or hides it.
    summary_ = new RunSummary(TestRun{}, this);
    stack->addWidget(summary_);

    // The getter looks the test up at each call and falls back to blank_, so the step list gets a
    // valid pointer even after the test has been removed.
    const TestBinding binding{[this]() -> const E2ETest* {
                                  const E2ETest* t = center_.find(testID_);
                                  return t ? t : &blank_;
                              },
                              [this](const E2ETest& t) { center_.update(t); }};
    steps_ = new StepList(store_, center_, binding, this);
    steps_->setPadding(12);
    auto* footer = new QWidget;
    auto* f = new QVBoxLayout(footer);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(4);
    empty_ = new ThemedLabel(L10n::tr("No steps. Add one below or record them.",
                                      "Шагов нет. Добавьте шаг ниже или запишите их."),
                             ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, footer);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 20, 0, 20);
    add_ = new AddStepMenu([this](TestStep::Kind kind) { addStep(kind); }, footer);
    f->addWidget(empty_);
    f->addWidget(add_, 0, Qt::AlignHCenter);
    steps_->setFooter(footer);
    stack->addWidget(steps_, 1);

    connect(&center_, &TestCenter::testsChanged, this, &TestEditorView::refresh);
    connect(&center_, &TestCenter::draftChanged, this, &TestEditorView::refresh);
    runFrame_ = new FrameUpdate([this] { refreshRun(); }, this);
    // A frame requested by an earlier step is cancelled first, as it would only repeat the
    // refreshRun() done here.
    connect(&center_, &TestCenter::runsChanged, this, [this] {
        // A run that starts, ends or goes shows at once.
        runFrame_->cancel();
        refreshRun();
    });
    // Steps of other tests arrive on the same signal. A request, unlike the direct call above,
    // lets a burst of quick steps end in one redraw.
    connect(&center_, &TestCenter::runStepChanged, this, [this](const QString& id) {
        if (id == testID_)
            runFrame_->request();
    });
    // The braced list compiles only while the signals share one signature. A signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&TestCenter::runningChanged, &TestCenter::runningTestChanged, &TestCenter::recordingChanged})
        connect(&center_, signal, this, &TestEditorView::refreshButtons);
    // The store may be null. The pane then has no device to look at, and refreshButtons() keeps
    // Run disabled.
    if (store_) {
        connect(store_, &AppStore::devicesChanged, this, &TestEditorView::refreshButtons);
        connect(store_, &AppStore::selectedDeviceChanged, this, &TestEditorView::refreshButtons);
    }
    // The first fill needs the widgets and hints_ in place. refresh() covers the buttons and hints
    // as well, but not the run summary, hence the second call.
    refresh();
    refreshRun();
}

TestEditorView::~TestEditorView() = default;

// Returns a copy, so callers can change it freely; nothing reaches the centre until they pass it
// to update().
E2ETest TestEditorView::test() const
{
    const E2ETest* t = center_.find(testID_);
    return t ? *t : blank_;
}

// Compares ids on each call instead of remembering the answer, so it turns false as soon as the
// centre lets go of the draft.
bool TestEditorView::isDraft() const
{
    return center_.draft() && center_.draft()->id == testID_;
}

// Runs for changes made by this pane as well as for others. The name is compared before it is set
// because setText() moves the cursor to the end and clears the undo history, which would disturb
// someone typing in the middle of a name.
void TestEditorView::refresh()
{
    const E2ETest* t = center_.find(testID_);
    const E2ETest& shown = t ? *t : blank_;
    // Typing writes the name; only a change from elsewhere is shown here.
    if (name_->text() != shown.name)
        name_->setText(shown.name);
    continue_->setChecked(shown.continueOnFailure);
    banner_->setVisible(isDraft());
    empty_->setVisible(shown.steps.empty());
    refreshButtons();
    offerHints();
}

// Without a run the summary is hidden and keeps its old content, which is replaced before the next
// run can be read there.
void TestEditorView::refreshRun()
{
    const TestRun* run = center_.runOf(testID_);
    summary_->setVisible(run != nullptr);
    if (run)
        summary_->setRun(*run);
}

void TestEditorView::refreshButtons()
{
    const std::optional<Device> focus = store_ ? store_->focusDevice() : std::nullopt;
    const bool connected = focus && focus->connected;
    // An empty optional equals no id, so with nothing running this is false. If test B runs, B's
    // editor shows Stop, while A's keeps Run visible but disabled through running() below.
    const bool runningThis = center_.runningTest() == testID_;
    const E2ETest* t = center_.find(testID_);
    run_->setVisible(!runningThis);
    stop_->setVisible(runningThis);
    // The null check on t must stand before t->steps, since the test may be gone while the pane
    // still exists.
    run_->setEnabled(connected && !center_.running() && !center_.recording() && t && !t->steps.empty());
    run_->setToolTip(connected ? L10n::tr("Run on the selected app", "Запустить в выбранном приложении")
                               : L10n::tr("Connect an app to run the test", "Подключите приложение, чтобы запустить тест"));
}

// Reads the test as it stands, so the tips change with its content at each refresh().
void TestEditorView::offerHints()
{
    hints_->setHints(test().idleHints());
}

void TestEditorView::fillMenu()
{
    QMenu* menu = menu_->menu();
    // clear() deletes the actions the menu owns, so a QAction pointer must not be kept from one
    // opening to the next. The new items call test() or use testID_ when chosen, and so act on the
    // test as it is then.
    menu->clear();
    const QColor tint = Theme::text();
    if (!isDraft())
        menu->addAction(Symbols::icon(Symbols::name("plus.square.on.square"), tint), L10n::tr("Duplicate", "Дублировать"),
                        this, [this] { center_.duplicate(test()); });
    menu->addAction(Symbols::icon(Symbols::name("square.and.arrow.up"), tint), L10n::tr("Export…", "Экспорт…"), this,
                    [this] { center_.exportTest(test()); });
    menu->addSeparator();
    menu->addAction(Symbols::icon(Symbols::name("trash"), Theme::red()),
                    isDraft() ? L10n::tr("Discard", "Отбросить") : L10n::tr("Delete", "Удалить"), this,
                    [this] { center_.remove(testID_); });
}

// The cast is needed because filling changes the menu. A saved test gives Duplicate, Export…, —,
// Delete; a draft gives Export…, —, Discard.
QStringList TestEditorView::menuItems() const
{
    const_cast<TestEditorView*>(this)->fillMenu();
    QStringList out;
    for (QAction* a : menu_->menu()->actions())
        out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

// Stops when the test is gone instead of adding to blank_, which would lose the step.
void TestEditorView::addStep(TestStep::Kind kind)
{
    const E2ETest* t = center_.find(testID_);
    if (!t)
        return;
    // The change is made on a copy, and t is not touched after update(), which may replace what it
    // points to.
    E2ETest next = *t;
    next.steps.push_back(TestStep::make(kind));
    center_.update(next);
    // The list has to read the new step before it can open it by index. With three steps before,
    // next holds four and the row opened is 3.
    steps_->reload();
    steps_->setOpen(int(next.steps.size()) - 1);
}

} // namespace mirelto
