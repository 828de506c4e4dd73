/*
 * Holds the saved connections, the query history and at most one open session, and rewrites the
 * matching file whenever a list changes. connectTo closes the previous session before it opens the
 * next; run hands text to the session, and the finished run comes back through record, which puts
 * it at the head of the history. Password reads and writes for save, remove and duplicate are
 * queued on the keyring's thread. Their failures, like those of the files, end up in one list of
 * notices.
 */
#include "db/DBWorkspace.h"

#include "api/BackendFiles.h"
#include "db/DBKeychain.h"
#include "db/DBSession.h"
#include "json/StrictJSON.h"
#include "localisation/FeatureStrings.h"
#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "json/JSONValue.h"
#include "service/Telemetry.h"

#include <QRegularExpression>

namespace mirelto {

DBWorkspace::DBWorkspace(DBDriverFactory factory, QObject* parent)
    : QObject(parent)
    , factory_(std::move(factory))
{
    // The callback's result tells the loader whether the JSON had the expected form. When it did
    // not, connections_ stays empty and the history is still loaded on its own.
    const QString connectionsNotice =
        BackendFiles::load(DBFiles::folder, DBFiles::connections, [this](const JSONValue& v) {
            auto list = DBConnection::listFromJSON(v);
            if (list)
                connections_ = std::move(*list);
            return list.has_value();
        });
    const QString historyNotice = BackendFiles::load(DBFiles::folder, DBFiles::history, [this](const JSONValue& v) {
        auto list = DBHistoryItem::listFromJSON(v);
        if (list)
            history_ = std::move(*list);
        return list.has_value();
    });
    // Added straight to the list rather than through addNotice, since nobody can be connected to
    // noticeChanged during construction.
    for (const QString& n : {connectionsNotice, historyNotice})
        if (!n.isEmpty())
            UserNotice::add(notices_, {n, {}});
}

DBSession* DBWorkspace::session() const
{
    return session_;
}

DBWorkspace::~DBWorkspace()
{
    disconnect();
}

// Signals only when the list took the notice, so a repeated cause does not make the views refresh
// again.
void DBWorkspace::addNotice(UserNotice notice)
{
    if (UserNotice::add(notices_, std::move(notice)))
        Q_EMIT noticeChanged();
}

// The new list counts at once, whether or not it can be written: a failed save gives a notice and
// does not bring the old list back. setHistory works the same way.
void DBWorkspace::setConnections(std::vector<DBConnection> list)
{
    connections_ = std::move(list);
    Q_EMIT connectionsChanged();
    if (const QString notice = BackendFiles::saveOrNotice(recordsToJSON(connections_), DBFiles::folder, DBFiles::connections); !notice.isEmpty())
        addNotice({notice, {}});
}

void DBWorkspace::setHistory(std::vector<DBHistoryItem> list)
{
    history_ = std::move(list);
    Q_EMIT historyChanged();
    if (const QString notice = BackendFiles::saveOrNotice(recordsToJSON(history_), DBFiles::folder, DBFiles::history); !notice.isEmpty())
        addNotice({notice, {}});
}

// Returns before the keyring has been touched. The job holds its own copies of both strings
// because it runs later on another thread. An empty password means removal, and that flag is kept
// for choosing the wording if the job fails.
void DBWorkspace::storePassword(const QString& connectionId, const QString& password)
{
    KeychainStore::runAsync<KeychainWrite>(
        this, [connectionId, password] { return DBKeychain::setPassword(password, connectionId); },
        [this, removal = password.isEmpty()](KeychainWrite written) {
            if (written.ok)
                return;
            if (removal)
                addNotice({BL::t("The stored password could not be removed from the system keyring.",
                                 "Сохранённый пароль не удалось удалить из системной связки ключей."),
                           written.error});
            else
                addNotice({DBKeychain::heldNotice(), written.error});
        });
}

// Edits a copy of the list and hands it over whole, so the change, the signal and the file write
// stay together in setConnections. A replaced connection keeps its position.
void DBWorkspace::save(const DBConnection& connection, const std::optional<QString>& password)
{
    std::vector<DBConnection> list = connections_;
    auto it = std::find_if(list.begin(), list.end(), [&](const DBConnection& c) { return c.id == connection.id; });
    if (it != list.end())
        *it = connection;
    else
        list.push_back(connection);
    setConnections(std::move(list));
    if (password)
        storePassword(connection.id, *password);
}

void DBWorkspace::remove(const QString& connectionId)
{
    // The session goes first, so no open connection outlives its saved entry.
    if (session_ && session_->connection().id == connectionId)
        disconnect();
    std::vector<DBConnection> list = connections_;
    std::erase_if(list, [&](const DBConnection& c) { return c.id == connectionId; });
    setConnections(std::move(list));
    // An empty password asks the keyring to drop the stored one.
    storePassword(connectionId, QString());
    std::vector<DBHistoryItem> history = history_;
    std::erase_if(history, [&](const DBHistoryItem& h) { return h.connection == connectionId; });
    setHistory(std::move(history));
}

void DBWorkspace::removeHistory(const QString& historyId)
{
    std::vector<DBHistoryItem> history = history_;
    std::erase_if(history, [&](const DBHistoryItem& h) { return h.id == historyId; });
    setHistory(std::move(history));
}

// Does nothing without a session, so callers need not check first. It hides QObject::disconnect
// inside this class.
void DBWorkspace::disconnect()
{
    if (!session_)
        return;
    DBSession* gone = session_;
    // Cleared before close(), so a slot called from here on already finds no open session.
    session_ = nullptr;
    gone->close();
    Q_EMIT sessionChanged();
    // Deferred, because the call may have come from one of the session's own signals or callbacks,
    // which must return before the object goes.
    gone->deleteLater();
}

// The order matters: the old session is closed first, then the keyring handler is attached and
// sessionChanged sent, and open() comes last. That way neither this class nor the views miss a
// signal from the connect.
void DBWorkspace::connectTo(const DBConnection& connection)
{
    disconnect();
    session_ = new DBSession(connection, factory_, this);
    connect(session_, &DBSession::keyringFailed, this, [this](const QString& error) {
        addNotice({BL::t("The password could not be read from the system keyring, so the connection was opened "
                         "without it.",
                         "Не удалось прочитать пароль из системной связки ключей, поэтому подключение открыто без "
                         "него."),
                   error});
    });
    Q_EMIT sessionChanged();
    Telemetry::shared().track(QStringLiteral("backend.db.connect"),
                              JSONValue::object({{"kind", DBKinds::rawValue(connection.kind)}}));
    session_->open();
}

DBConnection DBWorkspace::duplicate(const DBConnection& source)
{
    DBConnection copy = source;
    copy.id = DBConnection::newId();
    copy.name = source.displayName() + BL::t(" copy", " копия");
    // Saved without a password, which leaves the keyring to the job below.
    save(copy);
    // Read and written in one job of the keyring's one thread, so a later
    // change to either id is queued behind it.
    struct Copied {
        KeychainRead read;
        // Starts as a success, so a source that has no password ends without a notice.
        KeychainWrite written {true, {}};
    };
    KeychainStore::runAsync<Copied>(
        this,
        [from = source.id, to = copy.id] {
            Copied out;
            out.read = DBKeychain::password(from);
            if (out.read.found())
                out.written = DBKeychain::setPassword(out.read.value, to);
            return out;
        },
        [this](Copied copied) {
            if (copied.read.failed())
                addNotice({BL::t("The password was not copied in the system keyring, so the copy has none.",
                                 "Пароль не скопирован в системной связке ключей, поэтому у копии его нет."),
                           copied.read.error});
            else if (!copied.written.ok)
                addNotice({DBKeychain::heldNotice(), copied.written.error});
        });
    return copy;
}

DBConnection DBWorkspace::openSQLite(const QString& path)
{
    // Paths are compared as text, so two spellings of one file count as two connections.
    const auto found = std::find_if(connections_.cbegin(), connections_.cend(), [&](const DBConnection& c) {
        return c.kind == DBKind::sqlite && c.path == path;
    });
    DBConnection connection;
    if (found != connections_.cend()) {
        // Copied out, because save() replaces the list that found points into.
        connection = *found;
    } else {
        // The part after the last slash: "/data/shop.db" is named "shop.db".
        connection.name = path.section(QLatin1Char('/'), -1);
        connection.kind = DBKind::sqlite;
        connection.host.clear();
        connection.port = 0;
        connection.path = path;
    }
    save(connection);
    connectTo(connection);
    return connection;
}

void DBWorkspace::run(const QString& text)
{
    if (!session_)
        return;
    // The callback runs when the query ends, and the session may have been replaced by then. The
    // guarded pointer turns null once it is deleted, and the run is then not recorded.
    QPointer<DBSession> session = session_;
    const QString trimmed = text.trimmed();
    // A run the session refused (blank, or another under way) never
    // happened, so it is not recorded.
    session->run(text, [this, session, trimmed](bool ok) {
        if (session)
            record(session->connection(), trimmed, ok, session->lastMs());
    });
}

// Puts the run at the front, failed or not, and drops an earlier entry with the same text on the
// same connection. With 300 other entries already kept, the new one and the first 299 remain and
// the oldest falls out.
void DBWorkspace::record(const DBConnection& connection, const QString& text, bool ok, double ms)
{
    if (text.isEmpty())
        return;
    // The history file is plain text; a password typed into a Redis command
    // stays out of it.
    if (connection.kind == DBKind::redis && sendsRedisPassword(text))
        return;
    std::vector<DBHistoryItem> history;
    history.reserve(history_.size() + 1);
    history.push_back({DBConnection::newId(), ReferenceDate::now(), connection.id, text, ok, ms});
    for (const DBHistoryItem& h : history_)
        if (!(h.connection == connection.id && h.text == text) && qsizetype(history.size()) < historyCap)
            history.push_back(h);
    setHistory(std::move(history));
}

bool DBWorkspace::sendsRedisPassword(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    // Each line is checked as a command of its own, so one match keeps the whole text out of the
    // history.
    for (const QString& line : text.split(lineEnd, Qt::SkipEmptyParts)) {
        QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (QString& w : words) {
            // Takes the quotes off, so that "auth" in quotes is recognised like the bare word.
            if (w.size() >= 2 && (w.startsWith(QLatin1Char('"')) || w.startsWith(QLatin1Char('\''))))
                w = w.mid(1, w.size() - 2);
            w = w.toUpper();
        }
        if (words.isEmpty())
            continue;
        if (words.first() == u"AUTH")
            return true;
        // Here AUTH is an option further along the line: "hello 3 auth bob pw" matches, while "SET
        // AUTH 1" does not, as its first word is neither command.
        if ((words.first() == u"HELLO" || words.first() == u"MIGRATE")
            && (words.contains(QStringLiteral("AUTH")) || words.contains(QStringLiteral("AUTH2"))))
            return true;
    }
    return false;
}

std::optional<QString> DBWorkspace::chooseSQLite()
{
    FilePanels::Open request;
    request.title = BL::t("Choose a SQLite database file", "Выберите файл базы данных SQLite");
    const QStringList chosen = FilePanels::shared().open(request);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace mirelto
