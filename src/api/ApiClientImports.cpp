// The store's operations that bring requests in from other formats.

#include "api/ApiClient.h"

#include "api/ApiCurl.h"

namespace mirelto {

bool ApiClient::importCurl(const QString& text, const std::optional<QString>& into)
{
    // Parsing comes first, so text that is no usable curl command changes no stored request.
    std::optional<ApiRequest> parsed = ApiCurl::parse(text);
    if (!parsed)
        return false;
    // Without a target, or when its id finds no request, the result opens as a draft.
    if (std::optional<ApiRequest> existing = into ? request(*into) : std::nullopt) {
        // The stored request keeps its id, checks and captures.
        ApiRequest r = std::move(*existing);
        r.method = parsed->method;
        r.url = parsed->url;
        r.params = std::move(parsed->params);
        r.headers = std::move(parsed->headers);
        r.bodyKind = parsed->bodyKind;
        r.body = std::move(parsed->body);
        r.form = std::move(parsed->form);
        r.auth = std::move(parsed->auth);
        update(r);
        return true;
    }
    openDraft(*parsed);
    return true;
}

} // namespace mirelto
