/*
 * Connects one database session to the UI: it holds the editor text, tree, results and progress
 * flags, and hands each request to its driver thread. The work functions run on that thread and
 * capture copies, never the session; the completions run on the UI thread and may change its
 * members. open() connects and then loads the tree, while run() executes one text at a time.
 */
#include "db/DBSession.h"

#include "db/DBDriverThread.h"
#include "db/DBKeychain.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

namespace mirelto {

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

DBSession::DBSession(DBConnection connection, DBDriverFactory factory, QObject* parent, std::optional<QString> password)
    : QObject(parent)
    , connection_(std::move(connection))
    , editor_(firstEditorText(connection_.kind))
{
    if (!factory)
        factory = &DBDrivers::make;
    QPointer<DBSession> self(this);
    // This function runs on the driver thread, so it owns copies of what it needs and holds the
    // session only through a guarded pointer.
    thread_ = std::make_unique<DBDriverThread>([self, connection = connection_, factory = std::move(factory),
                                                given = std::move(password)] {
        if (given)
            return factory(connection, *given);
        // The keyring may block (D-Bus, an unlock prompt), so it is read here.
        QString password;
        // SQLite opens a file and needs no password, so the keyring is left alone.
        if (connection.kind != DBKind::sqlite) {
            const KeychainRead read = DBKeychain::password(connection.id);
            if (read.found()) {
                password = read.value;
            } else if (read.failed()) {
                const QString error = read.error;
                // The signal is queued to the application's thread, where the guard can be checked
                // without racing the session's destruction. The failure is only reported; the
                // driver is still made, with an empty password.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, error] {
                        if (self)
                            Q_EMIT self->keyringFailed(error);
                    },
                    Qt::QueuedConnection);
            }
        }
        return factory(connection, password);
    });
}

// Destroying thread_ ends the driver thread without waiting for it.
DBSession::~DBSession() = default;

QString DBSession::firstEditorText(DBKind kind)
{
    switch (kind) {
    case DBKind::postgres:
        return QStringLiteral("SELECT version();");
    case DBKind::sqlite:
        return QStringLiteral("SELECT name FROM sqlite_master;");
    case DBKind::redis:
        return QStringLiteral("PING");
    }
    return {};
}

// The field is updated before the signal, so a slot already reads the new value. Setting an equal
// value emits nothing, which also stops loops between bound views.
template <typename T>
void DBSession::set(T& field, T value, void (DBSession::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

void DBSession::setTreeFilter(const QString& filter)
{
    set(treeFilter_, filter, &DBSession::treeFilterChanged);
}

void DBSession::setEditor(const QString& text)
{
    set(editor_, text, &DBSession::editorChanged);
}

void DBSession::open(std::function<void()> done)
{
    set(connecting_, true, &DBSession::connectingChanged);
    set(error_, QString(), &DBSession::errorChanged);
    thread_->run<DBResult<DBDone>>(
        this, [](DBDriver& d) { return d.connect(); },
        [this, done = std::move(done)](DBResult<DBDone> r) {
            if (r.ok()) {
                set(connected_, true, &DBSession::connectedChanged);
                set(connecting_, false, &DBSession::connectingChanged);
                // On success the callback is passed on and runs only after the tree load, whether
                // or not that load succeeds.
                refreshTree(done);
                return;
            }
            set(connecting_, false, &DBSession::connectingChanged);
            set(error_, r.error().message, &DBSession::errorChanged);
            if (done)
                done();
        });
}

void DBSession::refreshTree(std::function<void()> done)
{
    set(loadingTree_, true, &DBSession::loadingTreeChanged);
    // The filter is copied when the load is asked for, so later typing affects only the next load.
    // On failure the old tree stays and the message goes to runError_.
    thread_->run<DBResult<std::vector<DBTreeNode>>>(
        this, [filter = treeFilter_](DBDriver& d) { return d.tree(filter); },
        [this, done = std::move(done)](DBResult<std::vector<DBTreeNode>> r) {
            if (r.ok())
                set(tree_, std::move(r.value()), &DBSession::treeChanged);
            else
                set(runError_, r.error().message, &DBSession::runErrorChanged);
            set(loadingTree_, false, &DBSession::loadingTreeChanged);
            if (done)
                done();
        });
}

bool DBSession::run(const QString& text, std::function<void(bool)> done)
{
    const QString trimmed = text.trimmed();
    // On false the callback is never called, so callers must check the return value.
    if (trimmed.isEmpty() || running_)
        return false;
    set(running_, true, &DBSession::runningChanged);
    set(runError_, QString(), &DBSession::runErrorChanged);
    // The clock starts at the request, so the time includes any wait behind an earlier operation,
    // such as a tree load.
    const auto start = std::chrono::steady_clock::now();
    thread_->run<DBResult<std::vector<DBResultSet>>>(
        this, [trimmed](DBDriver& d) { return d.execute(trimmed); },
        [this, start, done = std::move(done)](DBResult<std::vector<DBResultSet>> r) {
            const bool ok = r.ok();
            if (ok) {
                results_ = std::move(r.value());
            } else {
                // Old tables are dropped on failure, so they cannot be taken for the output of the
                // failed text.
                results_.clear();
                set(runError_, r.error().message, &DBSession::runErrorChanged);
            }
            Q_EMIT resultsChanged();
            set(lastMs_, msSince(start), &DBSession::lastMsChanged);
            set(running_, false, &DBSession::runningChanged);
            // running_ is already false here, so the callback may start the next run.
            if (done)
                done(ok);
        });
    return true;
}

void DBSession::close()
{
    thread_->end();
}

} // namespace mirelto
