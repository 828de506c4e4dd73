#pragma once

#include "platform/HTTPEngine.h"

namespace mirelto {

// Sets a request field, replacing one of the same name in any letter case.
inline void setHeaderField(HTTPHeaders& headers, const QString& name, const QString& value)
{
    for (auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            n = name;
            v = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

} // namespace mirelto
