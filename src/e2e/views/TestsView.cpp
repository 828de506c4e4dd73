/*
 * Builds the tests page from a toolbar, a note, the test list and a detail pane, and keeps them in
 * step with the TestCenter and the AppStore. The buttons only call the centre; what they cause
 * comes back as signals that run one of three refresh methods. refreshDevice() updates the device
 * chip and goes on to refreshToolbar(), which decides from the recording and running state what is
 * shown and enabled. refreshDetail() puts an editor or an empty state in the pane and replaces it
 * only when its key changes.
 */
#include "e2e/views/TestsView.h"

#include "e2e/TestCenter.h"
#include "e2e/views/TestEditorView.h"
#include "e2e/views/TestListView.h"
#include "guide/GuideCenter.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/NoticeList.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The red dot of a recording.
class RecordingDot : public QWidget {
public:
    explicit RecordingDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw a black outline around the dot.
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::red());
        p.drawEllipse(QRectF(rect()));
    }
};

QString noTestsTitle()
{
    return L10n::tr("No tests yet", "Тестов пока нет");
}

QString selectTitle()
{
    return L10n::tr("Select a test", "Выберите тест");
}

} // namespace

// Uses the shared guide. The other constructor takes one from the caller, and the page passes it
// on to the editors it builds.
TestsView::TestsView(AppStore& store, TestCenter& center, QWidget* parent)
    : TestsView(store, center, GuideCenter::shared(), parent)
{
}

TestsView::TestsView(AppStore& store, TestCenter& center, GuideCenter& guide, QWidget* parent)
    : QWidget(parent), store_(store), center_(center), guide_(guide)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    // Under the toolbar, across the page: a note shows whole, however long.
    note_ = new NoticeList([] { return Theme::systemFont(11.5); }, this);
    note_->setContentsMargins(12, 0, 12, 9);
    column->addWidget(note_);
    column->addWidget(new GlassDivider(this));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    list_ = new TestListView(center_, this);
    body->addWidget(list_);
    body->addWidget(new GlassDivider(Qt::Vertical, 0.5, this));
    // An empty holder whose layout refreshDetail() fills, so replacing the editor leaves the rest
    // of the page alone.
    detail_ = new QWidget(this);
    auto* detail = new QVBoxLayout(detail_);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    body->addWidget(detail_, 1);
    column->addLayout(body, 1);

    // testsChanged is in this list and the next: the first or last test changes what the pane
    // shows and also whether Run all can be pressed.
    for (auto signal : {&TestCenter::testsChanged, &TestCenter::draftChanged, &TestCenter::selectedChanged})
        connect(&center_, signal, this, &TestsView::refreshDetail);
    for (auto signal : {&TestCenter::testsChanged, &TestCenter::runningChanged, &TestCenter::recordingChanged,
                        &TestCenter::recordedCountChanged, &TestCenter::noteChanged})
        connect(&center_, signal, this, &TestsView::refreshToolbar);
    for (auto signal : {&AppStore::devicesChanged, &AppStore::selectedDeviceChanged, &AppStore::scopeChanged})
        connect(&store_, signal, this, &TestsView::refreshDevice);
    // Must follow the building of the widgets, because refreshDevice() ends in refreshToolbar(),
    // which writes to note_ and the toolbar. That is also why the toolbar gets no first refresh of
    // its own.
    refreshDevice();
    refreshDetail();
}

// Creates the buttons for the idle, recording and running states together; refreshToolbar() then
// shows the ones that apply. Idle has Record and Run all, a recording has Cancel and Stop, and a
// run has a disabled Record and Stop run.
QWidget* TestsView::makeToolbar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);

    deviceIcon_ = new QLabel(bar);
    deviceIcon_->setFixedSize(14, 14);
    deviceTitle_ = new ElidedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, bar);
    deviceTitle_->setMaximumWidth(220);
    auto* chip = new QHBoxLayout;
    chip->setSpacing(4);
    chip->addWidget(deviceIcon_, 0, Qt::AlignVCenter);
    chip->addWidget(deviceTitle_, 0, Qt::AlignVCenter);
    row->addLayout(chip);

    row->addStretch(1);

    // The dot and its text share a parent so that one setVisible() covers both.
    indicator_ = new QWidget(bar);
    auto* rec = new QHBoxLayout(indicator_);
    rec->setContentsMargins(0, 0, 0, 0);
    rec->setSpacing(6);
    rec->addWidget(new RecordingDot(indicator_), 0, Qt::AlignVCenter);
    recordingText_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(11); }, indicator_);
    rec->addWidget(recordingText_, 0, Qt::AlignVCenter);
    row->addWidget(indicator_, 0, Qt::AlignVCenter);

    cancel_ = new StyledButton(L10n::tr("Cancel", "Отмена"), QString(), GlassButtonStyle{30}, bar);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { center_.cancelRecording(); });
    stop_ = new StyledButton(L10n::tr("Stop", "Остановить"), Symbols::name("stop.fill"), AccentGlassButtonStyle{30}, bar);
    connect(stop_, &QAbstractButton::clicked, this, [this] { center_.stopRecording(); });
    record_ = new StyledButton(L10n::tr("Record", "Записать"), Symbols::name("record.circle"), GlassButtonStyle{30}, bar);
    record_->setToolTip(L10n::tr("Record what happens in the app and turn it into a test",
                                 "Записать происходящее в приложении и превратить это в тест"));
    connect(record_, &QAbstractButton::clicked, this, [this] { center_.startRecording(); });
    stopRun_ = new StyledButton(L10n::tr("Stop run", "Остановить прогон"), Symbols::name("stop.circle"),
                                GlassButtonStyle{30}, bar);
    // Asks the run to end by setting a flag. The button gives way to Run all only when running()
    // has turned false.
    connect(stopRun_, &QAbstractButton::clicked, this, [this] { center_.setCancelled(true); });
    runAll_ = new StyledButton(L10n::tr("Run all", "Запустить все"), Symbols::name("play.fill"), GlassButtonStyle{30}, bar);
    // The ids are collected at the click, so tests added or removed since the page was built are
    // taken into account, in the order of tests().
    connect(runAll_, &QAbstractButton::clicked, this, [this] {
        QStringList ids;
        ids.reserve(qsizetype(center_.tests().size()));
        for (const E2ETest& t : center_.tests())
            ids << t.id;
        center_.run(ids);
    });
    // A hidden widget takes no room in the row, so the buttons left visible close up at the right
    // edge in this order.
    for (QWidget* w : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(record_),
                       static_cast<QWidget*>(stopRun_), static_cast<QWidget*>(runAll_)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    return bar;
}

