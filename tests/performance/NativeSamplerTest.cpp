/*
 * Runs NativeSampler against sources that the tests script: a shell script posing as adb for
 * Android devices, a folder of files posing as /proc for iOS ones, and once a real busy process. A
 * test writes the answers, asks for a sample through sampleOf, which turns the callback into a
 * return value, and compares the note and figures. The sampler carries the device it found and the
 * last counters from one sample to the next, so the order of samples inside a test matters. The
 * adb fixture needs ANDROID_HOME to name a throwaway folder, since it deletes platform-tools below
 * it.
 */
#include "performance/NativeSampler.h"

#include "localisation/L10n.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <signal.h>
#include <unistd.h>

using namespace mirelto;

namespace {

// A fake adb at $ANDROID_HOME/platform-tools/adb: it notes every call in
// "calls" and answers from files beside it, so each test scripts its device.
const char* kFakeADB = R"(#!/bin/sh
d=$(dirname "$0")
printf '%s\n' "$*" >> "$d/calls"
[ -f "$d/hang" ] && exec sleep 30
if [ "$1" = devices ]; then cat "$d/devices" 2>/dev/null; exit 0; fi
serial="$2"
shift 3
case "$*" in
  getprop*) cat "$d/model-$serial" 2>/dev/null ;;
  dumpsys\ activity*) cat "$d/activity" 2>/dev/null ;;
  p=*) cat "$d/sample-$serial" 2>/dev/null ;;
esac
echo "noise on stderr" >&2
exit 3
)";

// Owns the folder of the fake tool for one test. The script drops three arguments ("-s", serial,
// "shell") and matches the rest, so an answer file takes effect at the next call. Shell calls end
// with noise on stderr and exit code 3, which means the sampler has to go by what stdout holds and
// not by the exit status.
struct FakeADB {
    QString dir;

