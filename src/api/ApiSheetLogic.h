#pragma once

#include "api/ApiCollection.h"
#include "api/ApiSidebarMenus.h"
#include "api/ApiRun.h"
#include "api/TestData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace mirelto {

class ApiClient;

// The rules of the API client's sheets and of its test-data menu that need
// no widget.
namespace ApiSheetLogic {

// Environments sheet. A list entry is keyed by an environment's id, or by
// "collection:" and a collection's id.
QString collectionKey(const QString& collectionId);
// The collection id of a collection key; none for an environment's key.
std::optional<QString> collectionOf(const QString& key);
// Where the sheet opens: the active environment, else the first one.
std::optional<QString> initialSelection(const ApiClient& client);
// "New environment" with a baseUrl of a local development server.
ApiEnvironment newEnvironment();
// The base address a new environment starts with.
QString localBaseURL();
// Removes the environment; clears the active one and `selection` when
// they named it.
void deleteEnvironment(ApiClient& client, const QString& id, std::optional<QString>& selection);
// A list title: the name, or "Untitled".
QString listTitle(const QString& name);
// The environment's name; empty when it is gone.
QString environmentName(const ApiClient& client, const QString& id);
void renameEnvironment(ApiClient& client, const QString& id, const QString& name);
std::vector<ApiPair> environmentVariables(const ApiClient& client, const QString& id);
void setEnvironmentVariables(ApiClient& client, const QString& id, const std::vector<ApiPair>& variables);
std::vector<ApiPair> collectionVariables(const ApiClient& client, const QString& id);
void setCollectionVariables(ApiClient& client, const QString& id, const std::vector<ApiPair>& variables);
// An environment row's menu: Make active, Export to Postman…, Share
// securely… (which calls `close` first), Delete (which calls `deleted`).
// Each action finds the environment by id when it runs.
std::vector<ApiMenuItem> environmentMenu(ApiClient& client, ApiShareAction share, const QString& id,
                                         std::function<void()> close, std::function<void()> deleted);

// Run sheet rows.
// The code tag shows only for a response code.
bool showsCode(const ApiRun::Item& item);
// Durations show only for items that ran to a result.
bool showsDuration(const ApiRun::Item& item);
// "245 ms".
QString durationText(double ms);
// "✗ title · got actual" for each failed check, in order.
QStringList failedCheckLines(const ApiRun::Item& item);
// "Run: name".
QString runTitle(const ApiRun& run);

// Test-data menu.
// "Full name  {{$randomFullName}}", the description in `lang`.
QString variableTitle(const TestData::Generator& generator, const QString& lang);
QString placeholder(const TestData::Generator& generator);
// "Copied {{name}}. Paste it into the URL, a header or the body."
QString variableNotice(const QString& name);
// "Copied: text".
QString copyNotice(const QString& text);
struct ValueButton {
    QString title;
    QString icon;
    std::function<QString()> make;
};
// The six buttons of "Copy a value now", in order.
std::vector<ValueButton> valueButtons();

} // namespace ApiSheetLogic
} // namespace mirelto
