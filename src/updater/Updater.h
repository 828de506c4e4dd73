#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTimer;

namespace mirelto {

class Defaults;
struct HTTPResult;

// The newest release as the update feed names it.
struct UpdateInfo {
    QString version;
    // Markdown; empty when the feed has none.
    QString notes;
    QUrl url;
    // Lower-case hexadecimal as read from the feed.
    QString sha256;
    // Bytes; 0 when the feed has none.
    qint64 size = 0;
    // Base64 release signature; empty when the feed has none.
    QString signature;

    bool operator==(const UpdateInfo&) const = default;
};

// Release notes waiting to be shown.
struct WhatsNew {
    QString version;
    QString notes;

    bool operator==(const WhatsNew&) const = default;
};

// Keeps the application current: reads the update feed at launch, every six
// hours and on demand, compares its version with the running one and offers,
// skips or installs the release; fetches release notes. Main thread only.
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds checkInterval{21'600};
    static constexpr qint64 feedLimit = 1 << 20;
    static constexpr qint64 notesLimit = 4 << 20;

    // The application's updater over the standard settings store.
    static Updater& shared();

    // `current` is the running version.
    Updater(Defaults& defaults, QString current, QObject* parent = nullptr);
    ~Updater() override;

    // The feed address built into this program.
    static QString defaultFeedURL();
    // The page to download a release by hand.
    static QString downloadPage();
    // The feed address in use: the "updates.feedURL" setting, else the default.
    QString feedURL() const;

    // -1, 0 or 1 as version `a` is older than, the same as or newer than `b`.
    static int compare(const QString& a, const QString& b);

    // The launch: release notes of a newly installed version, the launch
    // check when one is due, the repeating check. Acts on its first call only.
    void start();
    void check(bool manual);
    // Remembers the offered version as skipped and hides the sheet.
    void skip();
    // Starts installing `available`: download, verification, the script
    // that swaps the install folder, and the restart.
    void install();
    // Ends the attempt with `message`; the install folder stays as it was.
    void fail(const QString& message);
    // Quits for the restart; the process ends within 8 s whatever happens.
    void relaunch();
    // The release notes of the running version, into `whatsNew` even when empty.
    void showCurrentNotes();
    // Joined release notes of `version` (and of every release after `since`);
    // `done` runs exactly once on the main thread, with "" for any failure.
    void fetchNotes(const QString& version, const std::optional<QString>& since, std::function<void(QString)> done);

    // The release a feed body names; none unless it is the feed form.
    static std::optional<UpdateInfo> parseFeed(const QByteArray& body);
    // The address of a notes request for the interface language `lang`;
    // empty when the service base is not a valid address.
    static QUrl notesAddress(const QString& base, const QString& lang, const QString& version,
                             const std::optional<QString>& since);
    // The notes text of a release-notes answer body; "" unless it is the form.
    static QString joinNotes(const QByteArray& body);

    QString current() const { return current_; }
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool on);
    bool autoInstall() const { return autoInstall_; }
    void setAutoInstall(bool on);
    std::optional<QDateTime> lastCheck() const { return lastCheck_; }
    bool checking() const { return checking_; }
    const std::optional<UpdateInfo>& available() const { return available_; }
    bool upToDate() const { return upToDate_; }
    bool downloading() const { return downloading_; }
    qint64 received() const { return received_; }
    qint64 total() const { return total_; }
    QString error() const { return error_; }
    QString stage() const { return stage_; }
    bool showUpdate() const { return showUpdate_; }
    void setShowUpdate(bool on);
    const std::optional<WhatsNew>& whatsNew() const { return whatsNew_; }
    void setWhatsNew(std::optional<WhatsNew> notes);

    // How many times an installation was asked for.
    int installRequests() const { return installRequests_; }

    // The folder this program runs from, which an update replaces.
    QString installFolder() const;
    // The release key ("updates.publicKey", base64), raw; empty when unset or malformed.
    QByteArray publicKey() const;
    static QString defaultPublicKey();

    // Seams for tests: the clock, the repeating check's interval, the time
    // limits of the two requests and the interface language of the notes.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    void setTimeouts(double feedSeconds, double notesSeconds);
    void setLanguage(const QString& lang) { lang_ = lang; }
    // The install folder, the process the script waits for, and what quits.
    void setInstallFolder(const QString& folder) { installFolder_ = folder; }
    void setProcessId(qint64 pid) { pid_ = pid; }
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

Q_SIGNALS:
    void autoCheckChanged();
    void autoInstallChanged();
    void lastCheckChanged();
    void checkingChanged();
    void availableChanged();
    void upToDateChanged();
    void downloadingChanged();
    void receivedChanged();
    void totalChanged();
    void errorChanged();
    void stageChanged();
    void showUpdateChanged();
    void whatsNewChanged();
    void installRequested();
    // The restart begins: open sheets end.
    void relaunching();

private:
    QDateTime now() const;
    void checked(const HTTPResult& result, bool manual);
    void setChecking(bool on);
    void setAvailable(std::optional<UpdateInfo> info);
    void setUpToDate(bool on);
    void setError(const QString& text);
    void setLastCheck(const QDateTime& when);
    void setDownloading(bool on);
    void setReceived(qint64 bytes);
    void setTotal(qint64 bytes);
    void setStage(const QString& text);
    void receivedChunk(int attempt, const QByteArray& chunk);
    void downloaded(int attempt, const HTTPResult& result);

    Defaults& defaults_;
    QString current_;
    QTimer* timer_ = nullptr;
    bool started_ = false;
    bool autoCheck_ = true;
    bool autoInstall_ = false;
    std::optional<QDateTime> lastCheck_;
    bool checking_ = false;
    std::optional<UpdateInfo> available_;
    bool upToDate_ = false;
    bool downloading_ = false;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString error_;
    QString stage_;
    bool showUpdate_ = false;
    std::optional<WhatsNew> whatsNew_;
    int installRequests_ = 0;

    std::function<QDateTime()> clock_;
    std::chrono::milliseconds interval_ = checkInterval;
    double feedTimeout_ = 20;
    double notesTimeout_ = 15;
    QString lang_;

    // The running installation attempt.
    int attempt_ = 0;
    quint64 download_ = 0;
    QString work_;
    QString staging_;
    std::unique_ptr<QFile> archive_;
    qint64 feedSize_ = 0;
    qint64 lastShown_ = -1;
    QElapsedTimer shownAt_;
    QString installFolder_;
    qint64 pid_ = 0;
    std::function<void()> quit_;
};

} // namespace mirelto
