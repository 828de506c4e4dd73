#include "store/AppStore.h"

#include "json/JSONTape.h"

#include "link/DebugServer.h"
#include "localisation/L10n.h"
#include "platform/HeaderText.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "ui/Pretty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace mirelto {

namespace {

const QString rulesKey = QStringLiteral("mirelto.rules");

// Copies stored rule text that does not decode into a file beside the
// settings file, once per distinct text; gives its path, or empty.
QString setRulesAside(const QByteArray& data)
{
    const QDir folder = QFileInfo(Defaults::standardPath()).absoluteDir();
    const QString base = QStringLiteral("mirelto.rules.unreadable-");
    for (const QString& name : folder.entryList({base + u'*'}, QDir::Files)) {
        QFile f(folder.filePath(name));
        if (f.size() == data.size() && f.open(QIODevice::ReadOnly) && f.readAll() == data)
            return f.fileName();
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.filePath(base + stamp);
    for (int n = 2; QFile::exists(path); ++n)
        path = folder.filePath(base + stamp + u'-' + QString::number(n));
    return Files::writeAtomically(path, data, nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ? path
                                                                                                        : QString();
}

// The saved rules, keeping every rule that decodes; `notice`, when given,
// tells the user what could not be read and where its text went.
std::vector<NetRule> readSavedRules(QString* notice)
{
    const auto data = Defaults::standard().data(rulesKey);
    if (!data)
        return {};
    // Thousands of rules fit many times over; a larger text is not parsed
    // and is kept aside like one that does not decode.
    constexpr qsizetype maxRulesBytes = 8 << 20;
    const JSONParseResult parsed =
        data->size() <= maxRulesBytes ? JSONValue::parseUtf8(*data) : JSONParseResult{};
    NetRule::Salvaged salvaged;
    if (parsed)
        salvaged = NetRule::salvageList(*parsed.value);
    if (parsed && !salvaged.notAList && salvaged.unreadable == 0)
        return std::move(salvaged.rules);

    // The next change overwrites the stored list, so what could not be read
    // is kept elsewhere first.
    const QString aside = setRulesAside(*data);
    if (notice) {
        const QString kept = QString::number(salvaged.rules.size());
        *notice = aside.isEmpty()
            ? L10n::tr(L10nText::of("Some saved network rules could not be read; {1} were kept. The saved text could "
                                    "not be copied aside and is lost at the next change of the rules.",
                                    kept),
                       L10nText::of("Часть сохранённых сетевых правил не удалось прочитать; сохранено правил: {1}. "
                                    "Сохранённый текст не удалось скопировать, он пропадёт при следующем изменении "
                                    "правил.",
                                    kept))
            : L10n::tr(L10nText::of("Some saved network rules could not be read; {1} were kept. The saved text was "
                                    "copied to {2}.",
                                    kept, aside),
                       L10nText::of("Часть сохранённых сетевых правил не удалось прочитать; сохранено правил: {1}. "
                                    "Сохранённый текст скопирован в {2}.",
                                    kept, aside));
    }
    return std::move(salvaged.rules);
}

} // namespace

std::vector<NetRule> AppStore::loadRules()
{
    return readSavedRules(nullptr);
}

std::vector<NetRule> AppStore::loadRules(QString* notice)
{
    return readSavedRules(notice);
}

void AppStore::saveRules(const std::vector<NetRule>& rules)
{
    Defaults::standard().setData(rulesKey, NetRule::listToJson(rules).toCompactJson());
}

void AppStore::setRules(std::vector<NetRule> rules)
{
    std::vector<NetRule> before = std::move(rules_);
    rules_ = std::move(rules);
    Q_EMIT rulesChanged();
    saveRules(rules_);
    broadcastRules();
    if (recorder_)
        recorder_->noteRules(before, rules_);
}

void AppStore::addRule(const NetRule& rule)
{
    std::vector<NetRule> next = rules_;
    next.push_back(rule);
    setRules(std::move(next));
}

std::vector<JSONValue> AppStore::activeRules() const
{
    std::vector<JSONValue> list;
    list.reserve(testRules_.size() + rules_.size());
    for (const NetRule& r : testRules_)
        list.push_back(r.wire());
    for (const NetRule& r : rules_)
        list.push_back(r.wire());
    return list;
}

void AppStore::broadcastRules()
{
    const JSONValue message = JSONValue::object({{QStringLiteral("t"), QStringLiteral("rules")},
                                                 {QStringLiteral("list"), JSONValue(activeRules())}});
    for (auto it = deviceToConn_.cbegin(); it != deviceToConn_.cend(); ++it)
        server_->send(message, it.value());
}

namespace {

template <typename V>
std::optional<QString> actionOf(const V& message)
{
    const auto v = message.find(u"action");
    if (!v || !v->isString() || v->toString().isEmpty())
        return std::nullopt;
    return v->toString();
}

} // namespace

std::optional<QString> AppStore::ruleAction(const JSONValue& message)
{
    return actionOf(message);
}

std::optional<QString> AppStore::ruleAction(const JSONTapeValue& message)
{
    return actionOf(message);
}

QString AppStore::urlPattern(const QString& url)
{
    if (!QUrl(url, QUrl::StrictMode).isValid())
        return url;
    // Cut the text itself rather than rebuilding it from parsed parts, so
    // the scheme, host, port and path stay exactly as captured.
    const qsizetype question = url.indexOf(u'?');
    const qsizetype hash = url.indexOf(u'#');
    qsizetype cut = url.size();
    if (question >= 0)
        cut = question;
    if (hash >= 0 && hash < cut)
        cut = hash;
    return url.left(cut);
}

NetRule AppStore::mockRule(const NetEntry& request)
{
    NetRule rule = NetRule::make();
    rule.method = request.method;
    rule.url = urlPattern(request.url);
    rule.action = NetRule::Action::mock;
    rule.status = request.status.value_or(200);
    // The made-up body is sent as text, uncompressed and in one piece.
    HeaderMap headers;
    for (const auto& [name, value] : request.responseHeaders) {
        const QString lower = name.toLower();
        if (lower != u"content-length" && lower != u"content-encoding" && lower != u"transfer-encoding")
            headers.emplace(name, value);
    }
    rule.headers = HeaderText::format(headers);
    rule.body = Pretty::json(request.responseBody);
    return rule;
}

NetRule AppStore::breakpointRule(const NetEntry& request)
{
    NetRule rule = NetRule::make();
    rule.method = request.method;
    rule.url = urlPattern(request.url);
    rule.action = NetRule::Action::breakpoint;
    rule.onRequest = true;
    rule.onResponse = true;
    return rule;
}

} // namespace mirelto
