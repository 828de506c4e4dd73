#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace mirelto {

// What a tool's output box shows: one text, possibly an error message.
struct UtilityResult {
    QString text;
    bool error = false;
    bool operator==(const UtilityResult&) const = default;
};

// Labelled values shown together, in order; labels may repeat.
using KeyValueList = QList<std::pair<QString, QString>>;

} // namespace mirelto
