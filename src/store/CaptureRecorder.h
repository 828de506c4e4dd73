#pragma once

#include "rules/NetRule.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace mirelto {

class LinkMessage;

// Whoever records what happens on the link while a test is written: the
// store tells it of every live message it takes in and of the commands, deep
// links and rule changes the user makes. Implemented above the store (the
// test centre); the store only holds it.
class CaptureRecorder {
public:
    virtual ~CaptureRecorder() = default;

    // Every message of a registered app except "hello", live only.
    virtual void receive(const QUuid& device, const QString& kind, const LinkMessage& message) = 0;
    // A command the user ran, after it was handed to the link.
    virtual void noteCommand(const QString& name, const QString& arg) = 0;
    // A deep link the user opened, after it was handed to the link.
    virtual void noteDeepLink(const QString& url) = 0;
    // The rule list changed from `before` to `after`.
    virtual void noteRules(const std::vector<NetRule>& before, const std::vector<NetRule>& after) = 0;
};

} // namespace mirelto
