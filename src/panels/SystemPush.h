#pragma once

#include <QString>

namespace mirelto::SystemPush {

// The key that matches a simulator's app to a connected app: lower-cased,
// only letters and digits kept ("My App-2" gives "myapp2").
QString normalized(const QString& name);

} // namespace mirelto::SystemPush
