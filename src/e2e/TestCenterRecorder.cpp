// The test centre's ear on the link: the apps' answers to the runner, and the
// recorder that turns what the user does in the app into a draft test.

#include "e2e/TestCenter.h"

#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "store/Wire.h"

#include <QLocale>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <unordered_map>

namespace mirelto {

namespace {

// Stands between the screen names in the "to" text of a "nav.event".
const QString screenSeparator = QStringLiteral(" \u203A ");

QString textField(const JSONValue& message, QStringView key)
{
    return Wire::text(message.find(key));
}

// Query and fragment go, the rest stays as captured; a URL that does not
// parse stays whole.
QString withoutQuery(const QString& url)
{
    if (!QUrl(url).isValid())
        return url;
    // Cuts at whichever mark comes first: in "/a#b?c" the "?" is at 4 and the "#" at 2, so "/a" is
    // left.
    qsizetype end = url.size();
    for (const QChar c : {u'?', u'#'}) {
        const qsizetype at = url.indexOf(c);
        if (at >= 0)
            end = std::min(end, at);
    }
    return url.left(end);
}

} // namespace

void TestCenter::receive(const QUuid& device, const QString& kind, const LinkMessage& message)
{
    // The tree is made only for what is read here: answers, and the
    // messages of the app being recorded.
    if (kind == u"result" || kind == u"test.result" || (recording_ && recordDevice_ == device)) {
        // The overload emits received and wakes the wait itself, so returning after it keeps both
        // to once per message.
        receive(device, kind, message.tree());
        return;
    }
    Q_EMIT received(device, kind);
    if (waitDevice_ == device)
        alarm_.wake();
}

void TestCenter::receive(const QUuid& device, const QString& kind, const JSONValue& message)
{
    // Goes out before the message is handled, so a directly connected slot still sees the results
    // and the recording as they were.
    Q_EMIT received(device, kind);
    if (kind == u"result") {
        Result r;
        // The number keeps growing while old results leave the queue, so a wait can ask for what
        // came after a sequence it noted, whatever was dropped since.
        r.seq = ++resultSeq_;
        r.name = textField(message, u"name");
        const JSONValue* ok = message.find(u"ok");
        // An "ok" that is missing, or neither a boolean nor a number, counts as success.
        r.ok = ok && (ok->isBool() || ok->isNumber()) ? Wire::boolean(ok) : true;
        r.msg = textField(message, u"msg");
        r.device = device;
        results_.push_back(std::move(r));
        while (qsizetype(results_.size()) > maxResults)
            results_.pop_front();
    } else if (kind == u"test.result") {
        const QString id = textField(message, u"id");
        // Only a drive in flight takes an answer, and only from its own app.
        const auto drive = driveDevice_.find(id);
        // Without this check the assignment would create an entry for an id that no drive is
        // waiting on. A second answer to a drive still in flight replaces the first.
        if (!id.isEmpty() && drive != driveDevice_.end() && drive->second == device)
            testResults_[id] = DriveAnswer{Wire::boolean(message.find(u"ok")), textField(message, u"error")};
    }
    // Woken only after the answer is stored, so the waiting check finds it.
    if (waitDevice_ == device)
        alarm_.wake();

    if (!recording_ || recordDevice_ != device)
        return;
    if (kind == u"test.event") {
        const QString testID = textField(message, u"testID");
        if (testID.isEmpty())
            return;
        if (textField(message, u"kind") == u"type") {
            const QString text = textField(message, u"text");
            // Typing replaces the text of the last step when that was typing in the same element:
            // events "h", "he", "hey" leave one step with "hey". Anything recorded in between,
            // even a request, starts a new step. The replacement adds no item, so it still works
            // once the cap is reached.
            if (!recorded_.empty() && recorded_.back().kind == Recorded::Kind::step
                && recorded_.back().step.kind == TestStep::Kind::type && recorded_.back().step.testID == testID) {
                recorded_.back().step.text = text;
                return;
            }
            TestStep step = TestStep::make(TestStep::Kind::type);
            step.testID = testID;
            step.text = text;
            record({Recorded::Kind::step, std::move(step), {}});
        } else {
            TestStep step = TestStep::make(TestStep::Kind::tap);
            step.testID = testID;
            record({Recorded::Kind::step, std::move(step), {}});
        }
    } else if (kind == u"net.start") {
        const QString id = textField(message, u"id");
        // Only the id is kept, in the form of the store's request ids; stopRecording looks the
        // entry up later, when its status may have arrived.
        if (!id.isEmpty())
            record({Recorded::Kind::request, {}, NetEntry::makeId(device, id)});
    } else if (kind == u"nav.event") {
        const QString to = textField(message, u"to");
        const qsizetype at = to.lastIndexOf(screenSeparator);
        // Keeps the innermost screen: in "Home › Profile" the separator starts at 4 and is 3 long,
        // so the name starts at 7, "Profile". Without a separator the whole text is the name.
        const QString name = at < 0 ? to : to.mid(at + screenSeparator.size());
        if (name.isEmpty())
            return;
        // Drops only an immediate repeat; the same screen after a tap is recorded again.
        if (!recorded_.empty() && recorded_.back().kind == Recorded::Kind::screen && recorded_.back().value == name)
            return;
        record({Recorded::Kind::screen, {}, name});
    }
}

void TestCenter::record(Recorded item)
{
    if (qsizetype(recorded_.size()) >= maxRecorded) {
        // The flag limits the note to one per recording; otherwise each dropped item would set it
        // again.
        if (!recordCapped_) {
            recordCapped_ = true;
            setNote(L10n::tr(L10nText::of("The recording keeps its first {1} items; later ones were dropped.",
                                          maxRecorded),
                             L10nText::of("В записи остаются первые {1} действий; следующие отброшены.",
                                          maxRecorded)));
        }
        return;
    }
    recorded_.push_back(std::move(item));
    setRecordedCount();
}

void TestCenter::setRecordedCount()
{
    // Reads the size itself, so callers must change recorded_ first.
    const qsizetype n = qsizetype(recorded_.size());
    if (recordedCount_ == n)
        return;
    recordedCount_ = n;
    Q_EMIT recordedCountChanged();
}

void TestCenter::setRecording(bool on)
{
    if (recording_ == on)
        return;
    recording_ = on;
    Q_EMIT recordingChanged();
}

void TestCenter::noteCommand(const QString& name, const QString& arg)
{
    // Emitted before the check, so listeners hear of commands when nothing is being recorded too.
    Q_EMIT commandNoted(name, arg);
    if (!noting())
        return;
    TestStep step = TestStep::make(TestStep::Kind::command);
    step.name = name;
    step.arg = arg;
    record({Recorded::Kind::step, std::move(step), {}});
}

void TestCenter::noteDeepLink(const QString& url)
{
    if (!noting())
        return;
    TestStep step = TestStep::make(TestStep::Kind::deeplink);
    step.url = url;
    record({Recorded::Kind::step, std::move(step), {}});
}

void TestCenter::noteRules(const std::vector<NetRule>& before, const std::vector<NetRule>& after)
{
    if (!noting())
        return;
    // Holds pointers into `before`, which outlives the map. Of rules with the same id the first is
    // kept.
    std::unordered_map<QString, const NetRule*> old;
    for (const NetRule& r : before)
        old.try_emplace(r.id, &r);
    for (const NetRule& r : after) {
        // Switching a rule off leaves no step, and neither does deleting one, since only `after`
        // is walked.
        if (!r.enabled || r.action != NetRule::Action::mock)
            continue;
        const auto it = old.find(r.id);
        // A mock equal to its earlier self is passed over, so a change to one rule does not record
        // the others again.
        if (it != old.end() && *it->second == r)
            continue;
        TestStep step = TestStep::make(TestStep::Kind::mock);
        step.method = r.method;
        step.url = r.url;
        step.status = r.status;
        step.body = r.body;
        step.delayMs = r.delayMs;
        record({Recorded::Kind::step, std::move(step), {}});
    }
}

void TestCenter::startRecording()
{
    AppStore* store = store_.data();
    if (!store || running_ || recording_)
        return;
    const std::optional<Device> device = store->focusDevice();
    if (!device || !device->connected) {
        setNote(L10n::tr("Connect an app to record.", "Подключите приложение, чтобы записывать."));
        return;
    }
    setNote(QString());
    recordDevice_ = device->id;
    // Errors present at this moment are the ones stopRecording will not hold against the
    // recording.
    recordBaseline_ = snapshot(*store, device->id);
    recorded_.clear();
    recordCapped_ = false;
    // The list is emptied and counted before recording is switched on, so slots of
    // recordingChanged see a count of 0.
    setRecordedCount();
    setRecording(true);
    store->send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("test.record")}, {QStringLiteral("on"), true}}),
                device->id);
    store->send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("nav.refresh")}}), device->id);
}

