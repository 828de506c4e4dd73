#pragma once

#include "api/ApiRecords.h"
#include "api/ApiVariables.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

class ApiClient;
struct ApiRequest;

// The rules of the request editor that need no widget: what a new URL text
// does, the variable preview under the URL, the tab titles and the text the
// cURL button copies.
namespace ApiEditorLogic {

// Whether a new text of the URL field is a command to import: trimmed, it
// begins with "curl " (case-sensitive).
bool looksLikeCurl(const QString& text);

// A new text of the URL field for the request `id`: a cURL command is read
// into that request (which keeps its id, name, checks and captures); any
// other text, or a command that does not read, becomes the URL as typed.
// True when a command was imported.
bool enterURL(ApiClient& client, const QString& id, const QString& text);

struct Preview {
    enum class Form { none, resolved, warning };
    Form form = Form::none;
    // The URL with its variables substituted (resolved form).
    QString resolved;
    // Names without a value in order, repeats kept (warning form).
    QStringList missing;
};
// The line under the URL: none without a "{{name}}"; the names that have
// no value, except the generated "$" names; else the substituted URL.
Preview preview(const QString& url, const ApiVariables& vars);
// "No value for: {{a}}, {{b}}".
QString missingText(const QStringList& names);

// " 3" for three enabled pairs that are not blank; empty for none.
QString count(const std::vector<ApiPair>& pairs);
// Params, Headers, Body, Auth and Checks with their counts and marks.
QStringList tabTitles(const ApiRequest& request);

// The command the cURL button copies, with the request's variables
// substituted; none when the request is gone.
std::optional<QString> curlText(const ApiClient& client, const QString& id);

// How long the button reads "Copied" after a copy.
constexpr int copiedMs = 1400;

// The methods of the method menu, in order.
QStringList methods();

} // namespace ApiEditorLogic
} // namespace mirelto
