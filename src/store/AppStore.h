#pragma once

#include "navigation/AppMode.h"
#include "link/LinkEvent.h"
#include "rules/NetRule.h"
#include "store/CappedList.h"
#include "store/CaptureRecorder.h"
#include "store/DeviceSampler.h"
#include "store/EventRecords.h"
#include "store/JournalEntry.h"
#include "json/JSONValue.h"
#include "link/LinkMessage.h"
#include "store/PushSamples.h"
#include "store/RecentMap.h"
#include "store/SessionInfo.h"
#include "store/SystemPushSender.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace mirelto {

class ApiClient;
class DebugServer;
class JSONTapeValue;
class NativeSampler;
class TestCenter;

// The one capture store of the application: the registry of connected apps,
// every list and per-device map the message intake fills, and the command
// back-channel to the apps. Lives on the main thread for the whole process;
// every field is read and written there only. The link server runs on its own
// thread and reaches the store only through queued callbacks.
class AppStore : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 9797;

    // List caps: each list drops its oldest rows right after an append that
    // passes its cap.
    static constexpr qsizetype logsCap = 5000;
    static constexpr qsizetype requestsCap = 1500;
    static constexpr qsizetype actionsCap = 2000;
    static constexpr qsizetype errorsCap = 500;
    static constexpr qsizetype wsFramesCap = 5000;
    static constexpr qsizetype navEventsCap = 500;
    static constexpr qsizetype analyticsCap = 3000;
    static constexpr qsizetype perfCap = 300;
    static constexpr qsizetype pluginEventsCap = 3000;
    static constexpr qsizetype journalCap = 100000;
    // Besides their row caps, the journal and the request list hold at most
    // this many bytes of messages and bodies, so rows of any size cannot
    // exhaust memory; the oldest go first, as with the row caps.
    static constexpr qint64 journalBytes = qint64(256) << 20;
    static constexpr qint64 requestsBytes = qint64(256) << 20;
    // What the main thread spends taking in link messages per turn of its
    // event loop; the rest waits for the next turn, so the window keeps
    // drawing while apps flood the link.
    static constexpr qint64 intakeBudgetNs = 4'000'000;

    // Bounds of one device's share of the keyed maps and unbounded lists, far
    // above what a working app produces, so that one app cannot exhaust
    // memory. Beyond them the oldest item of that device goes: held requests
    // are let through unchanged, closed sockets go before open ones, and
    // render totals take no further component names.
    static constexpr qsizetype breaksPerDevice = 200;
    static constexpr qsizetype socketsPerDevice = 1000;
    static constexpr qsizetype statesPerDevice = 200;
    static constexpr qsizetype renderStatsPerDevice = 5000;
    static constexpr qsizetype cachePreviewsPerDevice = 100;
    static constexpr qsizetype dbResultsPerDevice = 200;
    // Distinct plugin ids (declared, with rows or with data) and storage
    // names one device may fill; new ones past it are ignored. An app has a
    // handful; without a bound a peer inventing ids grows memory for good.
    static constexpr qsizetype pluginsPerDevice = 200;
    static constexpr qsizetype storagesPerDevice = 200;
    // Devices the registry keeps: past it the oldest disconnected one is
    // forgotten with everything kept for it, so a peer inventing apps in a
    // loop cannot grow the registry and the sidebar's work without end.
    static constexpr qsizetype devicesKept = 1000;
    // Texts an app names itself and its parts with (app, platform, device,
    // tab, os, sdk, React Native version, plugin ids, storage names) are cut
    // to this many characters: they are shown as names and used as keys.
    static constexpr qsizetype maxNameLength = 256;
    // A name text of a message, cut to maxNameLength; none when absent.
    static std::optional<QString> nameIfGiven(const JSONValue* value);

    using StateStores = RecentMap<QString, JSONValue>;
    using CachePreviews = RecentMap<QString, CachePreview>;
    using DbResults = RecentMap<QString, DbResult>;

    // Creates the store around the link server it is handed and loads the
    // saved rules. Starts nothing. `port` is the link port; tests pass a free
    // one. What else the store talks to is built and handed in by the
    // application (app/Application).
    AppStore(std::unique_ptr<DebugServer> server, quint16 port = defaultPort, QObject* parent = nullptr);
    ~AppStore() override;

    // Runs the start hook, wires the link server to the store and starts it;
    // runs once.
    void start();
    // Runs at start, before the link server starts: the application attaches
    // what needs a started store there.
    void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }
    bool started() const { return started_; }
    quint16 port() const { return port_; }

    // ---- Published fields -------------------------------------------------

    const std::vector<Device>& devices() const { return devices_; }
    std::optional<QUuid> selectedDevice() const { return selectedDevice_; }
    void setSelectedDevice(std::optional<QUuid> device);

    const CappedList<LogEntry>& logs() const { return logs_; }
    const CappedList<NetEntry>& requests() const { return requests_; }
    const CappedList<ErrorEntry>& errors() const { return errors_; }
    const CappedList<StateAction>& actions() const { return actions_; }
    const CappedList<WsFrame>& wsFrames() const { return wsFrames_; }
    const CappedList<NavEvent>& navEvents() const { return navEvents_; }
    const CappedList<AnalyticsEvent>& analytics() const { return analytics_; }

    const std::vector<WsConnection>& sockets() const { return sockets_; }
    const std::vector<BreakHit>& breaks() const { return breaks_; }
    const std::map<QUuid, NativeLogState>& nativeLogs() const { return nativeLogs_; }
    const std::map<QUuid, std::vector<PluginInfo>>& plugins() const { return plugins_; }
    // The plugin `id` a device declared, found by hash; null when none.
    const PluginInfo* plugin(const QUuid& device, const QString& id) const;
    const std::map<QUuid, std::map<QString, std::vector<PluginEvent>>>& pluginEvents() const
    {
        return pluginEvents_;
    }
    const std::map<QUuid, std::map<QString, JSONValue>>& pluginData() const { return pluginData_; }
    const std::map<QUuid, std::vector<CommandInfo>>& commands() const { return commands_; }
    // Per device, keyed by store name.
    const std::map<QUuid, StateStores>& states() const { return states_; }
    const std::map<QUuid, std::vector<PerfJS>>& perfJS() const { return perfJS_; }
    const std::map<QUuid, std::vector<PerfNative>>& perfNative() const { return perfNative_; }
    const std::map<QUuid, std::map<QString, RenderStat>>& renderStats() const { return renderStats_; }
    QString perfNote() const { return perfNote_; }
    const std::map<QUuid, WebVitals>& vitals() const { return vitals_; }
    // Per device, then storage name, then key.
    const std::map<QUuid, std::map<QString, std::map<QString, QString>>>& storages() const { return storages_; }
    const std::map<QUuid, CacheSnapshot>& caches() const { return caches_; }
    const std::map<QUuid, LayoutSnapshot>& layouts() const { return layouts_; }
    const std::map<QUuid, std::vector<DbInfo>>& databases() const { return databases_; }
    const std::map<QUuid, NavSnapshot>& navs() const { return navs_; }
    const std::map<QUuid, QuerySnapshot>& queries() const { return queries_; }
    const std::map<QUuid, std::vector<PushSample>>& pushSamples() const { return pushSamples_; }
    // Previews and query results are kept per device, so that one app's answer
    // never replaces what another app sent or was asked: keyed by the device,
    // then by "<root>/<path>" or by the query id. A query that could reach no
    // device keeps its failure under the null UUID.
    const std::map<QUuid, CachePreviews>& cachePreviews() const { return cachePreviews_; }
    const std::map<QUuid, DbResults>& dbResults() const { return dbResults_; }
    const CachePreview* cachePreview(const QUuid& device, const QString& fileKey) const;
    const DbResult* dbResult(const QUuid& device, const QString& queryId) const;

    AppMode scope() const { return scope_; }
    const std::optional<SessionInfo>& session() const { return session_; }
    QString sessionError() const { return sessionError_; }
    bool serverOK() const { return serverOK_; }
    QString serverError() const { return serverError_; }
    QString connectNotice() const { return connectNotice_; }

    bool paused() const { return paused_; }
    void setPaused(bool paused);

    // The user's network rules. Every set saves them, sends them to every
    // registered app and tells the test recorder.
    const std::vector<NetRule>& rules() const { return rules_; }
    void setRules(std::vector<NetRule> rules);
    // The rules of a running test, kept by the test centre; sent first.
    const std::vector<NetRule>& testRules() const { return testRules_; }
    void setTestRules(std::vector<NetRule> rules) { testRules_ = std::move(rules); }
    // The wire form of the test rules, then of the user's rules.
    std::vector<JSONValue> activeRules() const;
    // Sends the active rules to every registered connection.
    void broadcastRules();
    // The saved rules. Rules that no longer decode do not take the others
    // with them: the stored text is first copied aside next to the settings
    // file, and `notice` (when given) says so; empty when all was read.
    static std::vector<NetRule> loadRules();
    static std::vector<NetRule> loadRules(QString* notice);
    static void saveRules(const std::vector<NetRule>& rules);
    // What went wrong reading the saved rules at start; empty when nothing.
    QString rulesNotice() const { return rulesNotice_; }
    // Appends one rule to the user's rules (saved and sent like any change).
    void addRule(const NetRule& rule);
    // The applied rule's action of a "net.start" message: its non-empty "action" text.
    static std::optional<QString> ruleAction(const JSONValue& message);
    static std::optional<QString> ruleAction(const JSONTapeValue& message);
    // The pattern a rule built from a captured URL uses: the URL without its
    // query and fragment, or the text unchanged when it is not a URL.
    static QString urlPattern(const QString& url);
    // A new mock rule that answers like the captured response.
    static NetRule mockRule(const NetEntry& request);
    // A new breakpoint rule on the captured method and URL, stopping both ways.
    static NetRule breakpointRule(const NetEntry& request);

    std::optional<QString> revealRequest() const { return revealRequest_; }
    void setRevealRequest(std::optional<QString> id);

    // What the views reach through the store; built, owned and handed in by
    // the application, and only passed on here.
    TestCenter* tests() const { return tests_; }
    ApiClient* api() const { return api_; }
    DebugServer* server() const { return server_.get(); }
    NativeSampler* sampler() const { return sampler_; }
    void setViewParts(TestCenter* tests, ApiClient* api, NativeSampler* sampler);

    // What the store itself calls: the test recorder, the device sampler, the
    // system push sender, and the fetch of the connection certificate when an
    // app waits for a secure link without one. Each may be absent.
    void setRecorder(CaptureRecorder* recorder) { recorder_ = recorder; }
    void setDeviceSampler(DeviceSampler* sampler) { deviceSampler_ = sampler; }
    void setSystemPushSender(SystemPushSender sender) { systemPush_ = std::move(sender); }
    void setIdentityFetch(std::function<void()> fetch) { identityFetch_ = std::move(fetch); }

    // Registry maps: live connection → device, and device → the one
    // connection that currently speaks for it.
    const QHash<QUuid, QUuid>& connToDevice() const { return connToDevice_; }
    const QHash<QUuid, QUuid>& deviceToConn() const { return deviceToConn_; }

    // Written only by the performance page's sampling.
    std::optional<QUuid> perfDevice() const { return perfDevice_; }
    void setPerfDevice(std::optional<QUuid> device) { perfDevice_ = device; }
    QTimer* perfTimer() const { return perfTimer_; }
    bool sampling() const { return sampling_; }
    const std::set<QUuid>& nativeInApp() const { return nativeInApp_; }

    bool replaying() const { return replaying_; }

    // ---- Journal and saved sessions ----------------------------------------

    // Every message of a registered connection as it arrived, oldest first.
    const CappedList<JournalEntry>& journal() const { return journal_; }
    // The session file of the journalled messages of the devices in view.
    std::optional<QByteArray> sessionData() const;
    // Empties the store and replays the saved session through the intake.
    // Returns the error text, none on success; on an error nothing of the
    // store has changed. The apps connected before stay registered behind
    // the shown session and return when it is closed.
    std::optional<QString> loadSession(const QByteArray& bytes, const QString& name);
    // The same without stopping the window: the file is read on a worker
    // thread and checked on return (`checked` gets the error text or none),
    // then the messages are replayed in slices from the event loop:
    // replayProgress reports each slice, sessionChanged the end. Until the
    // checks pass the store is untouched; live links that speak during the
    // replay are held and taken in after it. Closing the session cancels it.
    void beginLoadSession(QByteArray bytes, const QString& name,
                          std::function<void(const std::optional<QString>& error)> checked);
    bool loadingSession() const { return replay_ || loadPending_; }
    void setSessionError(const QString& text);

    // How a breakpoint hit asks for the user's attention; installed by the
    // interface, which alerts the main window. Nothing happens without one.
    void setAttentionRequest(std::function<void()> ask) { attention_ = std::move(ask); }
    // Empties the render totals of the focus device.
    void resetRenderStats();
    // Samples the focused device's performance: asks its app for its own
    // samples and takes one desktop sample a second.
    void startPerf();
    void stopPerf();
    qint64 querySeq() const { return querySeq_; }

    // ---- Registry ----------------------------------------------------------

    // Registers or re-registers the app speaking on `conn`.
    void hello(const QUuid& conn, const JSONValue& message, bool secure);
    void closed(const QUuid& conn);
    void handshakeFailed(bool broken);
    void serverStatus(bool ok, const QString& text);

    // ---- Intake ------------------------------------------------------------

    // The single entry point of every message of a connection, live or replayed.
    void handle(const QUuid& conn, const JSONValue& message, bool secure);
    void handle(const QUuid& conn, const LinkMessage& message, bool secure);
    // Link events waiting to be taken in by the main thread.
    qsizetype pendingLinkEvents() const { return pendingLinkEvents_; }
    // The journal's entry point, called right after handle() for every
    // message; the journal keeps the message's text.
    void record(const QUuid& conn, const LinkMessage& message);
    void record(const QUuid& conn, const JSONValue& message) { record(conn, LinkMessage(message)); }

    // "ts"-style milliseconds since 1970; anything but a positive number is now.
    static QDateTime date(const JSONValue* value);
    // A header or item object as texts; anything but an object gives an empty map.
    static std::map<QString, QString> strings(const JSONValue* value);
    static std::map<QString, QString> strings(const JSONTapeValue& value);
    // A device UUID in the canonical upper-case form used in identifiers.
    static QString uuidText(const QUuid& id);
    // The cache listing of a "cache" message; never fails.
    static CacheSnapshot cacheSnapshot(const JSONValue& message);

    // ---- Scope and focus ---------------------------------------------------

    static bool isWebDevice(const Device& device);
    bool inScope(const Device& device) const;
    std::vector<Device> scopedDevices() const;
    std::optional<Device> focusDevice() const;
    bool matches(const QUuid& device) const;
    void follow(AppMode mode);
    std::vector<PluginInfo> visiblePlugins() const;

    // ---- Command back-channel ----------------------------------------------

    // To the focus device; true when handed to the server, not delivered.
    bool send(const JSONValue& message);
    // To a named device; refused while a saved session is replayed.
    bool send(const JSONValue& message, const QUuid& device);

    // Sends {"t": "run"} to the focus device; true when it was handed over.
    bool run(const QString& name, const QString& arg);
    // Opens a URL inside the focus app; the recorder hears of it once sent.
    void openDeepLink(const QString& url);
    // Hands the payload text, exactly as typed, to the focus app's push
    // handlers; an error text, or none when it was sent.
    std::optional<QString> sendPush(const QString& payload);
    // A real notification through the focus app's simulator or emulator. The
    // completion runs exactly once, on this thread; every outcome past the
    // early refusals is also written to the logs.
    void sendSystemPush(const QString& payload, std::function<void(const SystemPushOutcome&)> completion);
    void repeatRequest(const QUuid& device, const QString& method, const QString& url,
                       const std::map<QString, QString>& headers, const QString& body);
    void setStorage(const QString& storage, const QString& key, const QString& value);
    void removeStorage(const QString& storage, const QString& key);
    void deleteCache(const CacheFile& file);
    void clearCache(const CacheRoot& root);
    // An error text, or none when the action was sent.
    std::optional<QString> dispatch(const QString& store, const QString& json);
    void runPlugin(const QString& plugin, const QString& action, const QString& arg);
    void clearPlugin(const QString& plugin);
    void highlight(const std::optional<QString>& node);
    QString runQuery(const QString& database, const QString& sql);
    void navigate(const QString& route, const std::optional<JSONValue>& params);
    void queryAction(const QString& action, const QString& hash);

    // Answers a breakpoint hit and removes it (and its equals) from `breaks`.
    void resume(const BreakHit& hit, bool abort);
    void resumeAll();

    // ---- Clearing ----------------------------------------------------------

    void closeSession();
    void clear();
    void clearAll();

