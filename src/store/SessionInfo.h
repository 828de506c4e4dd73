#pragma once

#include <QDateTime>
#include <QString>

namespace mirelto {

// The saved session being shown: its file name and when it was saved.
struct SessionInfo {
    QString name;
    QDateTime date;

    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

} // namespace mirelto
