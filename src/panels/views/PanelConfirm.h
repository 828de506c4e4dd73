#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirelto::PanelConfirm {

// Asks before a step that loses data: `question` with `action` as the
// destructive choice and Cancel; true when the user chose the action.
bool ask(QWidget* parent, const QString& question, const QString& action);

// Tests answer in place of the dialog; an empty function restores it.
using Answer = std::function<bool(const QString& question, const QString& action)>;
void answerForTesting(Answer answer);

} // namespace mirelto::PanelConfirm