Q_SIGNALS:
    void devicesChanged();
    void selectedDeviceChanged();
    void socketsChanged();
    void breaksChanged();
    void nativeLogsChanged(const QUuid& device);
    void pluginsChanged(const QUuid& device);
    void pluginEventsChanged(const QUuid& device);
    void pluginDataChanged(const QUuid& device);
    void commandsChanged(const QUuid& device);
    void statesChanged(const QUuid& device);
    // perfJS or perfNative of the device.
    void perfChanged(const QUuid& device);
    void renderStatsChanged(const QUuid& device);
    void perfNoteChanged();
    void vitalsChanged(const QUuid& device);
    void storagesChanged(const QUuid& device);
    void cachesChanged(const QUuid& device);
    void cachePreviewsChanged(const QUuid& device);
    void layoutsChanged(const QUuid& device);
    void databasesChanged(const QUuid& device);
    void dbResultsChanged(const QUuid& device);
    void navsChanged(const QUuid& device);
    void queriesChanged(const QUuid& device);
    void pushSamplesChanged(const QUuid& device);
    void scopeChanged();
    void sessionChanged();
    void sessionErrorChanged();
    void serverOKChanged();
    void serverErrorChanged();
    void connectNoticeChanged();
    void pausedChanged();
    void rulesChanged();
    void revealRequestChanged();
    // Saved messages replayed so far of a session being opened in slices.
    void replayProgress(qsizetype done, qsizetype total);

