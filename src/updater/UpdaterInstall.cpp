// The installation half of the updater: download, the checks off the UI
// thread, the swap script and the restart.
#include "updater/Updater.h"

#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"
#include "json/JSONValue.h"
#include "updater/UpdateInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <thread>

#include <unistd.h>

#ifndef MIRELTO_UPDATE_PUBLIC_KEY
#define MIRELTO_UPDATE_PUBLIC_KEY ""
#endif

namespace mirelto {

namespace {

// No archive of ours comes near this; a server sending without end stops here.
constexpr qint64 downloadLimit = qint64(2) << 30;
// Progress is published in steps of this many bytes, or after 100 ms.
constexpr qint64 progressStep = 64 * 1024;

// A fresh name for each work and staging folder, so one attempt never writes into the leftovers of
// another.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString Updater::defaultPublicKey()
{
    return QStringLiteral(MIRELTO_UPDATE_PUBLIC_KEY);
}

// Yields either a full key or nothing: text that does not decode, or decodes to 31 bytes instead
// of 32, gives an empty array.
QByteArray Updater::publicKey() const
{
    const QString text = defaults_.string(QStringLiteral("updates.publicKey")).value_or(defaultPublicKey());
    const auto key = Base64::decode(text.toUtf8());
    return key && key->size() == 32 ? *key : QByteArray();
}

QString Updater::installFolder() const
{
    return installFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : installFolder_;
}

void Updater::install()
{
    // Counted and announced ahead of the guard, so a request is noticed even when there is no
    // update or a download is already running.
    ++installRequests_;
    Q_EMIT installRequested();
    if (!available_ || downloading_)
        return;
    // Nothing is downloaded for a copy that could not replace itself.
    if (const QString problem = UpdateInstall::folderProblem(installFolder()); !problem.isEmpty()) {
        setStage(QString());
        setError(problem);
        return;
    }

    // A copy, because the setters below emit signals, and a connected slot may change available_
    // before the request is built.
    const UpdateInfo update = *available_;
    // Each callback carries this number and compares it with attempt_. A chunk of attempt 1 that
    // arrives while attempt_ is 2 is dropped.
    const int attempt = ++attempt_;
    feedSize_ = update.size;
    lastShown_ = 0;
    // An invalid timer makes receivedChunk() publish the first chunk at once, whatever its size.
    shownAt_.invalidate();
    staging_.clear();
    // Opens the guards in receivedChunk() and downloaded(), which ignore everything while this is
    // false, and makes a second install() return early.
    setDownloading(true);
    setReceived(0);
    // Only a first value: a Content-Length header may replace the total, while feedSize_ keeps the
    // feed's figure for the check in receivedChunk().
    setTotal(update.size);
    setError(QString());
    setStage(QString());
    // Stored in the defaults because whatever is held in memory ends with the process in
    // relaunch(). fail() leaves this entry in place.
    defaults_.setData(QStringLiteral("updates.pendingNotes"),
                      JSONValue::object({{QStringLiteral("version"), update.version},
                                         {QStringLiteral("notes"), update.notes}})
                          .toCompactJson());

    work_ = QDir::tempPath() + QStringLiteral("/mirelto-update-") + newUuid();
    archive_ = std::make_unique<QFile>(work_ + QStringLiteral("/update.zip"));
    // The folder has to exist first, since opening a file does not create its parents.
    if (!QDir().mkpath(work_) || !archive_->open(QIODevice::WriteOnly)) {
        fail(L10n::tr(L10nText::of("Could not write {1}.", archive_->fileName()),
                      L10nText::of("Не удалось записать {1}.", archive_->fileName())));
        return;
    }

    HTTPEngineRequest request;
    request.url = update.url.toString(QUrl::FullyEncoded);
    // 2 << 30 is 2,147,483,648 bytes. This bound still holds when the feed gave no size and the
    // comparison in receivedChunk() is skipped.
    request.maxBodyBytes = downloadLimit;
    HTTPHandlers handlers;
    handlers.response = [this, attempt](const HTTPResult& head) {
        if (attempt != attempt_ || !downloading_)
            return;
        // Header names are matched without regard to case. A value that is not a number reads as 0
        // and leaves the total from the feed standing.
        for (const auto& [name, value] : head.headers)
            if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
                if (const qint64 length = value.trimmed().toLongLong(); length > 0)
                    setTotal(length);
    };
    handlers.data = [this, attempt](const QByteArray& chunk) { receivedChunk(attempt, chunk); };
    handlers.finished = [this, attempt](const HTTPResult& result) { downloaded(attempt, result); };
    download_ = HTTPEngine::shared().send(std::move(request), this, std::move(handlers));
}

void Updater::receivedChunk(int attempt, const QByteArray& chunk)
{
    if (attempt != attempt_ || !downloading_ || !archive_)
        return;
    // A short write, as on a full disk, counts as a failure. The message takes the file name
    // before fail() drops archive_.
    if (archive_->write(chunk) != chunk.size()) {
        fail(L10n::tr(L10nText::of("Could not write {1}.", archive_->fileName()),
                      L10nText::of("Не удалось записать {1}.", archive_->fileName())));
        return;
    }
    // Changed directly and not through setReceived(), which would emit for every chunk; the
    // throttle below decides when to publish.
    received_ += chunk.size();
    // More than the feed announced is not the release.
    if (feedSize_ > 0 && received_ > feedSize_) {
        fail(UpdateInstall::damagedText());
        return;
    }
    // After a publication at 100,000 bytes the next comes at 165,536, or with the first chunk that
    // arrives 100 ms later.
    if (received_ - lastShown_ >= progressStep || !shownAt_.isValid() || shownAt_.elapsed() >= 100) {
        lastShown_ = received_;
        shownAt_.start();
        Q_EMIT receivedChanged();
    }
}

void Updater::downloaded(int attempt, const HTTPResult& result)
{
    if (attempt != attempt_ || !downloading_)
        return;
    // Cleared before any fail() below, which would otherwise cancel a request that has already
    // finished.
    download_ = 0;
    // An HTTP error page is no failure here: its digest fails below.
    if (!result.ok()) {
        fail(result.errorText);
        return;
    }
    // The throttle may have held back the last chunks, so the final count is published here.
    Q_EMIT receivedChanged();
    const QString zip = archive_->fileName();
    // QFile buffers its writes, so an error may show only now. The job reads the archive by name
    // and needs all of it on disk.
    if (!archive_->flush()) {
        fail(L10n::tr(L10nText::of("Could not write {1}.", zip), L10nText::of("Не удалось записать {1}.", zip)));
        return;
    }
    archive_.reset();
    // The update may have been withdrawn during the download.
    if (!available_) {
        fail(QStringLiteral("No update"));
        return;
    }
    setStage(L10n::tr("Verifying…", "Проверяю…"));

    // Filled here on the UI thread and captured by value, so the worker never reads the Updater's
    // own fields.
    UpdateInstall::Job job;
    job.update = *available_;
    job.zip = zip;
    job.work = work_;
    job.installFolder = QDir::cleanPath(installFolder());
    // Beside the install folder, so the script's moves are renames on one file system.
    job.staging = QFileInfo(job.installFolder).absolutePath() + QStringLiteral("/.mirelto-staging-") + newUuid();
    job.publicKey = publicKey();
    job.pid = pid_ > 0 ? pid_ : QCoreApplication::applicationPid();
    // Remembered so that fail() can delete the folder.
    staging_ = job.staging;

    QPointer<Updater> self(this);
    // Brings work back to the application's thread. The Updater is looked at only there, and the
    // work is dropped if it is gone, has begun another attempt or is no longer downloading.
    auto post = [self, attempt](std::function<void(Updater&)> work) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, attempt, work = std::move(work)] {
                if (self && self->attempt_ == attempt && self->downloading_)
                    work(*self);
            },
            Qt::QueuedConnection);
    };
    // Stages, failure and success all go through the same queue, so the stages posted by prepare()
    // are handled before relaunch() or fail().
    QThreadPool::globalInstance()->start([job, post] {
        try {
            UpdateInstall::prepare(job, [post](const QString& stage) {
                post([stage](Updater& u) { u.setStage(stage); });
            });
        } catch (const UpdateInstall::Failure& failure) {
            post([message = failure.message](Updater& u) { u.fail(message); });
            return;
        }
        post([](Updater& u) { u.relaunch(); });
    });
}

