/*
 * Declares the database fuzz targets, handed out as one list.
 */
#pragma once

#include "../../support/FuzzTarget.h"

namespace mirelto::fuzz {

const QList<Target>& dbTargets();

} // namespace mirelto::fuzz
