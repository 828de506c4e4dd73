/*
 * Reads CPU, memory and frame figures of an app from outside its process, through adb shell
 * commands or the local proc tree. Public calls post jobs to one serial queue, and the jobs share
 * a State by pointer, so its caches need no lock of their own. An Android sample goes from adb
 * path to serial to package, then runs one combined shell line; its rates are differences to the
 * previous sample, so the first sample has none. A local sample scans the process directories and
 * matches app names. Results return to the owner as queued calls, and destruction cancels before
 * it drops the queue.
 */
#include "performance/NativeSampler.h"

#include "localisation/L10n.h"
#include "panels/SystemPush.h"
#include "platform/SerialQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>
#include <chrono>
#include <cmath>

#include <unistd.h>

namespace mirelto {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by all samplers and atomic, because it is set directly by the caller while a sampler
// thread may be reading it.
std::atomic<bool> pathSearch {true};

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::optional<double> finite(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Empty pieces are dropped, so a run of separators counts as one and does not shift the positions
// that callers index by.
QStringList pieces(QStringView text, QChar at)
{
    QStringList out;
    for (QStringView piece : text.split(at, Qt::SkipEmptyParts))
        out << piece.toString();
    return out;
}

QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// The fields of a kernel stat line after the command name, which may itself
// hold blanks and parentheses.
QStringList statFields(const QString& line)
{
    const qsizetype close = line.lastIndexOf(u')');
    if (close < 0)
        return {};
    // Index 0 is the state letter, field 3 of the proc stat line. That puts utime (field 14) at
    // index 11, stime (15) at 12 and the start time (22) at 19.
    return pieces(QStringView(line).mid(close + 1), u' ');
}

std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read is capped at 1 MiB; a longer file is cut there, not rejected.
    return QString::fromUtf8(file.read(1 << 20));
}

} // namespace

struct NativeSampler::State {
    struct Ticks {
        double ticks;
        Clock::time_point time;
    };
    struct Frames {
        double total;
        double janky;
        Clock::time_point time;
    };

    // Both lookups are kept per device so that a sample need not ask adb again. android() erases
    // them when its shell line yields nothing, and the next sample then looks them up anew.
    std::map<QUuid, QString> serials;
    std::map<QUuid, QString> packages;
    // Counter readings of the previous Android sample, the baselines for the rates. reset() drops
    // them but leaves the serial and package in place.
    std::map<QUuid, Ticks> lastTicks;
    std::map<QUuid, Frames> lastFrames;
    bool adbSearched = false;
    std::optional<QString> adb;
    QString procRoot = QStringLiteral("/proc");
    int limitMs = toolLimitMs;
    // Set by the destructor on its own thread and read by the queue's jobs, hence atomic.
    std::atomic<bool> cancelled {false};

    // Guards owner alone. A job holds it while it posts a result, so the destructor cannot clear
    // the pointer halfway through that.
    QMutex ownerLock;
    QPointer<NativeSampler> owner;

    // Every adb call of a job goes through here: once cancelled is set no further tool starts, and
    // one already running is cut short through the same flag.
    std::optional<QString> tool(const QString& program, const QStringList& args) const
    {
        if (cancelled)
            return std::nullopt;
        return NativeSampler::run(program, args, limitMs, &cancelled);
    }

    std::optional<QString> findADB() const
    {
        // The order is the priority: SDK paths from the environment first, then the usual install
        // places, and PATH last. The first executable regular file wins, and a variable that
        // points nowhere just falls through to the next candidate.
        QStringList candidates;
        for (const char* variable : {"ANDROID_HOME", "ANDROID_SDK_ROOT"})
            if (qEnvironmentVariableIsSet(variable))
                candidates << qEnvironmentVariable(variable) + QStringLiteral("/platform-tools/adb");
        const QString home = QDir::homePath();
        candidates << home + QStringLiteral("/Library/Android/sdk/platform-tools/adb")
                   << QStringLiteral("/opt/homebrew/bin/adb") << QStringLiteral("/usr/local/bin/adb")
                   << home + QStringLiteral("/Android/Sdk/platform-tools/adb");
        for (const QString& path : candidates) {
            const QFileInfo info(path);
            if (info.isFile() && info.isExecutable())
                return path;
        }
        if (pathSearch) {
            const QString found = QStandardPaths::findExecutable(QStringLiteral("adb"));
            if (!found.isEmpty())
                return found;
        }
        return std::nullopt;
    }

