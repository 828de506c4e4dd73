/*
 * Returns a copy of a shared item with credential-like values emptied, plus a list of what was
 * found. scrub picks the walk for the item's type; the walks test each value by name or shape and
 * call blank, which records a finding in the Scan and says whether the value goes. A finding's id
 * joins place and field name, so passing ids back in keep leaves those values in while still
 * listing them. Values that are wholly a {{variable}} reference are not findings. Large
 * collections are walked on several threads, each with its own Scan.
 */
#include "share/SecretScrubber.h"

#include "account/Account.h"
#include "platform/PlainText.h"
#include "api/ApiValidator.h"
#include "localisation/L10n.h"

#include <QHash>
#include <QThread>

#include <array>
#include <future>

namespace mirelto::SecretScrubber {

namespace {

// Compared whole and in lower case. x-session-id is caught only here: the word list has session_id
// and sessionid but not the hyphenated form.
const QSet<QString>& headerNames()
{
    static const QSet<QString> names = {
        "authorization", "proxy-authorization", "cookie",        "set-cookie",           "x-api-key",
        "api-key",       "apikey",              "x-auth-token",  "x-access-token",       "x-csrf-token",
        "x-xsrf-token",  "x-amz-security-token", "x-goog-api-key", "private-token",       "x-session-id",
    };
    return names;
}

// Matched anywhere inside a lower-case name, so userPassword and max_tokens both count. New words
// have to be in lower case, and the array size has to cover them.
constexpr std::array<const char*, 23> secretWords = {
    "token",    "secret",   "password",   "passwd",     "pwd",    "apikey", "api_key",   "api-key",
    "authorization", "authkey", "auth_key", "sessionid", "session_id", "cookie", "private", "credential",
    "bearer",   "jwt",      "otp",        "signature",  "access_key", "client_secret", "refresh",
};

// Provider key shapes: Stripe-style "sk"/"pk"/"rk", Hugging Face "hf", GitHub
// "ghp", npm, Slack "xox" + b/a/p, AWS "AKIA", Google "AIza", and the
// service's own session tokens; then at least 12 of A-Z, a-z, 0-9, "-", "_".
// Matched by hand: the scrubber asks it of every string of every body.
bool tokenCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// The length of the first matching prefix, or -1. The last character of Account::tokenPrefix is
// cut off here, so it is judged with the rest of the text as a token character.
qsizetype tokenPrefix(QStringView text)
{
    static const QStringList prefixes = {"sk", "pk", "rk", "hf", "ghp", "npm", "xoxb", "xoxa", "xoxp",
                                         "AKIA", "AIza", Account::tokenPrefix.chopped(1)};
    for (const QString& prefix : prefixes)
        if (text.startsWith(prefix))
            return prefix.size();
    return -1;
}

bool looksLikeToken(QStringView text)
{
    // 14 is a two-character prefix plus the 12 that must follow, which turns short strings away
    // before the prefix list is tried. A longer prefix needs more: AKIA with 11 characters is 15
    // long and still fails below.
    if (text.size() < 14)
        return false;
    const qsizetype prefix = tokenPrefix(text);
    if (prefix < 0 || text.size() - prefix < 12)
        return false;
    return std::all_of(text.begin() + prefix, text.end(), tokenCharacter);
}

// Three parts split at "." before the JSON Web Token check proper.
bool mayBeJWT(QStringView text)
{
    return text.count(u'.') == 2;
}

// State of one walk. keep is held by reference and has to outlive it. names is filled without a
// lock, so a Scan belongs to one thread.
struct Scan {
    const QSet<QString>& keep;
    std::vector<ScrubFinding> findings;
    // Bodies repeat their keys; each is judged once per scrub.
    QHash<QString, bool> names;

    bool secretName(const QString& key)
    {
        const auto it = names.constFind(key);
        if (it != names.constEnd())
            return *it;
        const bool secret = isSecretName(key);
        names.insert(key, secret);
        return secret;
    }