    FakeADB()
    {
        // Clearing the folder first removes answers and the "calls" log that an interrupted run
        // may have left, which would upset the call counts.
        dir = qEnvironmentVariable("ANDROID_HOME") + QStringLiteral("/platform-tools");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        write("adb", kFakeADB);
        // A file created by QFile has no execute bit, and without it the script could not be
        // started.
        QFile::setPermissions(dir + "/adb", QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }
    ~FakeADB() { QDir(dir).removeRecursively(); }
    // Replaces the whole answer, so tests call it again to change the device in mid-run. The
    // function returns void because ASSERT_TRUE needs that; a failed assertion leaves this
    // function only, not the test.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(dir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void remove(const QString& name) const { QFile::remove(dir + u'/' + name); }
    QStringList calls() const
    {
        // The script appends one line for each call with its arguments joined by spaces. No file
        // means that adb was not called yet, hence the empty list.
        QFile f(dir + "/calls");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// Each call makes a new id, so a test that wants the sampler to remember a device must keep and
// reuse the same Device.
Device android(const QString& model = QStringLiteral("Pixel 8"))
{
    Device d;
    d.id = QUuid::createUuid();
    d.app = QStringLiteral("Shop");
    d.platform = QStringLiteral("android");
    d.model = model;
    return d;
}

// Waits by running the event loop, up to 30 s, until the callback has filled the optional. A
// timeout is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value; the caller then gets an empty Result.
NativeSampler::Result sampleOf(NativeSampler& sampler, const Device& device)
{
    std::optional<NativeSampler::Result> got;
    sampler.sample(device, [&](const NativeSampler::Result& r) { got = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 30000)) << "no sample";
    return got.value_or(NativeSampler::Result {});
}

// The process name holds ") (", so fields can only be counted from the last parenthesis: the state
// is 0, utime 11 and stime 12. VmRSS is 204800 kB, which is 200 MB after dividing by 1024.
QByteArray sampleLines(int utime, int stime, int total, int janky)
{
    return QStringLiteral("4242 (com.shop) (main) S 1 2 3 4 5 6 7 8 9 10 %1 %2 0 0 20 0 31 0 500 0\n"
                          "VmRSS:\t  204800 kB\n"
                          "Total frames rendered: %3\nJanky frames: %4 (1.50%)\n")
        .arg(utime)
        .arg(stime)
        .arg(total)
        .arg(janky)
        .toUtf8();
}

const char* kActivity = "  mResumedActivity: ActivityRecord{a1 u0 com.shop/.MainActivity t12}\n";

} // namespace

TEST(NativeSampler, EveryNoteOfTheFailureTable)
{
    struct Case {
        const char* what;
        QByteArray devices;
        QByteArray activity;
        QByteArray sample;
        const char* note;
    };
    const Case cases[] = {
        {"only offline and unauthorized", "List of devices attached\nemu-1\toffline\nR5\tunauthorized\n\n", kActivity,
         sampleLines(1, 1, 1, 1), "No Android device in adb"},
        {"no resumed activity", "List of devices attached\nemu-1\tdevice\n", "nothing here\n", sampleLines(1, 1, 1, 1),
         "Could not find the app package"},
        {"process gone", "List of devices attached\nemu-1\tdevice\n", kActivity, "", "The app process is not running"},
        {"output not UTF-8", "List of devices attached\nemu-1\tdevice\n", kActivity, QByteArray("\xff\xfe stat"),
         "The app process is not running"},
        {"lines missing", "List of devices attached\nemu-1\tdevice\n", kActivity, "junk\n",
         "com.shop \u00B7 emu-1"},
    };
    // Each case gets its own fake and its own sampler, so no serial or package found in one case
    // can answer for the next.
    for (const Case& c : cases) {
        FakeADB adb;
        adb.write("devices", c.devices);
        adb.write("activity", c.activity);
        // Written even when the case lists emu-1 as offline: the data is there, so only the state
        // in the device list can stop the sampler.
        adb.write("sample-emu-1", c.sample);
        NativeSampler sampler;
        const auto r = sampleOf(sampler, android());
        EXPECT_EQ(r.note.toStdString(), c.note) << c.what;
        // No figure may come with any of these notes. The last case has a running target but
        // unreadable lines, so it names package and serial and still leaves the figures empty.
        EXPECT_FALSE(r.cpu || r.ramMB || r.uiFps || r.janky) << c.what;
    }
    // The last fake was destroyed with the loop body and took platform-tools along, so there is no
    // tool to find there.
    NativeSampler without;
    EXPECT_EQ(sampleOf(without, android()).note, u"adb not found");
}

TEST(NativeSampler, TwoSamplesGiveCpuFramesAndJank)
{
    FakeADB adb;
    adb.write("devices", "List of devices attached\nemu-1\tdevice\nemu-2\tdevice\n");
    adb.write("model-emu-1", "Pixel 7\n");
    // The padding shows that the model is compared without the blanks around it.
    adb.write("model-emu-2", "  Pixel 8 \n");
    adb.write("activity", kActivity);
    // Only emu-2 has a sample, so picking the wrong device would also lose the figures.
    adb.write("sample-emu-2", sampleLines(100, 50, 1000, 10));
    NativeSampler sampler;
    const Device device = android();

    const auto first = sampleOf(sampler, device);
    EXPECT_EQ(first.note, QStringLiteral("com.shop \u00B7 emu-2")) << "the model picks the second device";
    EXPECT_EQ(first.ramMB, 200.0);
    EXPECT_FALSE(first.cpu || first.uiFps || first.janky) << "the first sample carries at most memory";

    // Rates divide by the time between two samples, so some time has to pass before the second.
    QTest::qWait(20);
    // CPU ticks go from 100 + 50 to 150 + 100, a gain of 100. Frames gain 60 and janky frames 3,
    // and 3 / 60 is the 5 % expected below. Dividing CPU by frame rate cancels the interval, which
    // the test cannot know exactly.
    adb.write("sample-emu-2", sampleLines(150, 100, 1060, 13));
    const auto second = sampleOf(sampler, device);
    ASSERT_TRUE(second.cpu && second.uiFps && second.janky);
    // Both rates share one interval: 100 ticks against 60 frames.
    EXPECT_NEAR(*second.cpu / *second.uiFps, 100.0 / 60.0, 1e-9);
    EXPECT_DOUBLE_EQ(*second.janky, 5.0);

    // Counters that go back: the app restarted.
    adb.write("sample-emu-2", sampleLines(10, 10, 20, 1));
    const auto restarted = sampleOf(sampler, device);
    // Ticks fell from 250 to 20, and CPU is held at 0 instead of going negative. Frames fell from
    // 1060 to 20, and there the rate and the jank are left out.
    EXPECT_EQ(restarted.cpu, 0.0);
    EXPECT_FALSE(restarted.uiFps || restarted.janky);
    // NaN counters are not numbers.
    adb.write("sample-emu-2", "4242 (x) S 1 2 3 4 5 6 7 8 9 10 nan nan\nTotal frames rendered: nan\nJanky frames: 1\n");
    const auto nan = sampleOf(sampler, device);
    EXPECT_FALSE(nan.cpu || nan.uiFps || nan.janky);

    // Drops the counters, so the next sample counts as a first one. The call counts below include
    // that sample, so the serial and package outlive a reset.
    sampler.reset(device.id);
    adb.write("sample-emu-2", sampleLines(200, 100, 1100, 14));
    EXPECT_FALSE(sampleOf(sampler, device).cpu) << "reset starts afresh";

    // The shell line went out with the package, and the serial and package
    // were looked up once.
    const QStringList calls = adb.calls();
    EXPECT_EQ(calls.count(QStringLiteral("devices")), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const QString& c) { return c.contains("dumpsys activity"); }), 1);
    // The text reaches adb with $(...) and $p unexpanded, because it is the device's shell that
    // must look up the pid.
    EXPECT_TRUE(calls.last().startsWith("-s emu-2 shell p=$(pidof com.shop); cat /proc/$p/stat;"));
}

