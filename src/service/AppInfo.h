#pragma once

#include <QString>

namespace mirelto {

class Defaults;

// Facts about this installation that the product's service is told.
namespace AppInfo {

// A stable identifier of this computer, the same for every run: derived from
// the systemd machine id (which must not leave the machine as it is), else a
// random one kept under "device.machineId". Worked out once per process.
QString machineID();

// The identifier for the given machine-id file and store; machineID() is this
// over the system's files and the standard store.
QString machineID(const QStringList& machineIdFiles, Defaults& defaults);

// The application's version, "0.0.0" when the build has none.
QString appVersion();

// The operating system as the distribution names it ("Debian GNU/Linux 12 (bookworm)").
QString osVersion();

} // namespace AppInfo

} // namespace mirelto