// Shared end of a failed attempt. Once downloading_ is false, late callbacks stop at their guards
// and install() may start again.
void Updater::fail(const QString& message)
{
    if (download_) {
        // download_ is already 0 when cancel() runs, so nothing called from there can cancel the
        // same request twice.
        const quint64 id = std::exchange(download_, 0);
        HTTPEngine::shared().cancel(id);
    }
    archive_.reset();
    if (!staging_.isEmpty()) {
        QDir(staging_).removeRecursively();
        staging_.clear();
    }
    setDownloading(false);
    setStage(QString());
    setError(message);
}

// Leaves downloading_ true, so a further install() returns at its guard while the program is on
// its way out.
void Updater::relaunch()
{
    setStage(L10n::tr("Restarting…", "Перезапускаю…"));
    // The script owns the staging folder now.
    staging_.clear();
    Q_EMIT relaunching();
    setShowUpdate(false);
    // When set, this replaces both the timed exit and the normal quit.
    if (quit_) {
        quit_();
        return;
    }
    // The main loop may never return to run a timer, so the last word is a
    // thread of its own.
    std::thread([] {
        // A normal quit within 8 seconds ends this thread with the process. Otherwise _exit ends
        // it without running destructors or exit handlers, which could block as well.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        ::_exit(0);
    }).detach();
    QCoreApplication::quit();
}

// Like the setters below, it stores the value before emitting, so slots read the new one, and
// stays silent when nothing changes.
void Updater::setDownloading(bool on)
{
    if (downloading_ == on)
        return;
    downloading_ = on;
    Q_EMIT downloadingChanged();
}

void Updater::setReceived(qint64 bytes)
{
    if (received_ == bytes)
        return;
    received_ = bytes;
    Q_EMIT receivedChanged();
}

void Updater::setTotal(qint64 bytes)
{
    if (total_ == bytes)
        return;
    total_ = bytes;
    Q_EMIT totalChanged();
}

void Updater::setStage(const QString& text)
{
    if (stage_ == text)
        return;
    stage_ = text;
    Q_EMIT stageChanged();
}

} // namespace mirelto
