#pragma once

#include <QString>

#include <vector>

namespace mirelto {

// A message for the user: what happened and what it means for them, and the
// system's own error behind it, shown only on request.
struct UserNotice {
    QString text;
    QString detail;

    bool operator==(const UserNotice&) const = default;

    // Adds the notice, or updates the one with the same text, so that a
    // cause reported twice is shown once and two causes both stay.
    static bool add(std::vector<UserNotice>& list, UserNotice notice)
    {
        for (UserNotice& n : list) {
            if (n.text == notice.text) {
                if (n.detail == notice.detail)
                    return false;
                n.detail = std::move(notice.detail);
                return true;
            }
        }
        list.push_back(std::move(notice));
        return true;
    }

    // Each text followed by its detail, one per line, for logs and tests.
    static QString joined(const std::vector<UserNotice>& list)
    {
        QString out;
        for (const UserNotice& n : list) {
            for (const QString& part : {n.text, n.detail}) {
                if (part.isEmpty())
                    continue;
                if (!out.isEmpty())
                    out += QLatin1Char('\n');
                out += part;
            }
        }
        return out;
    }
};

} // namespace mirelto
