/*
 * Turns the state of an API request into what its editor shows, and typed URL text into changes of
 * that request. The functions keep no state between calls: requests are looked up in the ApiClient
 * by id, and enterURL is the one that changes them. The preview and the tab titles are computed
 * afresh from the values passed in.
 */
#include "api/ApiEditorLogic.h"

#include "api/ApiClient.h"
#include "api/ApiCurl.h"
#include "api/ApiRequest.h"
#include "localisation/L10n.h"

namespace mirelto::ApiEditorLogic {

bool looksLikeCurl(const QString& text) { return text.trimmed().startsWith(QLatin1String("curl ")); }

// True only when a command was imported; storing a plain URL and finding no request both give
// false.
bool enterURL(ApiClient& client, const QString& id, const QString& text)
{
    // A command that fails to import falls through and is stored as the URL, untrimmed.
    if (looksLikeCurl(text) && client.importCurl(text.trimmed(), id))
        return true;
    std::optional<ApiRequest> request = client.request(id);
    if (!request)
        return false;
    request->setURL(text);
    client.update(*request);
    return false;
}

Preview preview(const QString& url, const ApiVariables& vars)
{
    Preview out;
    if (!url.contains(QLatin1String("{{")))
        return out;
    const QStringList names = ApiVariables::references(url);
    if (names.isEmpty())
        return out;
    // Names starting with "$" never count as missing: with no values set, "{{host}}/{{$id}}"
    // reports just "host".
    for (const QString& name : names)
        if (!name.startsWith(QLatin1Char('$')) && !vars.values.contains(name))
            out.missing.append(name);
    if (out.missing.isEmpty()) {
        out.form = Preview::Form::resolved;
        out.resolved = vars.resolve(url);
    } else {
        out.form = Preview::Form::warning;
    }
    return out;
}

QString missingText(const QStringList& names)
{
    QStringList written;
    written.reserve(names.size());
    for (const QString& name : names)
        written.append(QLatin1String("{{") + name + QLatin1String("}}"));
    return L10n::tr("No value for: ", "Нет значения для: ") + written.join(QLatin1String(", "));
}

// The leading space lets the result be appended to a title; zero gives an empty string, so
// "Params" stays bare.
QString count(const std::vector<ApiPair>& pairs)
{
    qsizetype n = 0;
    for (const ApiPair& p : pairs)
        if (p.enabled && !p.isBlank())
            ++n;
    return n == 0 ? QString() : QLatin1Char(' ') + QString::number(n);
}

QStringList tabTitles(const ApiRequest& request)
{
    static const QString mark = QStringLiteral(" \u2022");
    // Checks and captures share one tab: 2 and 1 give " 3", with no filter on enabled ones.
    const size_t checks = request.checks.size() + request.captures.size();
    return {
        L10n::tr("Params", "Параметры") + count(request.params),
        L10n::tr("Headers", "Заголовки") + count(request.headers),
        L10n::tr("Body", "Тело") + (request.bodyKind != ApiBodyKind::none ? mark : QString()),
        L10n::tr("Auth", "Авторизация") + (request.auth.kind != ApiAuthKind::none ? mark : QString()),
        L10n::tr("Checks", "Проверки") + (checks > 0 ? QLatin1Char(' ') + QString::number(checks) : QString()),
    };
}

std::optional<QString> curlText(const ApiClient& client, const QString& id)
{
    const std::optional<ApiRequest> request = client.request(id);
    if (!request)
        return std::nullopt;
    return ApiCurl::exportCommand(*request, client.variables(id));
}

QStringList methods()
{
    return {QStringLiteral("GET"),    QStringLiteral("POST"), QStringLiteral("PUT"),    QStringLiteral("PATCH"),
            QStringLiteral("DELETE"), QStringLiteral("HEAD"), QStringLiteral("OPTIONS")};
}

} // namespace mirelto::ApiEditorLogic
