#pragma once

#include <QObject>
#include <QPointer>

namespace mirelto {

class AppStore;

// The MCP service through which AI agents read the capture store and drive
// the apps; one instance for the process.
class McpService : public QObject {
    Q_OBJECT
public:
    static McpService& shared();

    // Keeps a weak reference to the store that the agent tools read.
    void attach(AppStore* store);
    AppStore* store() const;

private:
    McpService() = default;

    QPointer<AppStore> store_;
};

} // namespace mirelto
