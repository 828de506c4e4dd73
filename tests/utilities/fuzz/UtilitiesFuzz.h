/*
 * Declares the list of fuzz targets that the tests run.
 */
#pragma once

#include "../../support/FuzzTarget.h"

namespace mirelto::fuzz {

const QList<Target>& targets();

} // namespace mirelto::fuzz
