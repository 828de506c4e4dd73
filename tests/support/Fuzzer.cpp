/*
 * Builds libFuzzer binaries with clang, runs them, and offers a cheaper in-process run over
 * damaged seeds. Building borrows definitions and include paths from the main build's
 * compile_commands.json, compiles outdated sources in parallel and links when needed. File times
 * alone decide what is outdated, so failed steps delete their outputs to keep a later call from
 * taking them as current.
 */
#include "support/Fuzzer.h"

#include "store/JSONValue.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace mirelto::test {

namespace {

// Takes the flags of the first entry whose file ends in sourceEnding; an empty list stands for an
// unreadable database, no matching entry, or an entry without such flags.
QStringList compileFlags(const QString& sourceEnding)
{
    QFile file(QStringLiteral(MIRELTO_BINARY_DIR "/compile_commands.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto commands = JSONValue::parseUtf8(file.readAll());
    if (!commands)
        return {};
    for (const JSONValue& entry : commands.value->toArray()) {
        if (!entry.value(u"file").toString().endsWith(sourceEnding))
            continue;
        const QStringList words = entry.value(u"command").toString().split(u' ', Qt::SkipEmptyParts);
        QStringList flags;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The path after -isystem is a word of its own, so both words are copied and the
            // second is skipped by the loop.
            if (words[i] == u"-isystem" && i + 1 < words.size()) {
                flags << words[i] << words[i + 1];
                ++i;
            } else if (words[i].startsWith(u"-D") || words[i].startsWith(u"-I")) {
                flags << words[i];
            }
        }
        return flags;
    }
    return {};
}

// The newest header of the tree, which every object depends on.
QDateTime newestHeader()
{
    QDateTime newest;
    for (const char* folder : {"/src", "/tests"}) {
        QDirIterator it(QStringLiteral(MIRELTO_SOURCE_DIR) + QLatin1StringView(folder), {"*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QDateTime t = QFileInfo(it.next()).lastModified();
            if (!newest.isValid() || t > newest)
                newest = t;
        }
    }
    return newest;
}

} // namespace

// The caller should pass an empty error: a compile failure is written to it only while it is
// empty, which keeps the first of several failures.
QString buildFuzzer(const FuzzerBuild& build, QString* error)
{
    const QString clang = findProgram(QStringLiteral("clang++"));
    if (clang.isEmpty()) {
        *error = QStringLiteral("clang++ is needed to build the fuzzer (Debian package clang)");
        return {};
    }
    const QStringList flags = compileFlags(build.flagsFrom);
    if (flags.isEmpty()) {
        *error = QStringLiteral("no compile command for %1 in " MIRELTO_BINARY_DIR).arg(build.flagsFrom);
        return {};
    }
    QStringList sources;
    for (const QString& s : build.sources)
        sources << QStringLiteral(MIRELTO_SOURCE_DIR "/") + s;
    const QString dir = QStringLiteral(MIRELTO_BINARY_DIR "/fuzz");
    const QString objects = dir + QLatin1Char('/') + build.name + QStringLiteral(".objects");
    QDir().mkpath(objects);
    const QString binary = dir + QLatin1Char('/') + build.name;
    const QDateTime headers = newestHeader();

    // Each source compiles on its own, four at a time, and is kept until it
    // or a header changes.
    const QStringList common {"-std=c++20", "-g", "-O1", "-fsanitize=fuzzer-no-link,address,undefined", "-fPIC", "-c"};
    QStringList objectFiles;
    QList<QPair<QString, QString>> pending;
    for (const QString& source : sources) {
        // The whole path goes into the object name, so sources with equal file names in different
        // folders do not collide: /t/src/a.cpp becomes _t_src_a.cpp.o.
        const QString object = objects + QLatin1Char('/') + QString(source).replace(u'/', u'_') + QStringLiteral(".o");
        objectFiles << object;
        const QFileInfo info(object);
        if (!info.exists() || info.lastModified() < QFileInfo(source).lastModified() || info.lastModified() < headers)
            pending.append({source, object});
    }
    QList<QProcess*> running;
    // Waits for one compiler and deletes its process object; at most the last 6000 bytes of its
    // messages are kept.
    auto finishOne = [&](QProcess* p) {
        p->waitForFinished(280000);
        const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        if (!ok && error->isEmpty())
            *error = QStringLiteral("building the fuzzer failed:\n") + QString::fromUtf8(p->readAllStandardError().right(6000));
        delete p;
        return ok;
    };
    bool ok = true;
    for (const auto& [source, object] : pending) {
        // With four compilers running, the oldest is awaited first. finishOne stands left of && so
        // that it runs, and frees its process, even after an earlier failure.
        if (running.size() >= 4)
            ok = finishOne(running.takeFirst()) && ok;
        auto* p = new QProcess;
        // The libraries list serves two steps: entries starting with -D go to the compiler here,
        // the other dashed ones to the linker below.
        p->start(clang, QStringList(common) << flags << build.libraries.filter(QRegularExpression("^-D"))
                                            << source << "-o" << object);
        running.append(p);
    }
    while (!running.isEmpty())
        ok = finishOne(running.takeFirst()) && ok;
    if (!ok) {
        // Even objects that compiled well are dropped, since a half-written one would have a fresh
        // time and pass as current on the next call.
        for (const auto& [source, object] : pending)
            QFile::remove(object);
        return {};
    }
    const QFileInfo existing(binary);
    if (pending.isEmpty() && existing.exists())
        return binary;
    // The objects were compiled with fuzzer-no-link; fuzzer without that suffix brings in
    // libFuzzer's own main at this step.
    QStringList args {"-fsanitize=fuzzer,address,undefined"};
    args << objectFiles << "-o" << binary << build.libraries.filter(QRegularExpression("^-[^D]"));
    const auto linked = run(clang, args, 280000);
    if (!linked.finished || linked.exitCode != 0) {
        *error = QStringLiteral("linking the fuzzer failed:\n") + QString::fromUtf8(linked.err.right(6000));
        // The objects are current by now, so a binary left here would be returned by the next call
        // without linking.
        QFile::remove(binary);
        return {};
    }
    return binary;
}

ProcessResult runFuzzer(const QString& binary, const QList<QByteArray>& seeds, int seconds,
                        const QStringList& extraEnv, int maxLength)
{
    // libFuzzer adds the inputs it finds to this folder, which vanishes when the function returns;
    // failing inputs go beside the binary instead and stay.
    QTemporaryDir corpus;
    int n = 0;
    for (const QByteArray& seed : seeds) {
        QFile f(corpus.filePath(QString::number(n++)));
        if (f.open(QIODevice::WriteOnly))
            f.write(seed);
    }
    const QString dir = QFileInfo(binary).absolutePath();
    // The process gets two minutes beyond the fuzzing time to start and finish: 60 seconds of
    // fuzzing allow 180000 ms.
    return run(binary,
               {QStringLiteral("-max_total_time=%1").arg(seconds), QStringLiteral("-max_len=%1").arg(maxLength),
                "-rss_limit_mb=4096", "-timeout=30", "-artifact_prefix=" + dir + "/", corpus.path()},
               (seconds + 120) * 1000, {}, extraEnv);
}

// Makes one to four edits, fewer if the text runs empty, as no position is left to pick then. The
// same generator state gives the same result.
QByteArray damaged(QByteArray s, QRandomGenerator& random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int i = 0; i < edits && !s.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random.bounded(quint32(s.size())));
        switch (random.bounded(3)) {
        case 0:
            s[at] = char(random.bounded(256));
            break;
        case 1:
            // Drops one to eight bytes without passing the end: with size 10 and at 7, the bound
            // is 3, so one to three bytes go.
            s.remove(at, 1 + qsizetype(random.bounded(quint32(std::min<qsizetype>(8, s.size() - at)))));
            break;
        default:
            s.insert(at, s.mid(at, 16));
            break;
        }
    }
    return s;
}

void runCorpus(const QList<QByteArray>& seeds, int (*target)(const uint8_t*, size_t), QRandomGenerator& random)
{
    for (const QByteArray& seed : seeds) {
        target(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
        for (int i = 0; i < 300; ++i) {
            // Each copy starts from the intact seed, so damage does not pile up over the 300
            // rounds.
            const QByteArray d = damaged(seed, random);
            target(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()));
        }
    }
}

} // namespace mirelto::test
