#pragma once

#include "db/DBDriver.h"
#include "db/DBModels.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

class DBDriverThread;

// One open connection: it owns its driver, on a thread of its own, and
// publishes what the session view shows.
class DBSession : public QObject {
    Q_OBJECT
public:
    // Builds nothing yet: the password is read, and the driver made, on the
    // driver thread. `factory` defaults to the drivers of this build. A given
    // `password` is used as it is and the keyring is not read (the
    // connection sheet tests what it shows, saved or not).
    DBSession(DBConnection connection, DBDriverFactory factory = {}, QObject* parent = nullptr,
              std::optional<QString> password = std::nullopt);
    // Ends the driver thread without waiting for it.
    ~DBSession() override;

    static QString firstEditorText(DBKind kind);

    QUuid id() const { return id_; }
    const DBConnection& connection() const { return connection_; }
    bool connected() const { return connected_; }
    bool connecting() const { return connecting_; }
    QString error() const { return error_; }
    const std::vector<DBTreeNode>& tree() const { return tree_; }
    QString treeFilter() const { return treeFilter_; }
    void setTreeFilter(const QString& filter);
    bool loadingTree() const { return loadingTree_; }
    const std::vector<DBResultSet>& results() const { return results_; }
    bool running() const { return running_; }
    QString runError() const { return runError_; }
    QString editor() const { return editor_; }
    void setEditor(const QString& text);
    double lastMs() const { return lastMs_; }

    // Connects, then loads the tree; `done` follows the tree load, or the
    // failed connect.
    void open(std::function<void()> done = {});
    void refreshTree(std::function<void()> done = {});
    // Runs the trimmed text. Gives false, and calls nothing, when the text is
    // blank or a run is under way; otherwise `done` gets whether it succeeded.
    bool run(const QString& text, std::function<void(bool)> done = {});
    // Cancels what the driver is doing and queues its close; returns at once.
    void close();

Q_SIGNALS:
    void connectedChanged();
    void connectingChanged();
    void errorChanged();
    void treeChanged();
    void treeFilterChanged();
    void loadingTreeChanged();
    void resultsChanged();
    void runningChanged();
    void runErrorChanged();
    void editorChanged();
    void lastMsChanged();
    // The keyring could not give the password; the connect went on without one.
    void keyringFailed(const QString& error);

private:
    template <typename T>
    void set(T& field, T value, void (DBSession::*changed)());

    QUuid id_ = QUuid::createUuid();
    DBConnection connection_;
    std::unique_ptr<DBDriverThread> thread_;
    bool connected_ = false;
    bool connecting_ = false;
    QString error_;
    std::vector<DBTreeNode> tree_;
    QString treeFilter_;
    bool loadingTree_ = false;
    std::vector<DBResultSet> results_;
    bool running_ = false;
    QString runError_;
    QString editor_;
    double lastMs_ = 0;
};

} // namespace mirelto