TEST(NativeSampler, AReplacedDeviceIsFoundAgainAndAHangingAdbIsCutOff)
{
    FakeADB adb;
    // No model file is written in this test, and the only ready device is still taken.
    adb.write("devices", "List of devices attached\nemu-1\tdevice\n");
    adb.write("activity", kActivity);
    adb.write("sample-emu-1", sampleLines(1, 1, 1, 1));
    NativeSampler sampler;
    // Far below the 30 s that the hanging script sleeps, so a cut-off shows within the test.
    sampler.setToolLimitMs(400);
    const Device device = android();
    EXPECT_EQ(sampleOf(sampler, device).note, QStringLiteral("com.shop \u00B7 emu-1"));

    // Replugged: a new serial, the old one answers nothing.
    adb.write("devices", "List of devices attached\nemu-9\tdevice\n");
    adb.remove("sample-emu-1");
    adb.write("sample-emu-9", sampleLines(1, 1, 1, 1));
    // The remembered emu-1 is asked first and gives nothing. That failure makes the sampler drop
    // it, so only the following sample lists the devices again and finds emu-9.
    EXPECT_EQ(sampleOf(sampler, device).note, u"The app process is not running");
    EXPECT_EQ(sampleOf(sampler, device).note, QStringLiteral("com.shop \u00B7 emu-9"));

    // Ten megabytes of noise are read and give what they hold.
    adb.write("sample-emu-9", QByteArray(10 * 1024 * 1024, 'x') + "\n" + sampleLines(1, 1, 1, 1));
    EXPECT_EQ(sampleOf(sampler, device).ramMB, 200.0);

    // From here the script replaces itself with sleep before it prints anything, so a call ends
    // only when the sampler stops it.
    adb.write("hang", "");
    EXPECT_EQ(sampleOf(sampler, device).note, u"The app process is not running");
    std::optional<std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>>> target;
    // The new id means that nothing is remembered for this device and the device list has to be
    // asked, which hangs. The path of the tool needs no call and is still given.
    sampler.androidTarget(android(QStringLiteral("other")),
                          [&](auto path, auto serial, auto package) { target = {path, serial, package}; });
    sampler.waitIdle();
    ASSERT_TRUE(target);
    EXPECT_EQ(std::get<0>(*target), adb.dir + "/adb");
    EXPECT_FALSE(std::get<1>(*target)) << "the device list timed out";
    adb.remove("hang");
    // Emptied so that the answer of the earlier call cannot pass for the new one.
    target.reset();
    sampler.androidTarget(device, [&](auto path, auto serial, auto package) { target = {path, serial, package}; });
    sampler.waitIdle();
    EXPECT_EQ(std::get<1>(*target), u"emu-9");
    EXPECT_EQ(std::get<2>(*target), u"com.shop");
}