    // Records the finding; whether the value goes.
    bool blank(QString id, QString place, QString what)
    {
        const bool kept = keep.contains(id);
        findings.push_back({std::move(id), std::move(place), std::move(what)});
        return !kept;
    }
};

bool flagged(const QString& key, const QString& value, Scan& scan)
{
    // The cheap tests come first, and the reference test has to precede the name test: a key
    // called token with the value {{token}} names a secret but holds none.
    return !value.isEmpty() && !isReference(value) && (scan.secretName(key) || looksSecret(value));
}

void scrubPairs(std::vector<ApiPair>& rows, const QString& place, Scan& scan)
{
    for (ApiPair& row : rows) {
        if (flagged(row.key, row.value, scan) && scan.blank(place + u'|' + row.key, place, row.key))
            row.value.clear();
    }
}

// The tree with flagged members blanked; an unchanged subtree is the same
// (shared) value, so only the path to a change is copied.
JSONValue scrubJSON(const JSONValue& value, const QString& place, Scan& scan, bool& changed)
{
    if (value.isArray()) {
        const JSONArray& items = value.toArray();
        std::optional<JSONArray> out;
        for (size_t i = 0; i < items.size(); ++i) {
            const JSONValue& element = items[i];
            // Only object members can be blanked, as a finding is named by its member key; strings
            // directly in an array are passed over.
            if (element.isString() || !(element.isArray() || element.isObject()))
                continue;
            bool inner = false;
            JSONValue scrubbed = scrubJSON(element, place, scan, inner);
            if (!inner)
                continue;
            if (!out)
                out.emplace(items);
            (*out)[i] = std::move(scrubbed);
            changed = true;
        }
        return out ? JSONValue(std::move(*out)) : value;
    }
    if (!value.isObject())
        return value;
    const JSONObject& members = value.toObject();
    std::optional<JSONObject> out;
    for (const auto& [key, member] : members) {
        if (member.isString()) {
            const QString text = member.toString();
            // place stays the same at each depth, so two members called token in different
            // branches share one id and one finding in the result.
            if (flagged(key, text, scan) &&
                scan.blank(place + QStringLiteral("|body.") + key, place, L10n::tr("Body: ", "Тело: ") + key)) {
                if (!out)
                    out.emplace(members);
                out->insert(key, JSONValue(QString()));
                changed = true;
            }
            continue;
        }
        if (!(member.isArray() || member.isObject()))
            continue;
        bool inner = false;
        JSONValue scrubbed = scrubJSON(member, place, scan, inner);
        if (!inner)
            continue;
        // Copied at the first change only: for {"a":{"token":"x"},"b":{}} the outer object and a
        // are copied, while b is still shared.
        if (!out)
            out.emplace(members);
        out->insert(key, std::move(scrubbed));
        changed = true;
    }
    return out ? JSONValue(std::move(*out)) : value;
}

// Whether a body's strings leave any member to blank: a key that names a
// credential, or a string that looks like one. Read over the text without a
// tree; a string with an escape cannot be judged so and counts. A body that
// holds none stays as it is, byte for byte, without being read as JSON.
bool mayHoldSecret(const QString& body, Scan& scan)
{
    const QStringView text(body);
    const qsizetype n = text.size();
    // Each pass starts at an opening quote and i ends at the closing one, so the search from i + 1
    // finds the next opening quote. In {"name":"Ann"}, name is followed by a colon and judged as a
    // key, Ann as a value.
    for (qsizetype i = text.indexOf(u'"'); i >= 0 && i < n; i = text.indexOf(u'"', i + 1)) {
        const qsizetype from = i + 1;
        qsizetype end = from;
        while (end < n && text[end] != u'"' && text[end] != u'\\')
            ++end;
        if (end >= n || text[end] == u'\\')
            return true;
        const QStringView piece = text.sliced(from, end - from);
        qsizetype next = end + 1;
        while (next < n && (text[next] == u' ' || text[next] == u'\n' || text[next] == u'\r' || text[next] == u'\t'))
            ++next;
        if (next < n && text[next] == u':') {
            if (scan.secretName(piece.toString()))
                return true;
        } else if (!piece.isEmpty() && looksSecret(piece.toString())) {
            return true;
        }
        i = end;
    }
    return false;
}

void scrubRequest(ApiRequest& r, Scan& scan)
{
    const QString place = r.title();
    scrubPairs(r.headers, place, scan);
    std::vector<ApiPair> params = r.params;
    scrubPairs(params, place, scan);
    scrubPairs(r.form, place, scan);
    for (ApiPair& row : r.form) {
        if (row.file)
            row.value.clear();
    }
    if (params != r.params)
        r.setParams(std::move(params));

    // The auth fields need no name or shape test: a password is a secret whatever it looks like,
    // so only empty values, references and kept ids stay.
    auto field = [&](const QString& name, QString& value) {
        if (value.isEmpty() || isReference(value))
            return;
        if (scan.blank(place + QStringLiteral("|auth.") + name, place, L10n::tr("Auth: ", "Авторизация: ") + name))
            value.clear();
    };
    switch (r.auth.kind) {
    case ApiAuthKind::none:
        break;
    case ApiAuthKind::bearer:
        field(QStringLiteral("token"), r.auth.token);
        break;
    case ApiAuthKind::basic:
        field(QStringLiteral("password"), r.auth.password);
        break;
    case ApiAuthKind::apiKey:
        field(r.auth.keyName, r.auth.keyValue);
        break;
    }

    if (r.bodyKind != ApiBodyKind::json || !mayHoldSecret(r.body, scan))
        return;
    const std::optional<JSONValue> tree = JSONValue::parse(r.body);
    if (!tree)
        return;
    bool changed = false;
    const JSONValue scrubbed = scrubJSON(*tree, place, scan, changed);
    // Returning here keeps the body's own formatting; writing the tree back would reformat a body
    // in which nothing was blanked.
    if (!changed)
        return;
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlash = true;
    const JSONWriteResult written = scrubbed.write(options);
    // Both branches start from the scrubbed tree, so a failed write does not bring the original
    // text back.
    r.body = written.ok ? QString::fromUtf8(written.bytes) : scrubbed.preview();
}

// A large collection's requests in slices at once, one per core, each with a
// scan of its own; the findings join in request order, as one scan would find
// them.
void scrubRequests(std::vector<ApiRequest>& requests, Scan& scan)
{
    constexpr size_t sliceMin = 128;
    // Below 256 requests this gives fewer than two slices and the plain loop runs. With 1000
    // requests on 8 cores, 1000 / 128 gives 7 slices and per rounds up to 143, so six slices take
    // 143 and the last takes 142.
    const size_t slices = std::min<size_t>(std::max(4, QThread::idealThreadCount()), requests.size() / sliceMin);
    if (slices < 2) {
        for (ApiRequest& r : requests)
            scrubRequest(r, scan);
        return;
    }
    const size_t per = (requests.size() + slices - 1) / slices;
    // Sized once and not grown, as the threads hold references into it. Declared before running,
    // so that if something throws, the futures join their threads before the scans are destroyed.
    std::vector<Scan> scans(slices, Scan{scan.keep, {}, {}});
    std::vector<std::future<void>> running;
    for (size_t i = 1; i < slices; ++i)
        running.push_back(std::async(std::launch::async, [&, i] {
            for (size_t r = i * per; r < std::min(requests.size(), (i + 1) * per); ++r)
                scrubRequest(requests[r], scans[i]);
        }));
    for (size_t r = 0; r < std::min(requests.size(), per); ++r)
        scrubRequest(requests[r], scans[0]);
    for (auto& f : running)
        f.get();
    for (Scan& part : scans)
        for (ScrubFinding& f : part.findings)
            scan.findings.push_back(std::move(f));
}

QString scrubHeaderLine(const QString& line, const QString& place, Scan& scan)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return line;
    const QString rawName = line.left(colon);
    const QString rawValue = line.mid(colon + 1);
    // Empty pieces are dropped: a line that starts or ends at its colon has one.
    if (rawName.isEmpty() || rawValue.isEmpty())
        return line;
    const QString name = trimBlanks(rawName).toString();
    const QString value = trimBlanks(rawValue).toString();
    if (value.isEmpty() || isReference(value))
        return line;
    if (!isSecretName(name) && !looksSecret(value))
        return line;
    if (!scan.blank(place + u'|' + name, place, name))
        return line;
    // The name stays and only the value goes: "Cookie: a=1" becomes "Cookie: ".
    return name + QStringLiteral(": ");
}

} // namespace

