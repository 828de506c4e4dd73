#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirelto::ExportPanel {

// Asks for a location (suggested file name `name`) and returns the chosen
// path, or empty when the user cancels.
using Chooser = std::function<QString(QWidget* parent, const QString& name)>;
// Tells the user that the file could not be written.
using Reporter = std::function<void(QWidget* parent, const QString& message)>;

// Saves the text through the save dialog. A failed write is reported; a
// cancelled dialog writes nothing. Returns whether a file was written.
bool save(QWidget* parent, const QString& text, const QString& name);
bool save(QWidget* parent, const QString& text, const QString& name, const Chooser& choose, const Reporter& report);

} // namespace mirelto::ExportPanel
