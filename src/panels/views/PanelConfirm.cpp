/*
 * Asks for confirmation in a modal warning box, or through the answer function set for tests,
 * which then replaces the box.
 */
#include "panels/views/PanelConfirm.h"

#include "localisation/L10n.h"

#include <QMessageBox>
#include <QPushButton>

namespace mirelto::PanelConfirm {

namespace {

Answer& testAnswer()
{
    static Answer answer;
    return answer;
}

} // namespace

bool ask(QWidget* parent, const QString& question, const QString& action)
{
    if (testAnswer())
        return testAnswer()(question, action);
    QMessageBox box(QMessageBox::Warning, QString(), question, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(action, QMessageBox::DestructiveRole);
    QPushButton* no = box.addButton(L10n::tr("Cancel", "Отмена"), QMessageBox::RejectRole);
    // Enter picks Cancel, and dismissing the box also counts as no, since true needs a click on
    // the action button.
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void answerForTesting(Answer answer)
{
    testAnswer() = std::move(answer);
}

} // namespace mirelto::PanelConfirm