bool isReference(const QString& value)
{
    const QStringView text = trimBlanks(value);
    if (text.size() < 4 || !text.startsWith(u"{{") || !text.endsWith(u"}}"))
        return false;
    // {{a}}-{{b}} starts and ends like a reference, but its inner part a}}-{{b holds a closing
    // pair, so it is not one.
    return !text.sliced(2, text.size() - 4).contains(u"}}");
}

bool looksSecret(const QString& value)
{
    const QStringView text = trimBlanks(value);
    // Looser than isReference: text that merely begins with {{ is not judged by shape, though
    // flagged can still catch it by name.
    if (text.isEmpty() || text.startsWith(u"{{"))
        return false;
    if (text.startsWith(u"bearer ", Qt::CaseInsensitive) || text.startsWith(u"basic ", Qt::CaseInsensitive))
        return true;
    // Counting dots first spares the validator call for strings that cannot be a token of three
    // parts.
    if (mayBeJWT(text)) {
        const JSONValue asJSON(text.toString());
        if (apiValidatorCheck(ApiValidator::jwt, &asJSON))
            return true;
    }
    return looksLikeToken(text);
}

bool isSecretName(const QString& key)
{
    const QString lower = key.toLower();
    if (headerNames().contains(lower))
        return true;
    for (const char* word : secretWords) {
        if (lower.contains(QLatin1StringView(word)))
            return true;
    }
    return false;
}

Result scrub(const ShareItem& item, const QSet<QString>& keep)
{
    Scan scan{keep, {}, {}};
    ShareItem copy = item;
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ApiCollection>) {
                scrubRequests(value.requests, scan);
                scrubPairs(value.variables, value.name, scan);
            } else if constexpr (std::is_same_v<T, ApiEnvironment>) {
                scrubPairs(value.variables, value.name, scan);
            } else if constexpr (std::is_same_v<T, ApiRequest>) {
                scrubRequest(value, scan);
            } else {
                for (NetRule& rule : value) {
                    const QString place = rule.title();
                    QStringList lines = rule.headers.split(u'\n');
                    for (QString& line : lines)
                        line = scrubHeaderLine(line, place, scan);
                    rule.headers = lines.join(u'\n');
                }
            }
        },
        copy.value());

    Result result{std::move(copy), {}};
    QSet<QString> seen;
    for (ScrubFinding& f : scan.findings) {
        // The first finding of an id stands for its repeats, in walk order; blanking has already
        // been done for each of them.
        if (!seen.contains(f.id)) {
            seen.insert(f.id);
            result.findings.push_back(std::move(f));
        }
    }
    return result;
}

} // namespace mirelto::SecretScrubber