void TestCenter::cancelRecording()
{
    AppStore* store = store_.data();
    if (!store || !recording_)
        return;
    setRecording(false);
    if (recordDevice_)
        store->send(
            JSONValue::object({{QStringLiteral("t"), QStringLiteral("test.record")}, {QStringLiteral("on"), false}}),
            *recordDevice_);
    // Cleared without building a draft; stopRecording moves the items out before it calls this.
    // The device goes last because the message above needs it.
    recorded_.clear();
    setRecordedCount();
    recordDevice_.reset();
}

void TestCenter::stopRecording()
{
    AppStore* store = store_.data();
    if (!store || !recording_)
        return;
    const std::optional<QUuid> device = recordDevice_;
    // Device and items are taken out first, because cancelRecording resets both.
    const std::vector<Recorded> items = std::move(recorded_);
    cancelRecording();

    std::vector<TestStep> steps;
    for (const Recorded& item : items) {
        switch (item.kind) {
        case Recorded::Kind::step:
            steps.push_back(item.step);
            break;
        case Recorded::Kind::request: {
            const NetEntry* entry = nullptr;
            for (const NetEntry& e : store->requests()) {
                if (e.id == item.value) {
                    entry = &e;
                    break;
                }
            }
            // A request the store no longer holds leaves no step.
            if (!entry)
                break;
            TestStep step = TestStep::make(TestStep::Kind::waitForRequest);
            step.method = entry->method;
            step.url = withoutQuery(entry->url);
            // A request still running, or without a positive status, gives a wait with no expected
            // status.
            if (entry->done && entry->status && *entry->status > 0)
                step.expectStatus = entry->status;
            steps.push_back(std::move(step));
            break;
        }
        case Recorded::Kind::screen: {
            TestStep step = TestStep::make(TestStep::Kind::waitForScreen);
            step.name = item.value;
            steps.push_back(std::move(step));
            break;
        }
        }
    }
    // The closing expectNoErrors is added only when the device had no error beyond the baseline,
    // as the recorded session itself would not have met it otherwise. An empty recording does not
    // get it, so it still counts as empty below.
    if (device && !steps.empty()) {
        bool errors = false;
        for (const ErrorEntry& e : store->errors()) {
            if (e.device == *device && !recordBaseline_.errors.contains(e.id)) {
                errors = true;
                break;
            }
        }
        if (!errors)
            steps.push_back(TestStep::make(TestStep::Kind::expectNoErrors));
    }
    // Also reached when the items were only requests that have left the store. The earlier draft
    // and selection stay as they were.
    if (steps.empty()) {
        setNote(L10n::tr("Nothing was recorded. Taps and typing are recorded on elements with a testID.",
                         "Ничего не записано. Записываются нажатия и ввод в элементах с testID."));
        return;
    }
    const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    E2ETest test = E2ETest::make(L10n::tr("Recording ", "Запись ") + time);
    test.steps = std::move(steps);
    // The id is copied before the test is moved away. The draft is set before the selection, so a
    // slot of selectedChanged that calls current() finds the new test; the reverse order would
    // give it nothing. A draft already there is replaced.
    const QString id = test.id;
    setDraft(std::move(test));
    setSelected(id);
}

} // namespace mirelto
