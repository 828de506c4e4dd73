#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace mirelto {

// The application's auxiliary windows (About, the features overview, the
// settings window): one window per id, made on its first show and kept for
// the rest of the process; closing one only hides it, and the next show
// brings the same window back with what its views held.
namespace AuxWindows {

using Content = std::function<QWidget*()>;

// Brings the window of `id` forward, making it first with the title, the
// fixed content size and the content when there is none yet (an existing
// window keeps its own).
QWidget* show(const QString& id, const QString& title, QSize size, const Content& content);

// The window of an id, or null before its first show.
QWidget* window(const QString& id);

QWidget* showAbout();
QWidget* showFeatures();

} // namespace AuxWindows

} // namespace mirelto
