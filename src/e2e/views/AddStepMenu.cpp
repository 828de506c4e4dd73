/*
 * Builds a button whose menu lists the step kinds in three titled sections and passes the chosen
 * kind to a callback. The entries are made once, in the constructor, by counting through the enum.
 */
#include "e2e/views/AddStepMenu.h"

#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QMenu>

namespace mirelto {

AddStepMenu::AddStepMenu(std::function<void(TestStep::Kind)> add, QWidget* parent) : QToolButton(parent)
{
    setText(L10n::tr("Add step", "Добавить шаг"));
    setIcon(Symbols::icon(Symbols::name("plus"), Theme::accent()));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFixedHeight(30);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, Theme::text());
    setPalette(p);
    setContentsMargins(12, 0, 12, 0);
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    const QString sections[] = {L10n::tr("Setup", "Подготовка"), L10n::tr("Actions", "Действия"),
                                L10n::tr("Expectations", "Проверки")};
    // Each section runs from its start up to the next one: kinds 0 to 1, 2 to 6, and 7 to the end.
    // Inserting or moving a kind means adjusting actionsFrom and expectationsFrom.
    const int starts[] = {0, actionsFrom, expectationsFrom, int(RawValues<TestStep::Kind>::names.size())};
    for (int s = 0; s < 3; ++s) {
        menu->addSection(sections[s]);
        for (int k = starts[s]; k < starts[s + 1]; ++k) {
            const auto kind = TestStep::Kind(k);
            QAction* a = menu->addAction(Symbols::icon(TestStep::icon(kind), Theme::accent()), TestStep::title(kind),
                                         this, [add, kind] { add(kind); });
            a->setToolTip(TestStep::guideText(kind));
        }
    }
    setMenu(menu);
}

} // namespace mirelto
