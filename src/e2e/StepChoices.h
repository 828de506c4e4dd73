#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace mirelto {

class AppStore;
struct CommandInfo;
struct LayoutNode;
struct NavSnapshot;

// What the step form offers: the fixed choice lists, and the screens,
// commands and testIDs that the focused app reported.
namespace StepChoices {

// "*" first; shown as "Any".
const QStringList& methods();
// The empty level first; shown as "Any".
const QStringList& levels();

// The screen names of the focused app's navigation, in walk order.
QStringList screens(const AppStore& store);
QStringList screens(const NavSnapshot& nav);
// The commands the focused app reported, in its order.
std::vector<CommandInfo> commands(const AppStore& store);
// "title · name".
QString commandTitle(const CommandInfo& command);
// The testIDs of the focused app's latest layout, sorted by code point.
QStringList testIDs(const AppStore& store);
QStringList testIDs(const LayoutNode& root);

// A mock body that is sent as plain text: not empty, not read as JSON, and
// not any other JSON value either.
bool plainBody(const QString& body);

} // namespace StepChoices

} // namespace mirelto
