/*
 * Carries out the request menu's commands and prepares the texts shown of one captured request.
 * Repeating, sending and adding a breakpoint go through AppStore, while the API client gets the
 * whole entry. An edited repeat takes two steps: composeDraft() turns the header map into editable
 * lines, and send() parses them back.
 */
#include "network/RequestActions.h"

#include "api/ApiClient.h"
#include "localisation/L10n.h"
#include "platform/HeaderText.h"
#include "store/AppStore.h"
#include "ui/LargeText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"

#include <algorithm>

namespace mirelto::RequestActions {

namespace {

const QString dash = QStringLiteral("\u2014");

} // namespace

void repeat(AppStore& store, const NetEntry& entry)
{
    store.repeatRequest(entry.device, entry.method, entry.url, entry.requestHeaders, entry.requestBody);
}

ComposeDraft composeDraft(const NetEntry& entry)
{
    ComposeDraft d;
    d.id = QUuid::createUuid();
    d.device = entry.device;
    d.method = entry.method;
    d.url = entry.url;
    d.headers = HeaderText::format(entry.requestHeaders);
    // A body too large to edit is shown read-only and sent as captured:
    // re-indenting megabytes would only stall the window.
    d.body = entry.requestBody.size() <= LargeText::maxEditableChars ? Pretty::json(entry.requestBody) : entry.requestBody;
    return d;
}

void send(AppStore& store, const ComposeDraft& draft)
{
    store.repeatRequest(draft.device, draft.method.toUpper(), draft.url, HeaderText::parse(draft.headers), draft.body);
}

void openInApiClient(AppStore& store, const NetEntry& entry)
{
    // With no API client in the store the command does nothing.
    if (ApiClient* api = store.api())
        api->open(entry);
}

void addBreakpoint(AppStore& store, const NetEntry& entry)
{
    store.addRule(AppStore::breakpointRule(entry));
}

QString responseText(const NetEntry& entry)
{
    return Pretty::json(entry.responseBody);
}

QString header(const HeaderMap& headers, QStringView lowerName)
{
    for (const auto& [name, value] : headers) {
        // The length test spares most names the lower-casing. `lowerName` must itself be lower
        // case, or nothing matches.
        if (name.size() == lowerName.size() && name.toLower() == lowerName)
            return value;
    }
    return {};
}

QString measurement(const NetEntry& entry)
{
    QStringList parts;
    if (const QString d = entry.durationText(); !d.isEmpty())
        parts << d;
    if (entry.size)
        parts << Pretty::bytes(*entry.size);
    return parts.join(QStringLiteral(" · "));
}

QColor statusColor(const NetEntry& entry)
{
    std::optional<int> code;
    if (entry.status)
        code = int(std::clamp<qint64>(*entry.status, -1, 100000));
    // A status of 0 is passed on as an error even when the entry has none.
    return Theme::status(code, entry.error.has_value() || (entry.status && *entry.status == 0));
}

Tiles tiles(const NetEntry& entry)
{
    Tiles t;
    const QString d = entry.durationText();
    t.total = d.isEmpty() ? dash : d;
    t.size = entry.size ? Pretty::bytes(*entry.size) : dash;
    const QString encoding = header(entry.responseHeaders, u"content-encoding");
    // A missing encoding means "none" only once the request is done; until then the header may
    // still come, so the tile shows the dash.
    t.encoding = !encoding.isEmpty() ? encoding : entry.done ? L10n::tr("none", "нет") : dash;
    const QString type = entry.typeLabel();
    t.type = type.isEmpty() ? dash : type;
    return t;
}

} // namespace mirelto::RequestActions