private:
    friend struct AppStoreTestAccess;

    using Handler = void (AppStore::*)(const QUuid& device, const JSONValue& message);
    // The kinds that only add records, read into them ahead (Digest).
    enum class Draft : quint8 { none, log, nativeLog, error, analytics, netStart, netUpdate, netEnd, wsFrame };
    struct Kind {
        bool droppedWhilePaused = false;
        Handler handler = nullptr;
        Draft draft = Draft::none;
    };
    static const QHash<QString, Kind>& kinds();
    // The table's entry of a kind; none for a kind it does not know.
    static const Kind* kindOf(const QString& kind);

    // The reading of a message that needs nothing of the store: its kind and,
    // for the kinds that only add records, the record itself. Made on the
    // link thread for live messages (IntakeDigest.h).
    struct Digest;
    struct NetUpdate;
    struct NetEnd;
    struct FrameDraft;
    // Read from the message's tree (JSONValue) or on the tape (JSONTapeValue), alike.
    template <typename V>
    static std::unique_ptr<Digest> digest(const V& message);
    static std::unique_ptr<Digest> digest(const DecodedMessage& message);
    static std::unique_ptr<Digest> digest(const LinkMessage& message);
    // The drafts of "net.start", "net.update", "net.end" and "ws.frame".
    template <typename V>
    static void readNetwork(const V& message, Digest& digest);
    void take(const QUuid& conn, const LinkMessage& message, bool secure, Digest& digest);
    void apply(const QUuid& device, Digest& digest);
    void applyNetUpdate(const QUuid& device, NetUpdate& update);
    void applyNetEnd(const QUuid& device, NetEnd& end);
    void applyFrame(const QUuid& device, FrameDraft& frame);

    // Appends made while messages are taken in go to the lists together at
    // the end, one change per list, so views hear of a batch once.
    struct IntakeScope {
        explicit IntakeScope(AppStore& store) : store_(store) { ++store_.intakeDepth_; }
        ~IntakeScope()
        {
            if (--store_.intakeDepth_ == 0)
                store_.flushIntake();
        }
        IntakeScope(const IntakeScope&) = delete;
        IntakeScope& operator=(const IntakeScope&) = delete;
        AppStore& store_;
    };
    void flushIntake();
    void appendLog(LogEntry entry);
    // The newest captured request with this id, appended or not yet.
    NetEntry* pendingRequest(const QString& id);
    QString idOf(const QUuid& device, const QString& appId);

    // Link events wait per connection and are taken in turn, a slice of each
    // connection at a time, within the intake budget.
    void takeLinkBatch(LinkBatch batch);
    void takeLinkTurn();
    void takeLinkEvent(LinkEvent& event);

    void takeNativeLogStatus(const QUuid& device, const JSONValue& message);

    void takeBreakHit(const QUuid& device, const JSONValue& message);
    void takeWsOpen(const QUuid& device, const JSONValue& message);
    void takeWsState(const QUuid& device, const JSONValue& message);
    void takeState(const QUuid& device, const JSONValue& message);
    void takeStatePatch(const QUuid& device, const JSONValue& message);
    void takeAction(const QUuid& device, const JSONValue& message);
    void takePlugin(const QUuid& device, const JSONValue& message);
    void takePluginEvent(const QUuid& device, const JSONValue& message);
    void takePluginData(const QUuid& device, const JSONValue& message);
    void takePluginClear(const QUuid& device, const JSONValue& message);
    void takeCommands(const QUuid& device, const JSONValue& message);
    void takeResult(const QUuid& device, const JSONValue& message);
    void takeStorage(const QUuid& device, const JSONValue& message);
    void takeCache(const QUuid& device, const JSONValue& message);
    void takeCacheFile(const QUuid& device, const JSONValue& message);
    void takeLayout(const QUuid& device, const JSONValue& message);
    void takeDbList(const QUuid& device, const JSONValue& message);
    void takeDbResult(const QUuid& device, const JSONValue& message);
    void takeNav(const QUuid& device, const JSONValue& message);
    void takeNavEvent(const QUuid& device, const JSONValue& message);
    void takeQueryList(const QUuid& device, const JSONValue& message);
    void takePushSamples(const QUuid& device, const JSONValue& message);
    void takePerf(const QUuid& device, const JSONValue& message);
    void sampleNative();
    void takeVitals(const QUuid& device, const JSONValue& message);

    void putDbResult(const QUuid& device, DbResult result);
    // Removes the cache previews of the devices a panel shows for which
    // pred(key) holds.
    void dropCachePreviews(const std::function<bool(const QString&)>& pred);

    void notice(const QUuid& device, const QString& level, const QString& text);
    // Removes a device from the registry and everything kept per device.
    void forgetDevice(const QUuid& device);
    Device* deviceWithKey(const QString& key);
    // Where the plugin `id` stands in the device's list; -1 when absent.
    qsizetype pluginAt(const QUuid& device, const QString& id) const;
    // The device of `id`, found by hash; null when there is none.
    const Device* deviceWithId(const QUuid& id) const;
    Device* deviceWithId(const QUuid& id) { return const_cast<Device*>(std::as_const(*this).deviceWithId(id)); }
    void dropBreaksOf(const QUuid& device);
    void setConnectNotice(const QString& text);
    bool handToServer(const JSONValue& message, const QUuid& device);

    // The live registrations set aside while a saved session is shown.
    struct ParkedLinks {
        std::vector<Device> devices;
        QHash<QUuid, QUuid> connToDevice;
        QHash<QUuid, QUuid> deviceToConn;
    };
    void parkLiveLinks();
    void restoreLiveLinks();
    // A parked connection closed: its app does not come back with the live ones.
    bool closedWhileParked(const QUuid& conn);

    // A session file being replayed.
    struct Replay {
        // Each element is released once replayed, so the tree goes in slices too.
        JSONArray messages;
        JSONValue saved;
        QString name;
        size_t next = 0;
        // Saved connection key → the connection it is replayed on.
        QHash<QString, QUuid> connections;
    };
    std::optional<QString> startReplay(JSONParseResult parsed, const QString& name);
    // Replays saved messages until the end or, with a budget, until it is spent.
    void replaySome(qint64 budgetNs);
    void replayOne(const JSONValue& element);
    void sliceReplay();
    void finishReplay();
    void cancelReplay();
    // What live links sent while a replay ran, taken in once it is over.
    struct HeldEvent {
        QUuid conn;
        std::optional<LinkMessage> message;
        bool secure = false;
    };
    bool holdWhileReplaying(const QUuid& conn, const std::optional<LinkMessage>& message, bool secure);
    void takeHeldEvents();

    quint16 port_;
    bool started_ = false;

    std::vector<Device> devices_;
    // Position in `devices_` by key, so that registration stays O(1) however
    // many apps an app pretends to be; checked on every use and rebuilt when
    // `devices_` was changed without it.
    QHash<QString, size_t> deviceIndex_;
    // Position in `devices_` by id, for the lookups made per device and per
    // entry; emptied with `deviceIndex_` and rebuilt when it does not match.
    mutable QHash<QUuid, size_t> deviceIds_;
    std::optional<QUuid> selectedDevice_;
    CappedList<LogEntry> logs_{logsCap};
    CappedList<NetEntry> requests_{requestsCap};
    CappedList<ErrorEntry> errors_{errorsCap};
    CappedList<StateAction> actions_{actionsCap};
    CappedList<WsFrame> wsFrames_{wsFramesCap};
    CappedList<NavEvent> navEvents_{navEventsCap};
    CappedList<AnalyticsEvent> analytics_{analyticsCap};
    std::vector<WsConnection> sockets_;
    std::vector<BreakHit> breaks_;
    std::map<QUuid, NativeLogState> nativeLogs_;
    std::map<QUuid, std::vector<PluginInfo>> plugins_;
    // Position of each plugin in its device's list; brought in line with
    // the list whenever their sizes differ.
    mutable std::map<QUuid, QHash<QString, qsizetype>> pluginIndex_;
    std::map<QUuid, std::map<QString, std::vector<PluginEvent>>> pluginEvents_;
    std::map<QUuid, std::map<QString, JSONValue>> pluginData_;
    std::map<QUuid, std::vector<CommandInfo>> commands_;
    std::map<QUuid, StateStores> states_;
    std::map<QUuid, std::vector<PerfJS>> perfJS_;
    std::map<QUuid, std::vector<PerfNative>> perfNative_;
    std::map<QUuid, std::map<QString, RenderStat>> renderStats_;
    QString perfNote_;
    std::map<QUuid, WebVitals> vitals_;
    std::map<QUuid, std::map<QString, std::map<QString, QString>>> storages_;
    std::map<QUuid, CacheSnapshot> caches_;
    std::map<QUuid, LayoutSnapshot> layouts_;
    std::map<QUuid, std::vector<DbInfo>> databases_;
    std::map<QUuid, NavSnapshot> navs_;
    std::map<QUuid, QuerySnapshot> queries_;
    std::map<QUuid, std::vector<PushSample>> pushSamples_;
    std::map<QUuid, CachePreviews> cachePreviews_;
    std::map<QUuid, DbResults> dbResults_;
    std::function<void()> attention_;

    AppMode scope_ = AppMode::frontend;
    std::optional<SessionInfo> session_;
    QString sessionError_;
    bool serverOK_ = false;
    QString serverError_;
    QString connectNotice_;
    bool paused_ = false;
    // Before rules_: the rules' loading fills it.
    QString rulesNotice_;
    std::vector<NetRule> rules_;
    std::vector<NetRule> testRules_;
    std::optional<QString> revealRequest_;

    TestCenter* tests_ = nullptr;
    ApiClient* api_ = nullptr;
    std::unique_ptr<DebugServer> server_;
    NativeSampler* sampler_ = nullptr;
    CaptureRecorder* recorder_ = nullptr;
    DeviceSampler* deviceSampler_ = nullptr;
    SystemPushSender systemPush_;
    std::function<void()> identityFetch_;
    std::function<void()> startHook_;

    QHash<QUuid, QUuid> connToDevice_;
    QHash<QUuid, QUuid> deviceToConn_;

    std::optional<QUuid> perfDevice_;
    QTimer* perfTimer_ = nullptr;
    bool sampling_ = false;
    std::set<QUuid> nativeInApp_;

    bool replaying_ = false;
    qint64 querySeq_ = 0;
    CappedList<JournalEntry> journal_{journalCap};
    std::optional<ParkedLinks> parked_;
    std::unique_ptr<Replay> replay_;
    // A file being read off the main thread; a newer load or a close makes
    // an older reading stale.
    bool loadPending_ = false;
    quint64 loadSeq_ = 0;
    QTimer* replayTimer_ = nullptr;
    std::vector<HeldEvent> held_;

    int intakeDepth_ = 0;
    std::vector<LogEntry> pendingLogs_;
    std::vector<NetEntry> pendingRequests_;
    std::vector<ErrorEntry> pendingErrors_;
    std::vector<AnalyticsEvent> pendingAnalytics_;
    std::vector<WsFrame> pendingFrames_;
    std::vector<JournalEntry> pendingJournal_;
    bool socketsDirty_ = false;
    // Texts made once per device and connection instead of per message.
    QUuid idDevice_;
    QString idPrefix_;
    QUuid journalConn_;
    QString journalConnText_;

    struct UUIDHash {
        size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
    };
    std::unordered_map<QUuid, std::deque<LinkEvent>, UUIDHash> linkQueues_;
    // Connections with events waiting, in the order they get their turn.
    std::deque<QUuid> linkTurns_;
    qsizetype pendingLinkEvents_ = 0;
    QTimer* linkTimer_ = nullptr;
};

} // namespace mirelto
