/*
 * Fills an icon button's menu with test data to copy: variable placeholders first, then values.
 * Entries are built once, in the constructor, and hold just an index; the copy methods look the
 * index up again in the same table, put the text on the clipboard and set a notice on the client.
 */
#include "api/views/ApiTestDataMenu.h"

#include "api/ApiClient.h"
#include "api/ApiSheetLogic.h"
#include "localisation/L10n.h"
#include "ui/PanelClipboard.h"
#include "ui/views/ApplicationTheme.h"

#include <QMenu>

namespace mirelto {

ApiTestDataMenu::ApiTestDataMenu(ApiClient& client, QWidget* parent)
    : GlassIconMenu(QStringLiteral("wand.and.stars"), 30, 10, std::nullopt, new QMenu, parent), client_(client)
{
    // The menu was created without a parent. Passing its window flags keeps it a popup; setParent
    // with the parent alone would turn it into an embedded child.
    menu()->setParent(this, menu()->windowFlags());
    setToolTip(L10n::tr("Test data: emails, passwords, names, phones", "Тестовые данные: почта, пароли, имена, телефоны"));
    setAccessibleName(toolTip());
    QMenu* m = menu();
    m->addSection(L10n::tr("Copy a variable, it changes on every send", "Копировать переменную, она меняется при каждой отправке"));
    const auto& table = TestData::generators();
    const QString lang = L10n::lang();
    for (int i = 0; i < int(table.size()); ++i) {
        QString title = ApiSheetLogic::variableTitle(table[size_t(i)], lang);
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        m->addAction(title, this, [this, i] { copyVariable(i); });
    }
    m->addSection(L10n::tr("Copy a value now", "Копировать значение сейчас"));
    const std::vector<ApiSheetLogic::ValueButton> buttons = ApiSheetLogic::valueButtons();
    for (int i = 0; i < int(buttons.size()); ++i)
        m->addAction(ApplicationTheme::menuIcon(buttons[size_t(i)].icon), buttons[size_t(i)].title, this,
                     [this, i] { copyValue(i); });
}

void ApiTestDataMenu::copy(const QString& text)
{
    PanelClipboard::copy(text);
    client_.setNotice(ApiSheetLogic::copyNotice(text));
}

void ApiTestDataMenu::copyVariable(int index)
{
    const auto& table = TestData::generators();
    // Guards callers other than the menu, whose own indexes come from this table.
    if (index < 0 || index >= int(table.size()))
        return;
    PanelClipboard::copy(ApiSheetLogic::placeholder(table[size_t(index)]));
    client_.setNotice(ApiSheetLogic::variableNotice(table[size_t(index)].name));
}

void ApiTestDataMenu::copyValue(int index)
{
    const std::vector<ApiSheetLogic::ValueButton> buttons = ApiSheetLogic::valueButtons();
    if (index < 0 || index >= int(buttons.size()))
        return;
    // make() runs on the click, so the value is produced then and not when the menu was built.
    copy(buttons[size_t(index)].make());
}

} // namespace mirelto