    std::optional<QString> resolveADB()
    {
        // A failed search is remembered too. An adb that appears later is therefore not seen by
        // this sampler, and setPathSearch() has no effect on it once the search has run.
        if (!adbSearched) {
            adb = findADB();
            adbSearched = true;
        }
        return adb;
    }

    // Picks the adb device that stands for this one: the sole attached device whatever its model,
    // else the first whose model matches, else simply the first. The choice is cached by device
    // id.
    std::optional<QString> serialFor(const Device& device, const QString& adbPath)
    {
        if (const auto it = serials.find(device.id); it != serials.end())
            return it->second;
        const auto out = tool(adbPath, {QStringLiteral("devices")});
        if (!out)
            return std::nullopt;
        QStringList candidates;
        for (const QString& line : lines(*out)) {
            // A usable line is "serial<tab>device". The heading has no tab and states such as
            // "offline" or "unauthorized" differ in the second part, so those are passed over.
            const QStringList parts = pieces(line, u'\t');
            if (parts.size() == 2 && parts[1].trimmed() == u"device")
                candidates << parts[0];
        }
        std::optional<QString> chosen;
        if (candidates.size() == 1) {
            chosen = candidates.first();
        } else if (candidates.size() > 1) {
            for (const QString& candidate : candidates) {
                const auto model = tool(adbPath, {QStringLiteral("-s"), candidate, QStringLiteral("shell"),
                                                  QStringLiteral("getprop ro.product.model")});
                const QString trimmed = model ? model->trimmed() : QString();
                // The empty test keeps a failed or blank model query from matching a device whose
                // own model is empty.
                if (!trimmed.isEmpty() && trimmed == device.model) {
                    chosen = candidate;
                    break;
                }
            }
            if (!chosen)
                chosen = candidates.first();
        }
        if (chosen)
            serials[device.id] = *chosen;
        else
            serials.erase(device.id);
        return chosen;
    }

    // Takes the package of the resumed activity and caches it, so later samples stay with that app
    // even when another one comes to the front. A failed lookup is not cached and is tried again
    // next time.
    std::optional<QString> packageFor(const Device& device, const QString& adbPath, const QString& serial)
    {
        if (const auto it = packages.find(device.id); it != packages.end())
            return it->second;
        const auto out = tool(adbPath, {QStringLiteral("-s"), serial, QStringLiteral("shell"),
                                        QStringLiteral("dumpsys activity activities | grep -m1 -E "
                                                       "'mResumedActivity|topResumedActivity|ResumedActivity'")});
        if (!out)
            return std::nullopt;
        // The name is what stands between a blank and the slash of the component: "u0
        // com.example.app/.Main" gives "com.example.app".
        static const QRegularExpression pattern(QStringLiteral(" ([A-Za-z0-9_.]+)/"));
        const QRegularExpressionMatch match = pattern.match(*out);
        if (!match.hasMatch())
            return std::nullopt;
        packages[device.id] = match.captured(1);
        return match.captured(1);
    }

