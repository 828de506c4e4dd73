#pragma once

#include <QString>

namespace mirelto::Links {

// The product documentation; the "links.docs" setting overrides the address.
QString docs();

} // namespace mirelto::Links
