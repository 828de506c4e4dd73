/*
 * Vets a parsed session file as a whole and then picks out the parts of one saved element, by key
 * lookups that leave the message itself in place.
 */
#include "store/SessionFormat.h"

#include "localisation/L10n.h"

namespace mirelto::SessionFormat {

std::optional<QString> refusal(const JSONParseResult& parsed)
{
    if (!parsed || !parsed.value->isObject())
        return L10n::tr("The file is not valid JSON", "Файл не JSON");
    // Both lookups need an object, so the check above has to come first.
    const JSONValue* format = parsed.value->find(u"format");
    const JSONValue* messages = parsed.value->find(u"messages");
    if (!format || !format->isString() || format->toString() != u"mirelto-session" || !messages
        || !messages->isArray())
        return L10n::tr("This is not a MirelTo session file", "Это не файл сессии MirelTo");
    return std::nullopt;
}

std::optional<Saved> saved(const JSONValue& element)
{
    if (!element.isObject())
        return std::nullopt;
    const JSONValue* m = element.find(u"m");
    if (!m || !m->isObject())
        return std::nullopt;
    Saved s;
    s.message = m;
    if (const JSONValue* c = element.find(u"c"))
        s.connection = c->isString() ? c->toString() : c->preview();
    // A "ts" key is enough to drop "at": its presence is tested here, not its value.
    if (const JSONValue* at = element.find(u"at"); at && !m->find(u"ts"))
        s.receipt = at;
    return s;
}

} // namespace mirelto::SessionFormat
