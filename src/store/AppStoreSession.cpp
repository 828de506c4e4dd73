/*
 * Writes the journal of the devices in view to a session file and plays such a file back through
 * the same handle() that takes live messages. A load passes through startReplay, which clears the
 * store and parks the live links, then replaySome, then finishReplay, which marks everything as
 * disconnected. loadSession does this in one go; beginLoadSession parses on a pool thread and
 * replays in slices. Live events arriving meanwhile are held and handled once the replay ends, and
 * restoreLiveLinks later puts the parked devices back.
 */
#include "store/AppStore.h"

#include "store/SessionFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

#include <chrono>
#include <memory>

namespace mirelto {

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

void AppStore::setSessionError(const QString& text)
{
    if (sessionError_ == text)
        return;
    sessionError_ = text;
    Q_EMIT sessionErrorChanged();
}

std::optional<QByteArray> AppStore::sessionData() const
{
    QSet<QUuid> inView;
    // The set is built once so that the journal, which may be long, needs one lookup per entry.
    // With no matching entry the file is still complete, only with an empty message list.
    for (const Device& d : devices_) {
        if (matches(d.id))
            inView.insert(d.id);
    }
    JSONArray messages;
    for (const JournalEntry& e : journal_) {
        if (!inView.contains(e.device))
            continue;
        // Read again as a tree, so the file holds the message in the
        // writer's form (keys in order, compact).
        messages.push_back(JSONValue::object(
            {{QStringLiteral("c"), e.conn}, {QStringLiteral("at"), e.at}, {QStringLiteral("m"), e.message()}}));
    }
    const JSONValue file = JSONValue::object({{QStringLiteral("format"), QStringLiteral("mirelto-session")},
                                              {QStringLiteral("version"), 2},
                                              {QStringLiteral("saved"), nowMs()},
                                              {QStringLiteral("messages"), JSONValue(std::move(messages))}});
    JSONWriteResult written = file.write(JSONWriteOptions{});
    if (!written.ok)
        return std::nullopt;
    return std::move(written.bytes);
}

std::optional<QString> AppStore::loadSession(const QByteArray& bytes, const QString& name)
{
    if (std::optional<QString> error = startReplay(JSONValue::parseBuffer(bytes), name))
        return error;
    // A budget of 0 means no time limit, so all messages are replayed before this returns.
    replaySome(0);
    finishReplay();
    return std::nullopt;
}

void AppStore::beginLoadSession(QByteArray bytes, const QString& name,
                                std::function<void(const std::optional<QString>& error)> checked)
{
    // The number marks this load as the current one. A later load or a cancelReplay raises
    // loadSeq_, and a parse that finishes with an older number is dropped without calling checked.
    const quint64 seq = ++loadSeq_;
    loadPending_ = true;
    Q_EMIT replayProgress(0, 0);
    QPointer<AppStore> self(this);
    QThreadPool::globalInstance()->start([self, seq, bytes = std::move(bytes), name, checked = std::move(checked)]() mutable {
        auto parsed = std::make_shared<JSONParseResult>(JSONValue::parseBuffer(bytes));
        // Frees the raw text as soon as the tree exists, so both are not held through the wait for
        // the main thread.
        bytes = QByteArray();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, seq, parsed, name, checked] {
                if (!self || self->loadSeq_ != seq)
                    return;
                self->loadPending_ = false;
                const std::optional<QString> error = self->startReplay(std::move(*parsed), name);
                if (!error)
                    self->sliceReplay();
                // Reports whether the file was accepted, not that the replay is done; by now only
                // the slices have been scheduled.
                if (checked)
                    checked(error);
            },
            Qt::QueuedConnection);
    });
}

