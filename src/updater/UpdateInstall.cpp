/*
 * Turns a downloaded release archive into a replaced install folder. prepare() runs its stages in
 * a fixed order: digest, signature, entry names, unpacking, links, the search for the new build,
 * the check of the install folder, and last a detached shell script. A stage that fails throws
 * Failure, so later stages can rely on what earlier ones established. The swap is left to the
 * script, because it has to wait for the given process to end. The helpers share no state; their
 * input comes from the Job.
 */
#include "updater/UpdateInstall.h"

#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace mirelto::UpdateInstall {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw Failure{message};
}

// Owned by this user with its owner's write bit set, and writable now.
bool ownedAndWritable(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The mode bit alone is not enough: access() also fails on a file system mounted read-only.
    return st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) && ::access(native.constData(), W_OK) == 0;
}

// An archive entry that would land outside the folder it is unpacked into.
bool escapes(const QString& name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return true;
    // Both separators split, and only a whole part counts: "a/../b" is refused, "a..b/c" is not.
    for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (part == QLatin1String(".."))
            return true;
    return false;
}

bool inside(const QString& path, const QString& folder)
{
    // The added slash keeps out a sibling that begins alike: "/opt/app2" is not inside "/opt/app".
    // The folder itself does not count as inside.
    return path.startsWith(folder + u'/');
}

// Every symbolic link below `root` must lead to a place below it, as written
// and as the file system resolves it.
bool linksStayInside(const QString& root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // System makes the walk list broken links too. Linked folders are listed but not entered, as
    // FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!entry.isSymLink())
            continue;
        char buffer[4096];
        const ssize_t n = ::readlink(QFile::encodeName(entry.filePath()).constData(), buffer, sizeof buffer);
        // readlink() cuts a long target without an error, so a full buffer counts as a failure.
        if (n <= 0 || size_t(n) >= sizeof buffer)
            return false;
        const QString target = QFile::decodeName(QByteArray(buffer, int(n)));
        if (target.startsWith(u'/'))
            return false;
        // Works on the text alone, so `root` must be absolute and clean. For a link in root/a,
        // "../b" becomes root/b and passes, while "../../b" leaves the root and fails.
        if (!inside(QDir::cleanPath(entry.absolutePath() + u'/' + target), root))
            return false;
        const QString resolved = entry.canonicalFilePath();
        // A broken link resolves to an empty string and is judged by its written target only.
        if (!resolved.isEmpty() && resolved != canonicalRoot && !inside(resolved, canonicalRoot))
            return false;
    }
    return true;
}

// The unpacked folder that is a build of ours; the first by name.
QString newFolder(const QString& staging)
{
    QStringList names = QDir(staging).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString folder = staging + u'/' + name;
        const QFileInfo info(folder);
        const QFileInfo program(folder + QStringLiteral("/mirelto"));
        // A linked folder is passed over, since the script's mv would move the link and not the
        // build behind it.
        if (!info.isSymLink() && QFileInfo(folder + u'/' + QLatin1String(markerName)).exists() && program.isFile()
            && program.isExecutable())
            return folder;
    }
    return {};
}

QString cannotRead(const QString& path)
{
    return L10n::tr(L10nText::of("Could not read {1}.", path), L10nText::of("Не удалось прочитать {1}.", path));
}

QString cannotWrite(const QString& path)
{
    return L10n::tr(L10nText::of("Could not write {1}.", path), L10nText::of("Не удалось записать {1}.", path));
}

// The tool's own words, for the error row.
QString toolMessage(const ToolResult& result)
{
    const QString text = result.output.trimmed();
    return text.isEmpty() ? QStringLiteral("unzip: exit status %1").arg(result.status) : text;
}

} // namespace

QString damagedText()
{
    return L10n::tr("The download is damaged (checksum mismatch).",
                    "Загрузка повреждена (не совпала контрольная сумма).");
}

QString unsignedText()
{
    return L10n::tr("The update is not signed by the same developer.", "Обновление подписано другим разработчиком.");
}

QString folderProblem(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo marker(clean + u'/' + QLatin1String(markerName));
    // The parent counts as well, because the script renames folders inside it.
    if (clean.isEmpty() || clean == QLatin1String("/") || !marker.isFile() || !ownedAndWritable(clean)
        || !ownedAndWritable(QFileInfo(clean).absolutePath()))
        return L10n::tr("This copy of MirelTo cannot update itself. Update it with your package manager, or download "
                        "the new version.",
                        "Эта копия MirelTo не может обновить себя сама. Обновите её через менеджер пакетов или "
                        "скачайте новую версию.");
    return {};
}