    // Each lookup needs the one before it, and the first that fails ends the sample with a note
    // and no figures. The note of a successful sample names the package and serial.
    Result android(const Device& device)
    {
        Result result;
        const auto adbPath = resolveADB();
        if (!adbPath) {
            result.note = L10n::tr("adb not found", "adb не найден");
            return result;
        }
        const auto serial = serialFor(device, *adbPath);
        if (!serial) {
            result.note = L10n::tr("No Android device in adb", "В adb нет Android-устройства");
            return result;
        }
        const auto package = packageFor(device, *adbPath, *serial);
        if (!package) {
            result.note = L10n::tr("Could not find the app package", "Не удалось найти пакет приложения");
            return result;
        }
        // The package matched [A-Za-z0-9_.]+, so it is safe inside the line.
        const QString line = QStringLiteral("p=$(pidof ") + *package
            + QStringLiteral("); cat /proc/$p/stat; grep VmRSS /proc/$p/status; dumpsys gfxinfo ") + *package
            + QStringLiteral(" | grep -E 'Total frames rendered|Janky frames'");
        const auto out = tool(*adbPath, {QStringLiteral("-s"), *serial, QStringLiteral("shell"), line});
        if (!out || out->isEmpty()) {
            // A replugged or replaced device gets a new serial: look both up again.
            packages.erase(device.id);
            serials.erase(device.id);
            result.note = L10n::tr("The app process is not running", "Процесс приложения не запущен");
            return result;
        }
        // Taken after the tool has returned, so the time adb needs falls inside the interval
        // between samples. The steady clock keeps that interval unaffected by changes of the wall
        // time.
        const Clock::time_point now = Clock::now();
        result.note = *package + QStringLiteral(" \u00B7 ") + *serial;
        for (const QString& text : lines(*out)) {
            if (text.contains(u')') && text.contains(u'(')) {
                const QStringList fields = statFields(text);
                // The "Janky frames" line can also hold parentheses, as in "Janky frames: 12
                // (5.00%)". It has too few fields after the last one and is dropped here.
                if (fields.size() < 13)
                    continue;
                const auto utime = finite(fields[11]);
                const auto stime = finite(fields[12]);
                if (!utime || !stime)
                    continue;
                const double ticks = *utime + *stime;
                if (const auto it = lastTicks.find(device.id); it != lastTicks.end()) {
                    const double dt = seconds(it->second.time, now);
                    if (dt > 0) {
                        // Ticks per second, which equals percent of one core where the kernel
                        // counts 100 ticks a second: 50 more ticks over 2 s give 25. A restarted
                        // process has a lower count than the baseline, and the negative result
                        // becomes 0.
                        const double cpu = (ticks - it->second.ticks) / dt;
                        result.cpu = std::isfinite(cpu) && cpu > 0 ? cpu : 0;
                    }
                }
                lastTicks[device.id] = {ticks, now};
            } else if (text.startsWith(u"VmRSS")) {
                // The first piece that parses as a number is the size in kB; the label and the
                // unit do not parse. 204800 kB becomes 200 MB.
                for (const QString& piece : pieces(text, u' '))
                    if (const auto kb = finite(piece)) {
                        result.ramMB = *kb / 1024;
                        break;
                    }
            }
        }
        const auto total = numberAfter(QStringLiteral("Total frames rendered:"), *out);
        const auto janky = numberAfter(QStringLiteral("Janky frames:"), *out);
        if (total && janky) {
            // A total below the baseline means the counters began again. No rate is given then,
            // and the new reading just becomes the next baseline.
            if (const auto it = lastFrames.find(device.id); it != lastFrames.end() && *total >= it->second.total) {
                const double dt = seconds(it->second.time, now);
                const double dTotal = *total - it->second.total;
                if (dt > 0)
                    result.uiFps = dTotal / dt;
                // From 1000 to 1120 frames and 50 to 62 janky ones in 2 s, uiFps is 60 and janky
                // is 12 / 120, or 10 percent. With no new frames the share is 0 instead of a
                // division by zero.
                result.janky = dTotal > 0 ? std::max(0.0, *janky - it->second.janky) / dTotal * 100 : 0.0;
            }
            lastFrames[device.id] = {*total, *janky, now};
        }
        return result;
    }

    struct Candidate {
        // cpu is in percent and rss in kB; local() converts the latter to MB.
        double cpu = 0;
        double rss = 0;
        std::optional<double> threads;
        QString name;
    };

