#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirelto {

class AppStore;

// The "Open session…" and "Save session…" commands with their file dialogs.
namespace SessionFilePanel {

// Asks for a file; empty when cancelled. `proposed` is the name a save
// suggests (empty for opening).
using Chooser = std::function<QString(QWidget* parent, const QString& proposed)>;

// Asks for a session or JSON file and opens it into the store, replaying it
// in slices behind a progress dialog whose Cancel closes the session.
// Failures land in the store's session error.
void open(QWidget* parent, AppStore& store);
void open(QWidget* parent, AppStore& store, const Chooser& choose);

// Opens a session file the desktop handed over (a path or file URL ending
// in ".mirelto"); false when the argument names no such file.
bool openHanded(QWidget* parent, AppStore& store, const QString& argument);

// Takes the session of the devices in view, then asks where to save it.
// A failed write lands in the store's session error and is shown.
void save(QWidget* parent, AppStore& store);
void save(QWidget* parent, AppStore& store, const Chooser& choose);

} // namespace SessionFilePanel
} // namespace mirelto