TEST(NativeSampler, ReadingANumberAfterALabel)
{
    // Takes the first number after the label, not the percentage in brackets.
    EXPECT_EQ(NativeSampler::numberAfter("Janky frames:", "Janky frames: 56 (4.2%)"), 56.0);
    // Only whole digits are read, so 7.5 gives 7, and the space after the label may be missing. A
    // tab there is not skipped, and the case of the label counts, as the next two checks show.
    EXPECT_EQ(NativeSampler::numberAfter("Janky frames:", "Janky frames:7.5"), 7.0);
    EXPECT_FALSE(NativeSampler::numberAfter("Janky frames:", "Janky frames:\t5"));
    EXPECT_FALSE(NativeSampler::numberAfter("Janky frames:", "janky frames: 5"));
}

namespace {

// A /proc of files: pid folders with cmdline, stat and status.
struct FakeProc {
    QTemporaryDir dir;
    // The system has been up for 1000 s; the age of a process is this figure less its start time.
    FakeProc() { file("uptime", "1000.00 4000.00\n"); }
    void file(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void app(int pid, const QByteArray& bundle, int ticks)
    {
        const QString p = QString::number(pid);
        // Arguments in cmdline are separated by NUL bytes. The length 7 is given because the
        // literal begins with NUL and would otherwise be taken as empty.
        file(p + "/cmdline", "/home/u/Devices/X/data/Containers/Bundle/Application/ABC/" + bundle + ".app/" + bundle
                 + QByteArray("\0--flag", 7));
        // Counted from the last parenthesis, the CPU ticks are field 11 and the start time is
        // field 19: 90000 ticks, or 900 s at 100 ticks a second. The thread count here is 3 while
        // status says 7, and the test expects 7, so status is the source.
        file(p + "/stat", QStringLiteral("%1 (%2) S 1 1 1 0 -1 0 0 0 0 0 %3 0 0 0 20 0 3 0 %4 0\n")
                              .arg(pid)
                              .arg(QString::fromUtf8(bundle))
                              .arg(ticks)
                              .arg(90000)
                              .toUtf8());
        file(p + "/status", "Name:\tx\nVmRSS:\t  51200 kB\nThreads:\t7\n");
    }
};

Device ios(const QString& app)
{
    Device d;
    d.id = QUuid::createUuid();
    d.app = app;
    d.platform = QStringLiteral("ios");
    return d;
}

} // namespace

TEST(NativeSampler, ProcessesOfThisComputerByNameKey)
{
    const long hz = sysconf(_SC_CLK_TCK);
    FakeProc proc;
    proc.app(10, "Other", 0);
    proc.app(11, "My App", int(50 * hz));
    proc.file("12/cmdline", "/x/data/Containers/Bundle/Application/1/Gone.app/Gone"); // vanished: no stat
    proc.file("self/cmdline", "not a pid");
    NativeSampler sampler;
    sampler.setProcRoot(proc.dir.path());

    // "my-app" finds "My App": case and the separator make no difference to the match.
    const auto mine = sampleOf(sampler, ios("my-app"));
    EXPECT_EQ(mine.note.toStdString(), "Simulator process My App.app: CPU and RAM of the process on this computer. "
                                       "UI frames are not available on iOS.");
    // 50 s of CPU over the 100 s since it started at 900 s.
    ASSERT_TRUE(mine.cpu);
    EXPECT_NEAR(*mine.cpu, 50.0, 1e-9);
    EXPECT_EQ(mine.ramMB, 50.0);
    EXPECT_EQ(mine.threads, 7.0);

    EXPECT_EQ(sampleOf(sampler, ios("Nothing Alike")).note.toStdString(),
              "Several apps run in the simulator, none is named like Nothing Alike. Pass the .app name to connect({ name }).");
    // Holds uptime but no pid folder, so no simulator process is found; that gives a different
    // note from a root that cannot be listed, tested last.
    FakeProc empty;
    sampler.setProcRoot(empty.dir.path());
    EXPECT_TRUE(sampleOf(sampler, ios("x")).note.startsWith("CPU and RAM are measured for Android devices"));
    sampler.setProcRoot(QStringLiteral("/nonexistent"));
    EXPECT_EQ(sampleOf(sampler, ios("x")).note, u"ps failed");
}

TEST(NativeSampler, ABusyProcessOfThisComputerIsMeasured)
{
    QTemporaryDir root;
    // The sampler knows simulator apps by a path of this shape, so the helper is copied into one
    // and started from there.
    const QString bundle = root.filePath("data/Containers/Bundle/Application/5A1F/My App.app");
    QDir().mkpath(bundle);
    const QString program = bundle + "/My App";
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIRELTO_BINARY_DIR "/tests/mirelto_busy_helper"), program));
    QFile::setPermissions(program, QFile::ExeOwner | QFile::ReadOwner);
    QProcess helper;
    helper.start(program, {});
    ASSERT_TRUE(helper.waitForStarted());
    // (CPU seconds, seconds since it started) as the system counts them.
    const double tick = double(sysconf(_SC_CLK_TCK));
    // Gives {0, 0} when a file cannot be read, which simply keeps the wait below going. Splitting
    // after the last parenthesis keeps the space in "My App" from shifting the fields.
    const auto times = [&]() -> std::pair<double, double> {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(helper.processId()));
        QFile uptime(QStringLiteral("/proc/uptime"));
        if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
            return {0, 0};
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return {(f.value(11).toDouble() + f.value(12).toDouble()) / tick,
                uptime.readAll().split(' ').first().toDouble() - f.value(19).toDouble() / tick};
    };
    // A second of CPU used, however long the machine takes to give it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return times().first >= 1; }, 120000));

    NativeSampler sampler;
    const auto before = times();
    const auto r = sampleOf(sampler, ios("my-app"));
    const auto after = times();
    // Stopped before the assertions, since a failing ASSERT leaves the test at once.
    kill(pid_t(helper.processId()), SIGKILL);
    helper.waitForFinished();
    EXPECT_TRUE(r.note.startsWith("Simulator process My App.app")) << r.note.toStdString();
    ASSERT_TRUE(r.cpu && r.ramMB && r.threads);
    // As ps gives it, from counts read between the two readings here (each
    // to a hundredth of a second).
    EXPECT_GE(*r.cpu, (before.first - 0.01) / (after.second + 0.01) * 100);
    // The upper bound pairs the most CPU with the least age, the lower one the reverse. With 1.00
    // s of CPU at age 2.00 before and 1.02 s at 2.05 after, the result must lie between 0.99 /
    // 2.06 and 1.03 / 1.99, about 48 % to 52 %.
    EXPECT_LE(*r.cpu, (after.first + 0.01) / (before.second - 0.01) * 100);
    EXPECT_GT(*r.cpu, 0.0);
    EXPECT_GT(*r.ramMB, 0.0);
    EXPECT_EQ(*r.threads, 5.0);
}
