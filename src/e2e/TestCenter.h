#pragma once

#include "network/NetRule.h"
#include "store/JSONValue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <vector>

namespace mirelto {

class AppStore;

// The end-to-end test centre: runs and records tests that drive connected
// apps. The capture store owns it and feeds it every message of a registered
// app before the store itself changes.
class TestCenter : public QObject {
    Q_OBJECT
public:
    explicit TestCenter(QObject* parent = nullptr);

    // The capture store, held weakly; set once by the store's start.
    AppStore* store() const { return store_.data(); }
    void setStore(AppStore* store) { store_ = store; }

    // Every message of a registered app except "hello", live only; the
    // caller relies on nothing it does.
    void receive(const QUuid& device, const QString& kind, const JSONValue& message);
    // A command the user ran, after it was handed to the link.
    void noteCommand(const QString& name, const QString& arg);
    // The rule list changed from `before` to `after`.
    void noteRules(const std::vector<NetRule>& before, const std::vector<NetRule>& after);

Q_SIGNALS:
    void received(const QUuid& device, const QString& kind);
    void commandNoted(const QString& name, const QString& arg);

private:
    QPointer<AppStore> store_;
};

} // namespace mirelto
