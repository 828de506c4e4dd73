/*
 * Collects usage events in a queue, mirrors that queue to the settings store and posts it in
 * batches. Events enter through track, which schedules a write; start sets up a first send and a
 * repeating tick, and both end in flush. Sent events stay queued until answered sees a reply that
 * settles them, so a failed batch is tried again by a later flush. The flags savePending_ and
 * sending_ hold it to one waiting write and one request at a time. Intervals have to be set before
 * start, which reads them once.
 */
#include "service/Telemetry.h"

#include "service/AppInfo.h"
#include "service/ServiceAPI.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace mirelto {

namespace {

const QString enabledKey = QStringLiteral("telemetry.enabled");
const QString installKey = QStringLiteral("telemetry.installId");
const QString queueKey = QStringLiteral("telemetry.queue");
const QString versionKey = QStringLiteral("telemetry.version");

// The stored queue: an array of objects, or nothing at all.
std::deque<Telemetry::Event> readQueue(const Defaults& defaults)
{
    std::deque<Telemetry::Event> queue;
    const auto data = defaults.data(queueKey);
    if (!data)
        return queue;
    const JSONParseResult parsed = JSONValue::parseUtf8(*data);
    if (!parsed.value || !parsed.value->isArray())
        return queue;
    for (const JSONValue& element : parsed.value->toArray()) {
        // One element that is not an object discards the whole stored queue, including events
        // already read.
        if (!element.isObject())
            return {};
        Telemetry::Event event;
        event.name = element.value(u"name").toString();
        const JSONValue props = element.value(u"props");
        event.props = props.isObject() ? props : JSONValue::object();
        const double at = element.value(u"at").toDouble();
        // Converting a double outside the qint64 range is undefined in C++; 9.2e18 lies just under
        // the limit of about 9.223e18. NaN, infinity and larger values become 0.
        event.at = std::isfinite(at) && std::fabs(at) < 9.2e18 ? qint64(at) : 0;
        queue.push_back(std::move(event));
    }
    return queue;
}

} // namespace

JSONValue Telemetry::Event::toJson() const
{
    return JSONValue::object({{QStringLiteral("name"), name}, {QStringLiteral("props"), props}, {QStringLiteral("at"), at}});
}

Telemetry& Telemetry::shared()
{
    // Allocated once and not deleted, so the destructor does not run for it; its last write comes
    // from the aboutToQuit connection.
    static Telemetry* instance = new Telemetry(Defaults::standard());
    return *instance;
}

Telemetry::Telemetry(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults)
{
    enabled_ = defaults_.boolean(enabledKey).value_or(true);
    installID_ = defaults_.string(installKey).value_or(QString());
    if (installID_.isEmpty()) {
        installID_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        defaults_.setString(installKey, installID_);
    }
    queue_ = readQueue(defaults_);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Telemetry::saveNow);
}

Telemetry::~Telemetry()
{
    saveNow();
}

void Telemetry::setIntervals(std::chrono::milliseconds firstSend, std::chrono::milliseconds tick)
{
    firstSend_ = firstSend;
    tickInterval_ = tick;
}

QDateTime Telemetry::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

