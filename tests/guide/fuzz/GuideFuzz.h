/*
 * Declares the function that hands out a read-only list of fuzz targets.
 */
#pragma once

#include "../../support/FuzzTarget.h"

namespace mirelto::fuzz {

const QList<Target>& guideTargets();

} // namespace mirelto::fuzz
