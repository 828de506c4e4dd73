#pragma once

#include <QObject>

namespace mirelto {

class DBWorkspace;
class GraphQLClient;
class RealtimeClient;

// The one owner of the backend section's long-lived models. Pages are built
// anew each time they are shown; the models are not, so a running request
// or an open connection survives a change of page.
class Backend : public QObject {
    Q_OBJECT
public:
    // Made on first use, on the UI thread, and kept until the process ends.
    static Backend& shared();
    // Whether anything has asked for it yet.
    static bool exists();

    GraphQLClient& graphql() const { return *graphql_; }
    RealtimeClient& realtime() const { return *realtime_; }
    DBWorkspace& databases() const { return *databases_; }

private:
    explicit Backend(QObject* parent);

    GraphQLClient* graphql_;
    RealtimeClient* realtime_;
    DBWorkspace* databases_;
};

} // namespace mirelto