// The pane holds one widget, and its type tells what is shown. The cast gives null while that is
// an empty state, so callers must check the result.
TestEditorView* TestsView::editor() const
{
    return qobject_cast<TestEditorView*>(shown_.data());
}

// The counterpart of editor(): an empty string while an editor is shown.
QString TestsView::emptyTitle() const
{
    auto* empty = qobject_cast<EmptyState*>(shown_.data());
    return empty ? empty->titleLabel()->text() : QString();
}

// Tells three cases apart. A connected app has the green icon and its title, one that is known but
// not connected keeps its title beside the slashed icon, and with no app the title reads "No app".
void TestsView::refreshDevice()
{
    const std::optional<Device> focus = store_.focusDevice();
    const bool connected = focus && focus->connected;
    deviceSymbol_ = connected ? QStringLiteral("iphone") : QStringLiteral("iphone.slash");
    deviceIcon_->setPixmap(Symbols::pixmap(Symbols::name(connected ? "iphone" : "iphone.slash"), 14,
                                           connected ? Theme::green() : Theme::secondaryText(), devicePixelRatioF()));
    deviceTitle_->setFullText(focus ? focus->title() : L10n::tr("No app", "Нет приложения"));
    // Whether Record is enabled depends on the connection, so the toolbar has to follow each
    // device change.
    refreshToolbar();
}

// Sets the toolbar from the current state on each call and not from what changed, so the order in
// which the signals arrive does not matter.
void TestsView::refreshToolbar()
{
    const std::optional<Device> focus = store_.focusDevice();
    const bool connected = focus && focus->connected;
    const bool recording = center_.recording();
    const bool running = center_.running();

    // The note's row is hidden while there is no text, so it leaves no gap between the toolbar and
    // the divider.
    note_->setText(center_.note());
    note_->setVisible(!center_.note().isEmpty());

    indicator_->setVisible(recording);
    cancel_->setVisible(recording);
    stop_->setVisible(recording);
    record_->setVisible(!recording);
    // Written even while the indicator is hidden, so it is right when a recording starts. A count
    // of 7 reads "Recording · 7 events".
    recordingText_->setText(L10n::tr(L10nText::of("Recording · {1} events", center_.recordedCount()),
                                     L10nText::of("Запись · событий: {1}", center_.recordedCount())));
    // Recording and running exclude each other: Record waits for the end of a run, and Run all
    // below waits for the end of a recording.
    record_->setEnabled(connected && !running);

    stopRun_->setVisible(running);
    runAll_->setVisible(!running);
    runAll_->setEnabled(!center_.tests().empty() && !recording);
}

void TestsView::refreshDetail()
{
    const std::optional<QString>& selected = center_.selected();
    // A selected id that finds no test counts as no selection, so a removed test leads to an empty
    // state and not to an editor for nothing.
    const E2ETest* current = selected ? center_.find(*selected) : nullptr;
    // The editor belongs to one test: another selection builds a new one.
    const QString key = current ? QStringLiteral("test:") + current->id
                                : (center_.tests().empty() ? QStringLiteral("none") : QStringLiteral("select"));
    // The same key keeps the widget. A testsChanged that comes while a name is being typed must
    // not replace the editor, or the focus and the cursor would be lost. Going from test a to test
    // b changes the key from "test:a" to "test:b" and gets past this line.
    if (shown_ && key == shownKey_)
        return;
    if (shown_) {
        // Hidden at once, deleted later: the change may come from one of its
        // own buttons (Discard, Delete).
        shown_->hide();
        shown_->deleteLater();
    }
    // One of the three branches sets next, matching the three kinds of key above. A new kind of
    // content needs a key of its own, or the early return would keep the old widget.
    QWidget* next = nullptr;
    if (current)
        next = new TestEditorView(&store_, center_, current->id, guide_, detail_);
    else if (center_.tests().empty())
        next = new EmptyState(Symbols::name("checklist"), noTestsTitle(),
                              L10n::tr("Press Record and use the app: requests, screens, deep links, taps and typing "
                                       "on elements with a testID become steps. Or create a test and add steps by "
                                       "hand.",
                                       "Нажмите «Записать» и пользуйтесь приложением: запросы, экраны, диплинки, "
                                       "нажатия и ввод текста в элементы с testID станут шагами. Или создайте тест "
                                       "и добавьте шаги вручную."),
                              QStringLiteral("commands"), detail_);
    else
        next = new EmptyState(Symbols::name("checklist"), selectTitle(), QString(), std::nullopt, detail_);
    // The old widget may still be in this layout until its deferred deletion, but being hidden it
    // takes no space beside the new one.
    detail_->layout()->addWidget(next);
    // The widget and its key are stored together, because the early return trusts the key to
    // describe what is shown.
    shown_ = next;
    shownKey_ = key;
}

} // namespace mirelto
