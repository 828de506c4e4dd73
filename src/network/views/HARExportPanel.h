#pragma once

#include "store/EventRecords.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace mirelto::HARExport {

// Asks where to save (suggested file name `name`); empty when cancelled.
using Chooser = std::function<QString(QWidget* parent, const QString& name)>;
// Shows the outcome: a failure, or a notice about a file that was written.
using Reporter = std::function<void(QWidget* parent, const QString& message, bool failed)>;

// Asks for a file through the save dialog and writes the requests there as
// HAR. A failed write is reported and leaves any existing file as it was; a
// cancelled dialog builds and writes nothing. Returns whether a file was
// written.
bool save(QWidget* parent, const std::vector<NetEntry>& entries);
bool save(QWidget* parent, const std::vector<NetEntry>& entries, const QDateTime& now, const Chooser& choose,
          const Reporter& report);

} // namespace mirelto::HARExport
