#include "backend/Backend.h"

#include "db/DBWorkspace.h"
#include "graphql/GraphQLClient.h"
#include "realtime/RealtimeClient.h"

#include <QCoreApplication>
#include <QThread>

namespace mirelto {

namespace {
Backend* instance = nullptr;
}

Backend::Backend(QObject* parent) : QObject(parent)
{
    // Built in this order; each reads its files.
    graphql_ = new GraphQLClient(nullptr, nullptr, this);
    realtime_ = new RealtimeClient(nullptr, nullptr, this);
    databases_ = new DBWorkspace({}, this);
}

Backend& Backend::shared()
{
    // The models are observable objects of the UI thread.
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static Backend* made = instance = new Backend(QCoreApplication::instance());
    return *made;
}

bool Backend::exists() { return instance != nullptr; }

} // namespace mirelto
