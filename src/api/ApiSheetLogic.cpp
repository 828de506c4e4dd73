/*
 * Supplies the environments sheet, the run sheet and the test-data menu with their data, texts and
 * actions. Environments and collections are looked up by id in the client's lists, and an id that
 * is gone gives an empty result or leaves the lists' contents as they were. An edit copies the
 * whole list, changes the copy and hands it back through the client's setter, so the client's own
 * list is not altered in place. Menu actions repeat the lookup when they run, because the list may
 * have changed since the menu was built.
 */
#include "api/ApiSheetLogic.h"

#include "api/ApiClient.h"
#include "localisation/L10n.h"

#include <QPointer>
#include <QUuid>

namespace mirelto::ApiSheetLogic {

namespace {

// Both building and parsing a key use this constant. Environment keys are bare ids, so an
// environment id must not begin with it.
const QLatin1String collectionPrefix("collection:");

} // namespace

QString collectionKey(const QString& collectionId) { return collectionPrefix + collectionId; }

std::optional<QString> collectionOf(const QString& key)
{
    if (!key.startsWith(collectionPrefix))
        return std::nullopt;
    // "collection:42" gives "42"; the bare prefix gives an empty id, which is not the same as no
    // collection.
    return key.mid(collectionPrefix.size());
}

std::optional<QString> initialSelection(const ApiClient& client)
{
    if (client.activeEnvironment())
        return client.activeEnvironment();
    if (!client.environments().empty())
        return client.environments().front().id;
    return std::nullopt;
}

QString localBaseURL() { return QStringLiteral("http://localhost:3000"); }

ApiEnvironment newEnvironment()
{
    // Nothing is stored here: the caller has to add the result to the client's environments.
    ApiEnvironment e = ApiEnvironment::make(L10n::tr("New environment", "Новое окружение"));
    e.variables = {ApiPair::make(QStringLiteral("baseUrl"), localBaseURL(), true, false)};
    return e;
}

void deleteEnvironment(ApiClient& client, const QString& id, std::optional<QString>& selection)
{
    std::vector<ApiEnvironment> all = client.environments();
    std::erase_if(all, [&](const ApiEnvironment& e) { return e.id == id; });
    client.setEnvironments(std::move(all));
    // The active id is held apart from the list, so it could go on naming the environment just
    // removed.
    if (client.activeEnvironment() == id)
        client.setActiveEnvironment(std::nullopt);
    // An empty selection, or one that names another entry, is left as it is.
    if (selection == id)
        selection.reset();
}

QString listTitle(const QString& name) { return name.isEmpty() ? L10n::tr("Untitled", "Без названия") : name; }

QString environmentName(const ApiClient& client, const QString& id)
{
    for (const ApiEnvironment& e : client.environments())
        if (e.id == id)
            return e.name;
    return {};
}

void renameEnvironment(ApiClient& client, const QString& id, const QString& name)
{
    std::vector<ApiEnvironment> all = client.environments();
    for (ApiEnvironment& e : all) {
        if (e.id == id) {
            // An unchanged name leaves before the setter, so ending an edit without a change
            // replaces nothing in the client.
            if (e.name == name)
                return;
            e.name = name;
            // The move empties the vector this loop walks and that `e` refers into, so the return
            // must follow at once.
            client.setEnvironments(std::move(all));
            return;
        }
    }
}

// Returns a copy: changes to it reach the client only through setEnvironmentVariables(). An
// unknown id and an environment without variables both give an empty list.
std::vector<ApiPair> environmentVariables(const ApiClient& client, const QString& id)
{
    for (const ApiEnvironment& e : client.environments())
        if (e.id == id)
            return e.variables;
    return {};
}

void setEnvironmentVariables(ApiClient& client, const QString& id, const std::vector<ApiPair>& variables)
{
    std::vector<ApiEnvironment> all = client.environments();
    for (ApiEnvironment& e : all) {
        if (e.id == id) {
            // The lists are compared in order, so moving a variable to another place counts as a
            // change and is stored.
            if (e.variables == variables)
                return;
            e.variables = variables;
            client.setEnvironments(std::move(all));
            return;
        }
    }
}

std::vector<ApiPair> collectionVariables(const ApiClient& client, const QString& id)
{
    for (const ApiCollection& c : client.collections())
        if (c.id == id)
            return c.variables;
    return {};
}

// Works as setEnvironmentVariables() does, on the collections: the collection's other fields, its
// requests included, go back as they were copied, and equal variables cause no write.
void setCollectionVariables(ApiClient& client, const QString& id, const std::vector<ApiPair>& variables)
{
    std::vector<ApiCollection> all = client.collections();
    for (ApiCollection& c : all) {
        if (c.id == id) {
            if (c.variables == variables)
                return;
            c.variables = variables;
            client.setCollections(std::move(all));
            return;
        }
    }
}

std::vector<ApiMenuItem> environmentMenu(ApiClient& client, ApiShareAction share, const QString& id,
                                         std::function<void()> close, std::function<void()> deleted)
{
    // Becomes null when the client is destroyed, so a menu that outlives the client does nothing
    // instead of using a dangling pointer.
    QPointer<ApiClient> c(&client);
    // The result points into the client's list and holds only until that list changes, so each
    // action calls this afresh and uses the result at once.
    auto found = [c, id]() -> const ApiEnvironment* {
        if (!c)
            return nullptr;
        for (const ApiEnvironment& e : c->environments())
            if (e.id == id)
                return &e;
        return nullptr;
    };
    auto item = [](QString title, const char* icon, std::function<void()> action) {
        ApiMenuItem i;
        i.title = std::move(title);
        i.icon = QString::fromLatin1(icon);
        i.action = std::move(action);
        return i;
    };
    std::vector<ApiMenuItem> menu;
    menu.push_back(item(L10n::tr("Make active", "Сделать активным"), "checkmark.circle", [c, id, found] {
        // found() is also null when the client is gone, so the call through `c` needs no test of
        // its own.
        if (found())
            c->setActiveEnvironment(id);
    }));
    menu.push_back(item(L10n::tr("Export to Postman…", "Экспорт в Postman…"), "square.and.arrow.up", [c, id, found] {
        if (found())
            c->exportEnvironment(id);
    }));
    menu.push_back(item(L10n::tr("Share securely…", "Поделиться защищённо…"), "lock.shield", [share, found, close] {
        const ApiEnvironment* e = found();
        if (!e || !share)
            return;
        // Copied before close() runs, since that callback may change the list `e` points into.
        const ApiEnvironment shared = *e;
        if (close)
            close();
        share(shared);
    }));
    menu.push_back(ApiMenuItem::divider());
    ApiMenuItem del = item(L10n::tr("Delete", "Удалить"), "trash", [c, id, found, deleted] {
        if (!found())
            return;
        // The menu knows no selection, so it passes an empty one; the sheet can bring its own up
        // to date in the `deleted` callback.
        std::optional<QString> none;
        deleteEnvironment(*c, id, none);
        if (deleted)
            deleted();
    });
    del.destructive = true;
    menu.push_back(std::move(del));
    return menu;
}

bool showsCode(const ApiRun::Item& item) { return item.code >= 1; }

bool showsDuration(const ApiRun::Item& item)
{
    return item.status == StepStatus::passed || item.status == StepStatus::failed;
}

QString durationText(double ms) { return QString::number(qint64(ms)) + QStringLiteral(" ms"); }

QStringList failedCheckLines(const ApiRun::Item& item)
{
    // A failed check titled "Status is 200" with the actual value "404" gives "✗ Status is 200 ·
    // got 404"; with no failed checks the list is empty.
    QStringList lines;
    for (const ApiCheckResult& c : item.checks)
        if (!c.ok)
            lines.append(QStringLiteral("\u2717 ") + c.title + QStringLiteral(" · ") + L10n::tr("got ", "получено ")
                         + c.actual);
    return lines;
}

QString runTitle(const ApiRun& run) { return L10n::tr("Run: ", "Прогон: ") + run.name; }

QString variableTitle(const TestData::Generator& generator, const QString& lang)
{
    // Any language other than exactly "ru" gets the English description.
    return (lang == u"ru" ? generator.ru : generator.en) + QStringLiteral("  ") + placeholder(generator);
}

QString placeholder(const TestData::Generator& generator)
{
    // Only the braces are added, so the generator's name must already carry its "$".
    return QStringLiteral("{{") + generator.name + QStringLiteral("}}");
}

QString variableNotice(const QString& name)
{
    // Only the inner {1} is filled, and the two outer pairs of braces stay: "$uuid" is shown as
    // "{{$uuid}}". The name is therefore passed without braces.
    return L10n::fill(L10n::tr("Copied {{{1}}}. Paste it into the URL, a header or the body.",
                               "Скопировано {{{1}}}. Вставьте в URL, заголовок или тело."),
                      {name});
}

QString copyNotice(const QString& text) { return L10n::tr("Copied: ", "Скопировано: ") + text; }

std::vector<ValueButton> valueButtons()
{
    // Each `make` calls its generator when it is invoked, so a second press asks for a new value.
    // The titles are fixed when the list is built, so a change of language needs a new list.
    return {
        {L10n::tr("Email", "Email"), QStringLiteral("envelope"), [] { return TestData::email(); }},
        {L10n::tr("Strong password", "Надёжный пароль"), QStringLiteral("key"),
         [] { return TestData::password(16, true); }},
        {L10n::tr("Password without symbols", "Пароль без символов"), QStringLiteral("key.horizontal"),
         [] { return TestData::password(16, false); }},
        {L10n::tr("Full name", "Полное имя"), QStringLiteral("person"),
         [] { return TestData::value(QStringLiteral("$randomFullName")).value_or(QString()); }},
        {L10n::tr("Phone", "Телефон"), QStringLiteral("phone"), [] { return TestData::phone(); }},
        {QStringLiteral("UUID"), QStringLiteral("number"), [] { return TestData::uuid().toLower(); }},
    };
}

} // namespace mirelto::ApiSheetLogic