QString Telemetry::day() const
{
    return now().toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void Telemetry::setEnabled(bool on)
{
    defaults_.setBool(enabledKey, on);
    // The flag is raised by hand so that saveNow writes the empty queue at once, even with no
    // write waiting. This runs before the early return below, so a repeated switch-off also clears
    // the store.
    if (!on) {
        queue_.clear();
        savePending_ = true;
        saveNow();
    }
    if (enabled_ == on)
        return;
    enabled_ = on;
    Q_EMIT enabledChanged();
}

void Telemetry::start()
{
    if (started_)
        return;
    started_ = true;
    // Set before the first tick, so that the launch day does not also count as app.active.
    activeDay_ = day();
    track(QStringLiteral("app.launch"), JSONValue::object());
    const QString version = AppInfo::appVersion();
    // A first run has no stored version and reports no update. The new version is stored even with
    // statistics off, so switching them on later does not report an old update.
    if (const auto before = defaults_.string(versionKey); before && *before != version)
        track(QStringLiteral("update.installed"), JSONValue::object({{QStringLiteral("from"), *before}}));
    defaults_.setString(versionKey, version);

    QTimer::singleShot(firstSend_, this, &Telemetry::flush);
    timer_ = new QTimer(this);
    timer_->setInterval(tickInterval_);
    connect(timer_, &QTimer::timeout, this, &Telemetry::tick);
    timer_->start();
}

void Telemetry::tick()
{
    const QString today = day();
    if (today != activeDay_) {
        activeDay_ = today;
        track(QStringLiteral("app.active"), JSONValue::object());
    }
    flush();
}

void Telemetry::track(const QString& name, const JSONValue& props)
{
    if (!enabled_)
        return;
    const double ms = std::trunc(double(now().toMSecsSinceEpoch()));
    queue_.push_back({name, props.isObject() ? props : JSONValue::object(), qint64(ms)});
    // At 501 events the oldest goes, so new events win over unsent old ones.
    while (qsizetype(queue_.size()) > queueCap)
        queue_.pop_front();
    saveSoon();
}

void Telemetry::saveSoon()
{
    // A burst of events (a flood of app hellos) is one write per event-loop
    // turn, not one per event.
    if (savePending_)
        return;
    savePending_ = true;
    QMetaObject::invokeMethod(this, &Telemetry::saveNow, Qt::QueuedConnection);
}

void Telemetry::saveNow()
{
    // After a direct call has written, the call queued by saveSoon finds the flag down and does
    // nothing.
    if (!savePending_)
        return;
    savePending_ = false;
    JSONArray events;
    events.reserve(queue_.size());
    for (const Event& e : queue_)
        events.push_back(e.toJson());
    JSONWriteOptions options;
    // An unsendable number is dropped with the queue at the next send; until
    // then the stored form says null.
    options.nonFiniteAsNull = true;
    defaults_.setData(queueKey, JSONValue(std::move(events)).write(options).bytes);
}

void Telemetry::flush()
{
    if (!enabled_ || sending_ || queue_.empty())
        return;
    const QUrl url = ServiceAPI::endpoint(QStringLiteral("/v1/telemetry"), defaults_);
    if (url.isEmpty() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;

    // One flush sends one batch: 450 queued events go as 200, 200 and 50 over three flushes, each
    // after the previous answer.
    const qsizetype count = std::min<qsizetype>(qsizetype(queue_.size()), batchCap);
    JSONArray events;
    events.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        events.push_back(queue_[size_t(i)].toJson());
    const JSONValue body = JSONValue::object({
        {QStringLiteral("installId"), installID_},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("appVersion"), AppInfo::appVersion()},
        {QStringLiteral("osVersion"), AppInfo::osVersion()},
        {QStringLiteral("locale"), L10n::lang()},
        {QStringLiteral("events"), JSONValue(std::move(events))},
    });
    const JSONWriteResult encoded = body.write({});
    if (!encoded.ok) {
        // The unwritable event would fail each later batch that holds it, so the whole queue is
        // dropped, beyond the batch too.
        queue_.clear();
        saveSoon();
        return;
    }

    // The answer's body is never read; what a server sends is kept small.
    HTTPEngineRequest request = ServiceAPI::jsonPost(url, encoded.bytes, 20, 64 * 1024);
    setSending(true);
    HTTPEngine::shared().send(std::move(request), this,
                              [this, count](const HTTPResult& result) { answered(result, count); });
}

void Telemetry::answered(const HTTPResult& result, qsizetype sent)
{
    setSending(false);
    // A 400 settles the batch like a 200: the same events would otherwise be sent again at each
    // tick and hold up those behind them. Other results leave the queue for a later flush.
    if (result.status != 200 && result.status != 400)
        return;
    // The queue may have been emptied meanwhile (statistics switched off).
    const qsizetype drop = std::min<qsizetype>(sent, qsizetype(queue_.size()));
    queue_.erase(queue_.begin(), queue_.begin() + drop);
    saveSoon();
}

void Telemetry::setSending(bool on)
{
    if (sending_ == on)
        return;
    sending_ = on;
    Q_EMIT sendingChanged();
}

} // namespace mirelto