QByteArray signedText(const QString& version, const QString& digest)
{
    // The digest is lowered so that its letter case cannot change the signed bytes. No line break
    // follows it.
    return "mirelto-update\n" + version.toUtf8() + '\n' + digest.toLower().toUtf8();
}

// kill -0 sends no signal and only tests whether the process exists. The paths come as quoted
// arguments, so just the number becomes script text. A leftover "$DEST.old" goes first, or mv
// would put the folder inside it. The last line also runs after an undone swap and then starts the
// old build.
QByteArray script(qint64 pid)
{
    // The second move is undone when it fails; a failed first move leaves
    // everything where it was.
    return "#!/bin/sh\n"
           "while kill -0 " + QByteArray::number(pid) + " 2>/dev/null; do sleep 0.2; done\n"
           "DEST=\"$1\"\n"
           "NEW=\"$2\"\n"
           "rm -rf \"$DEST.old\"\n"
           "if mv \"$DEST\" \"$DEST.old\"; then if mv \"$NEW\" \"$DEST\"; then rm -rf \"$DEST.old\" || true; "
           "else mv \"$DEST.old\" \"$DEST\"; fi; fi\n"
           "rm -rf \"$3\"\n"
           "setsid -f \"$DEST/mirelto\" >/dev/null 2>&1 </dev/null";
}

ToolResult run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted()) {
        return {-1, process.errorString()};
    }
    // A tool that reads its input meets the end of it at once instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAll()) + QStringLiteral("\n%1: timed out").arg(program)};
    }
    ToolResult result;
    // A crash gives -1, like a failed start or a timeout, so callers need to test for 0 only.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

void prepare(const Job& job, const std::function<void(const QString&)>& progress)
{
    const auto digest = Crypto::sha256File(job.zip);
    if (!digest)
        fail(cannotRead(job.zip));
    const QString hex = QString::fromLatin1(digest->toHex());
    if (hex != job.update.sha256.toLower())
        fail(damagedText());

    progress(L10n::tr("Checking the signature…", "Проверяю подпись…"));
    const auto signature = Base64::decode(job.update.signature.toUtf8());
    // The signature covers the digest just computed together with the feed's version, so a signed
    // archive cannot pass under another version number. An unset key fails here too, as it is not
    // 32 bytes long.
    if (job.publicKey.size() != 32 || !signature
        || !Crypto::ed25519Verify(job.publicKey, signedText(job.update.version, hex), *signature))
        fail(unsignedText());

    progress(L10n::tr("Unpacking…", "Распаковываю…"));
    // -Z1 prints the bare entry names, one per line, so they can be checked before anything is
    // written.
    const ToolResult listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), job.zip});
    if (listing.status != 0)
        fail(toolMessage(listing));
    for (const QString& name : listing.output.split(u'\n', Qt::SkipEmptyParts))
        if (escapes(name))
            fail(L10n::tr("The update holds a path outside its folder.",
                          "Обновление содержит путь за пределами своей папки."));
    // mkdir() fails when the folder exists, so unpacking starts in an empty one.
    if (!QDir().mkdir(job.staging))
        fail(cannotWrite(job.staging));
    const ToolResult unpacked =
        run(QStringLiteral("unzip"), {QStringLiteral("-qq"), QStringLiteral("-o"), job.zip, QStringLiteral("-d"), job.staging});
    if (unpacked.status != 0)
        fail(toolMessage(unpacked));
    // The listing gave names but no link targets, so links are checked once they are on disk.
    if (!linksStayInside(job.staging))
        fail(L10n::tr("The update holds a path outside its folder.", "Обновление содержит путь за пределами своей папки."));
    const QString fresh = newFolder(job.staging);
    if (fresh.isEmpty())
        fail(L10n::tr("The update has no app inside.", "В обновлении нет приложения."));

    if (const QString problem = folderProblem(job.installFolder); !problem.isEmpty())
        fail(problem);
    const QString scriptPath = job.work + QStringLiteral("/install.sh");
    QSaveFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(script(job.pid)) < 0 || !file.commit())
        fail(cannotWrite(scriptPath));
    // The script appends ".old" to this path: with a trailing slash, "/opt/app/" would give
    // "/opt/app/.old", a place inside the folder being moved.
    const QString dest = QDir::cleanPath(job.installFolder);
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath, dest, fresh, job.staging}))
        fail(L10n::tr("The installer could not be started.", "Не удалось запустить установщик."));
}

} // namespace mirelto::UpdateInstall
