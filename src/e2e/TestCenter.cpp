#include "e2e/TestCenter.h"

#include "store/AppStore.h"

namespace mirelto {

TestCenter::TestCenter(QObject* parent) : QObject(parent) {}

void TestCenter::receive(const QUuid& device, const QString& kind, const JSONValue&)
{
    Q_EMIT received(device, kind);
}

void TestCenter::noteCommand(const QString& name, const QString& arg)
{
    Q_EMIT commandNoted(name, arg);
}

void TestCenter::noteRules(const std::vector<NetRule>&, const std::vector<NetRule>&) {}

} // namespace mirelto