    // One process of this computer that runs an app bundle of the simulator
    // layout; none when it is not one or vanished while it was read.
    std::optional<Candidate> candidate(const QString& pid, double uptime, double ticksPerSecond) const
    {
        const QString dir = procRoot + u'/' + pid;
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = cmdline.read(1 << 16);
        // The arguments in cmdline are separated by NUL bytes. Blanks in their place make one
        // searchable line.
        bytes.replace('\0', ' ');
        const QString command = QString::fromUtf8(bytes).trimmed();
        if (!command.contains(QStringLiteral("/data/Containers/Bundle/Application/")))
            return std::nullopt;
        const qsizetype app = command.indexOf(QStringLiteral(".app/"));
        if (app < 0)
            return std::nullopt;
        const auto stat = readText(dir + QStringLiteral("/stat"));
        const auto status = readText(dir + QStringLiteral("/status"));
        if (!stat || !status)
            return std::nullopt;
        const QStringList fields = statFields(stat->trimmed());
        if (fields.size() < 20)
            return std::nullopt;
        const auto utime = finite(fields[11]);
        const auto stime = finite(fields[12]);
        const auto start = finite(fields[19]);
        if (!utime || !stime || !start)
            return std::nullopt;
        Candidate c;
        // The name is the last path piece before ".app/", so ".../Application/ID/Demo.app/Demo"
        // gives "Demo".
        const QStringList path = pieces(QStringView(command).left(app), u'/');
        c.name = path.isEmpty() ? QString() : path.last();
        // %cpu as ps gives it: CPU time over the time since the process started.
        const double elapsed = uptime - *start / ticksPerSecond;
        const double busy = (*utime + *stime) / ticksPerSecond;
        // With an uptime of 1000 s, a start at tick 90000 and 100 ticks a second, the process is
        // 100 s old; 25 s of CPU time make 25 percent. The uptime was read before the process, so
        // one started since can have an elapsed time of zero or less and gets 0.
        c.cpu = elapsed > 0 && busy >= 0 ? busy / elapsed * 100 : 0;
        for (const QString& line : lines(*status)) {
            if (line.startsWith(u"VmRSS:")) {
                for (const QString& piece : pieces(QStringView(line).mid(6), u' '))
                    if (const auto kb = finite(piece)) {
                        c.rss = *kb;
                        break;
                    }
            } else if (line.startsWith(u"Threads:")) {
                c.threads = finite(line.mid(8).trimmed());
            }
        }
        return c;
    }

    // Needs no earlier sample: its CPU figure is an average over the life of the process, so it
    // keeps no baseline and reset() does not change it.
    Result local(const Device& device) const
    {
        Result result;
        const auto uptimeText = readText(procRoot + QStringLiteral("/uptime"));
        const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The uptime file holds two numbers, and the first is the seconds since boot. Without it
        // no process age can be worked out, so the sample ends.
        const auto uptime = uptimeText ? finite(uptimeText->section(u' ', 0, 0).trimmed()) : std::nullopt;
        if (!uptime) {
            result.note = QStringLiteral("ps failed");
            return result;
        }
        // sysconf gives -1 on failure; the lower bound of 1 keeps the divisor positive.
        const double ticksPerSecond = std::max(1L, sysconf(_SC_CLK_TCK));
        std::vector<Candidate> candidates;
        for (const QString& entry : entries) {
            bool numeric = false;
            entry.toLongLong(&numeric);
            if (numeric)
                if (auto c = candidate(entry, *uptime, ticksPerSecond))
                    candidates.push_back(std::move(*c));
        }
        // Three passes from strict to loose: equal normalized names, then one name containing the
        // other, then a sole candidate whatever it is called. The exact pass must finish over all
        // candidates first, or a longer name listed earlier could take the place of the exact one.
        const QString appKey = SystemPush::normalized(device.app);
        const Candidate* chosen = nullptr;
        for (const Candidate& c : candidates)
            if (SystemPush::normalized(c.name) == appKey) {
                chosen = &c;
                break;
            }
        if (!chosen)
            for (const Candidate& c : candidates) {
                const QString key = SystemPush::normalized(c.name);
                if (key.contains(appKey) || appKey.contains(key)) {
                    chosen = &c;
                    break;
                }
            }
        if (!chosen && candidates.size() == 1)
            chosen = &candidates.front();
        if (!chosen) {
            if (candidates.empty())
                result.note = L10n::tr(
                    "CPU and RAM are measured for Android devices and emulators. The iOS Simulator runs only on macOS, "
                    "so this computer cannot measure an iOS app from outside.",
                    "CPU и RAM измеряются для устройств и эмуляторов Android. iOS Simulator работает только в macOS, "
                    "поэтому этот компьютер не может измерить iOS-приложение снаружи.");
            else
                result.note = L10n::tr(
                    L10nText::of("Several apps run in the simulator, none is named like {1}. Pass the .app name to "
                                 "connect({ name }).",
                                 device.app),
                    L10nText::of("В симуляторе работают несколько приложений, ни одно не называется как {1}. "
                                 "Передайте имя .app в connect({ name }).",
                                 device.app));
            return result;
        }
        result.cpu = chosen->cpu;
        result.ramMB = chosen->rss / 1024;
        result.threads = chosen->threads;
        result.note = L10n::tr(
            L10nText::of("Simulator process {1}.app: CPU and RAM of the process on this computer. UI frames are not "
                         "available on iOS.",
                         chosen->name),
            L10nText::of("Процесс симулятора {1}.app: CPU и RAM процесса на этом компьютере. Кадры UI на iOS "
                         "недоступны.",
                         chosen->name));
        return result;
    }
};

