#pragma once

#include "network/NetRule.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace mirelto {

// An item to be shared end-to-end encrypted. Only network rules can be
// shared so far: their list, in order, as the rule objects of the stored form.
struct ShareItem {
    static inline const QString rulesKind = QStringLiteral("rules");

    QString kind = rulesKind;
    std::vector<NetRule> rules;

    static ShareItem ofRules(std::vector<NetRule> rules) { return ShareItem{rulesKind, std::move(rules)}; }
    bool operator==(const ShareItem&) const = default;
};

// An item waiting for the share compose sheet, with an identity of its own so
// that each request opens a sheet of its own.
struct ShareDraft {
    QUuid id = QUuid::createUuid();
    ShareItem item;

    bool operator==(const ShareDraft&) const = default;
};

} // namespace mirelto