void AppStore::sliceReplay()
{
    if (!replayTimer_) {
        replayTimer_ = new QTimer(this);
        replayTimer_->setInterval(0);
        connect(replayTimer_, &QTimer::timeout, this, [this] {
            if (!replay_)
                return;
            // One slice per turn of the event loop, short enough to keep
            // the window drawing.
            replaySome(12'000'000);
            const qsizetype total = qsizetype(replay_->messages.size());
            const qsizetype done = qsizetype(replay_->next);
            if (done >= total)
                finishReplay();
            else
                Q_EMIT replayProgress(done, total);
        });
    }
    Q_EMIT replayProgress(0, qsizetype(replay_->messages.size()));
    replayTimer_->start();
}

std::optional<QString> AppStore::startReplay(JSONParseResult parsed, const QString& name)
{
    // The refusal comes before anything is changed, so a bad file leaves the shown data and the
    // live links alone.
    if (std::optional<QString> refused = SessionFormat::refusal(parsed))
        return refused;
    JSONValue& file = *parsed.value;

    // Loading over a shown (or half-replayed) session keeps the live apps
    // parked by the first load.
    const bool showingSaved = session_ || replay_;
    cancelReplay();
    // Has to run before the maps and devices_ are emptied below, since it copies from them.
    if (!showingSaved)
        parkLiveLinks();
    connToDevice_.clear();
    deviceToConn_.clear();
    if (!devices_.empty()) {
        devices_.clear();
        Q_EMIT devicesChanged();
    }
    deviceIndex_.clear();
    deviceIds_.clear();
    setSelectedDevice(std::nullopt);
    setPaused(false);
    clearAll();
    journal_.clear();
    pendingJournal_.clear();
    replaying_ = true;
    replay_ = std::make_unique<Replay>();
    replay_->saved = file.value(u"saved");
    replay_->name = name;
    // The only owner of the parsed tree, so this takes the array without a copy.
    replay_->messages = std::move(file.mutableObject()[QStringLiteral("messages")].mutableArray());
    return std::nullopt;
}

void AppStore::replaySome(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    IntakeScope scope(*this);
    JSONArray& messages = replay_->messages;
    while (replay_->next < messages.size()) {
        // Moved out, so each message is freed once replayed and memory shrinks as the replay goes
        // on.
        const JSONValue element = std::move(messages[replay_->next++]);
        // The clock is read at every 64th message only: next = 64 gives 64 & 63 = 0, next = 65
        // gives 1. As next already counts this element, it must still be replayed before returning
        // or it would be lost.
        if (budgetNs > 0 && (replay_->next & 63) == 0 && clock.nsecsElapsed() > budgetNs) {
            replayOne(element);
            return;
        }
        replayOne(element);
    }
}

void AppStore::replayOne(const JSONValue& element)
{
    const std::optional<SessionFormat::Saved> saved = SessionFormat::saved(element);
    if (!saved)
        return;
    // Each connection number in the file gets one fresh id for the whole replay. The map's
    // operator[] yields a null id on first sight, which is the sign to create one.
    QUuid& conn = replay_->connections[saved->connection];
    if (conn.isNull())
        conn = QUuid::createUuid();
    if (saved->receipt) {
        // The intake dates items from "ts"; the receipt time stands in.
        JSONValue dated = *saved->message;
        dated.mutableObject()[QStringLiteral("ts")] = *saved->receipt;
        handle(conn, dated, true);
    } else {
        handle(conn, *saved->message, true);
    }
}

void AppStore::finishReplay()
{
    // Taking replay_ out first makes the store count as no longer replaying, so events are not
    // held again, while the local keeps the name and saved time for use below.
    const std::unique_ptr<Replay> replay = std::move(replay_);
    if (replayTimer_)
        replayTimer_->stop();
    replaying_ = false;
    connToDevice_.clear();
    deviceToConn_.clear();
    for (Device& d : devices_)
        d.connected = false;
    if (!devices_.empty())
        Q_EMIT devicesChanged();
    bool socketsTouched = false;
    // The file may end with sockets still open, and no app is left to close them.
    for (WsConnection& s : sockets_) {
        if (s.state == u"open" || s.state == u"connecting") {
            s.state = QStringLiteral("closed");
            socketsTouched = true;
        }
    }
    if (socketsTouched)
        Q_EMIT socketsChanged();
    if (!breaks_.empty()) {
        breaks_.clear();
        Q_EMIT breaksChanged();
    }

    const JSONValue& saved = replay->saved;
    // Stands in when the saved time is missing, not a number, zero or negative.
    QDateTime date = QDateTime::currentDateTimeUtc();
    if (saved.isNumber() && saved.toDouble() > 0) {
        // Clamped to the range a date can hold before it becomes an integer.
        const double ms = std::min(saved.toDouble(), 8.64e15);
        date = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    }
    session_ = SessionInfo{replay->name, date};
    Q_EMIT sessionChanged();
    setSessionError(QString());
    // Comes last, so the held live events meet a store whose session is fully set up.
    takeHeldEvents();
}