NativeSampler::NativeSampler(QObject* parent)
    : QObject(parent), state_(std::make_shared<State>()),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("mirelto.sampler")))
{
    state_->owner = this;
}

// The order matters. Cancelling first makes a running tool stop early, clearing the owner then
// keeps late results from being posted to a dying object, and the queue goes last. Jobs hold their
// own reference to the state, so it outlives them.
NativeSampler::~NativeSampler()
{
    state_->cancelled = true;
    {
        QMutexLocker lock(&state_->ownerLock);
        state_->owner = nullptr;
    }
    queue_.reset();
}

void NativeSampler::sample(const Device& device, std::function<void(Result)> completion)
{
    // The job captures the state and not this object, and reaches the object through owner under
    // the lock. Once the destructor has cleared owner, the result is dropped and completion is not
    // called.
    queue_->post([state = state_, device, completion = std::move(completion)] {
        Result result = device.platform == u"android" ? state->android(device) : state->local(device);
        QMutexLocker lock(&state->ownerLock);
        if (NativeSampler* owner = state->owner)
            QMetaObject::invokeMethod(
                owner, [completion, result = std::move(result)] { completion(result); }, Qt::QueuedConnection);
    });
}

void NativeSampler::reset(const QUuid& device)
{
    // Queued like the samples, so it takes effect after those requested earlier and before those
    // requested later.
    queue_->post([state = state_, device] {
        state->lastTicks.erase(device);
        state->lastFrames.erase(device);
    });
}

void NativeSampler::androidTarget(const Device& device, Target completion)
{
    // Stops at the first lookup that fails and passes on what was found so far, so a serial comes
    // with an adb path and a package with both. The lookups fill the same caches that sampling
    // uses.
    queue_->post([state = state_, device, completion = std::move(completion)] {
        const auto adb = state->resolveADB();
        if (!adb)
            return completion(std::nullopt, std::nullopt, std::nullopt);
        const auto serial = state->serialFor(device, *adb);
        if (!serial)
            return completion(adb, std::nullopt, std::nullopt);
        completion(adb, serial, state->packageFor(device, *adb, *serial));
    });
}

void NativeSampler::setProcRoot(const QString& root)
{
    // Posted instead of set directly, because jobs read the field on the queue's thread. Samples
    // already queued still use the old root.
    queue_->post([state = state_, root] { state->procRoot = root; });
}

void NativeSampler::setToolLimitMs(int ms)
{
    queue_->post([state = state_, ms] { state->limitMs = ms; });
}

void NativeSampler::setPathSearch(bool on)
{
    pathSearch = on;
}

void NativeSampler::waitIdle()
{
    queue_->waitIdle();
}

std::optional<QString> NativeSampler::run(const QString& program, const QStringList& args, int limitMs,
                                          const std::atomic<bool>* cancel)
{
    // Created, used and destroyed within this call, so it needs no event loop and blocks the
    // calling thread. The exit code is not looked at: a grep that finds nothing yields an empty
    // text, not none.
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(limitMs))
        return std::nullopt;
    const QDeadlineTimer deadline(limitMs);
    bool finished = false;
    // Waits in slices of at most 100 ms so that a set cancel flag is noticed soon. The lower bound
    // of 1 matters because a negative wait would mean no time limit. The deadline is counted from
    // the start of the process, not from the call.
    while (!finished && !deadline.hasExpired() && !(cancel && *cancel))
        finished = process.waitForFinished(int(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
    if (!finished) {
        process.kill();
        // Gives the killed process up to a second to end before its QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    const QByteArray out = process.readAllStandardOutput();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// For "Janky frames: 12 (5.00%)" the result is 12. Just blanks may stand between label and digits;
// a tab, a sign or no digit at all gives none.
std::optional<double> NativeSampler::numberAfter(const QString& label, const QString& text)
{
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return std::nullopt;
    qsizetype i = at + label.size();
    while (i < text.size() && text[i] == u' ')
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == start)
        return std::nullopt;
    return finite(text.mid(start, i - start));
}

} // namespace mirelto