void AppStore::cancelReplay()
{
    if (loadPending_) {
        // Makes a parse still running on the pool thread out of date, since the parse itself is
        // not stopped.
        ++loadSeq_;
        loadPending_ = false;
    }
    if (!replay_)
        return;
    replay_.reset();
    if (replayTimer_)
        replayTimer_->stop();
    replaying_ = false;
    connToDevice_.clear();
    deviceToConn_.clear();
}

// Returns true when the event was kept, in which case the caller must not handle it now. An event
// without a message stands for a closed connection.
bool AppStore::holdWhileReplaying(const QUuid& conn, const std::optional<LinkMessage>& message, bool secure)
{
    if (!replay_)
        return false;
    // Far more than a live app sends while a file is read; beyond it the
    // oldest go, like the journal's.
    if (qsizetype(held_.size()) >= journalCap)
        held_.erase(held_.begin());
    held_.push_back(HeldEvent{conn, message, secure});
    return true;
}

void AppStore::takeHeldEvents()
{
    std::vector<HeldEvent> events = std::move(held_);
    held_.clear();
    IntakeScope scope(*this);
    for (size_t i = 0; i < events.size(); ++i) {
        if (replay_) {
            // A new replay began meanwhile: the rest waits for it.
            held_.insert(held_.begin(), events.begin() + qsizetype(i), events.end());
            return;
        }
        const HeldEvent& e = events[i];
        if (e.message) {
            handle(e.conn, *e.message, e.secure);
            record(e.conn, *e.message);
        } else {
            closed(e.conn);
        }
    }
}

void AppStore::parkLiveLinks()
{
    if (deviceToConn_.isEmpty()) {
        parked_.reset();
        return;
    }
    // Only devices with a live connection are parked; the others have nothing to come back to.
    ParkedLinks links;
    for (const Device& d : devices_) {
        if (deviceToConn_.contains(d.id))
            links.devices.push_back(d);
    }
    links.connToDevice = connToDevice_;
    links.deviceToConn = deviceToConn_;
    parked_ = std::move(links);
}

void AppStore::restoreLiveLinks()
{
    if (!parked_)
        return;
    ParkedLinks links = std::move(*parked_);
    parked_.reset();
    devices_ = std::move(links.devices);
    // Both lookups describe the list just replaced, so they are emptied along with it.
    deviceIndex_.clear();
    deviceIds_.clear();
    connToDevice_ = std::move(links.connToDevice);
    deviceToConn_ = std::move(links.deviceToConn);
    Q_EMIT devicesChanged();
    // Rules changed while the session was shown reached no app.
    broadcastRules();
}

bool AppStore::closedWhileParked(const QUuid& conn)
{
    if (!parked_)
        return false;
    const auto it = parked_->connToDevice.constFind(conn);
    if (it == parked_->connToDevice.constEnd())
        return false;
    // Copied before the erase, which invalidates the iterator.
    const QUuid device = *it;
    parked_->connToDevice.erase(it);
    // A device that has since connected again maps to its newer connection and stays parked; only
    // the close of its current one removes it.
    if (parked_->deviceToConn.value(device) == conn) {
        parked_->deviceToConn.remove(device);
        std::erase_if(parked_->devices, [&](const Device& d) { return d.id == device; });
    }
    return true;
}

} // namespace mirelto
