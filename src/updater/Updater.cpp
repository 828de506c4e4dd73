/*
 * Finds out whether a newer release exists, decides what the user sees of it, and fetches release
 * notes. start() settles the notes of a changed version, runs a check when one is due and starts
 * the repeating timer. check() sends the feed request, and checked() turns the answer into state,
 * then opens the sheet or calls install(). Choices that must survive a restart go to the settings
 * store, with members holding the values in use. The setters signal only a changed value, except
 * setLastCheck(), which signals each time.
 */
#include "updater/Updater.h"

#include "service/AppInfo.h"
#include "service/ServiceAPI.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"
#include "json/JSONValue.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

#ifndef MIRELTO_DOWNLOAD_HOST
#define MIRELTO_DOWNLOAD_HOST "https://mirelto.dev"
#endif

namespace mirelto {

namespace {

const QString autoCheckKey = QStringLiteral("updates.autoCheck");
const QString autoInstallKey = QStringLiteral("updates.autoInstall");
const QString lastCheckKey = QStringLiteral("updates.lastCheck");
const QString skippedKey = QStringLiteral("updates.skipped");
const QString seenKey = QStringLiteral("updates.seenVersion");
const QString pendingKey = QStringLiteral("updates.pendingNotes");
const QString feedKey = QStringLiteral("updates.feedURL");

// A whole decimal number with an optional "+", else 0.
qint64 versionPart(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined. A number beyond the
        // qint64 range counts as 0.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// Splits at "." and "-" and drops empty parts. "v1.4.0-beta2" gives 1, 4, 0, 0, since "beta2" is
// not a number and counts as 0.
std::vector<qint64> versionParts(QStringView text)
{
    while (text.startsWith(u'v'))
        text = text.mid(1);
    while (text.endsWith(u'v'))
        text.chop(1);
    std::vector<qint64> parts;
    qsizetype from = 0;
    // Runs one step past the last character, so the final part is closed by the same branch as the
    // others.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'.' || text[i] == u'-') {
            if (i > from)
                parts.push_back(versionPart(text.mid(from, i - from)));
            from = i + 1;
        }
    }
    return parts;
}

QString text(const JSONValue& object, QStringView key)
{
    const JSONValue* v = object.find(key);
    return v && v->isString() ? v->toString() : QString();
}

// The pending notes kept by an installation, when they are the form.
std::optional<WhatsNew> pendingNotes(const Defaults& defaults)
{
    const auto data = defaults.data(pendingKey);
    if (!data)
        return std::nullopt;
    const JSONParseResult parsed = JSONValue::parseUtf8(*data);
    if (!parsed.value || !parsed.value->isObject())
        return std::nullopt;
    const JSONValue* version = parsed.value->find(u"version");
    const JSONValue* notes = parsed.value->find(u"notes");
    if (!version || !version->isString() || !notes || !notes->isString())
        return std::nullopt;
    return WhatsNew{version->toString(), notes->toString()};
}

} // namespace

Updater& Updater::shared()
{
    // The object is never deleted, so it stays usable while other statics are destroyed at exit.
    static Updater* instance = new Updater(Defaults::standard(), AppInfo::appVersion());
    return *instance;
}

Updater::Updater(Defaults& defaults, QString current, QObject* parent)
    : QObject(parent), defaults_(defaults), current_(current.isEmpty() ? QStringLiteral("0.0.0") : std::move(current))
{
    autoCheck_ = defaults_.boolean(autoCheckKey).value_or(true);
    autoInstall_ = defaults_.boolean(autoInstallKey).value_or(false);
    // The store holds seconds since the epoch. The bound keeps the milliseconds within qint64
    // (1e13 s is 1e16 ms), and a value that is not finite must not reach the cast.
    if (const auto seconds = defaults_.number(lastCheckKey); seconds && std::isfinite(*seconds)
        && std::fabs(*seconds) < 1e13)
        lastCheck_ = QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000), Qt::UTC);
}

Updater::~Updater() = default;

QString Updater::defaultFeedURL()
{
    return QStringLiteral(MIRELTO_DOWNLOAD_HOST "/downloads/updates/linux/latest.json");
}

QString Updater::downloadPage()
{
    return QStringLiteral(MIRELTO_DOWNLOAD_HOST "/download#linux");
}

QString Updater::feedURL() const
{
    return defaults_.string(feedKey).value_or(defaultFeedURL());
}

int Updater::compare(const QString& a, const QString& b)
{
    const std::vector<qint64> x = versionParts(a);
    const std::vector<qint64> y = versionParts(b);
    // Missing parts count as 0, so "1.2" equals "1.2.0". Parts compare as numbers, so "1.10" is
    // newer than "1.9".
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 p = i < x.size() ? x[i] : 0;
        const qint64 q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p > q ? 1 : -1;
    }
    return 0;
}

void Updater::setTimeouts(double feedSeconds, double notesSeconds)
{
    feedTimeout_ = feedSeconds;
    notesTimeout_ = notesSeconds;
}

QDateTime Updater::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

void Updater::start()
{
    if (started_)
        return;
    started_ = true;

    // Must be read before the running version overwrites it below. With nothing recorded there is
    // no earlier version to compare with, and no notes are shown.
    const QString seen = defaults_.string(seenKey).value_or(QString());
    if (!seen.isEmpty() && compare(current_, seen) == 1) {
        const auto pending = pendingNotes(defaults_);
        // Stored notes serve only when they belong to exactly this version. Otherwise the service
        // is asked for the releases after the one last seen.
        if (pending && pending->version == current_ && !pending->notes.isEmpty()) {
            setWhatsNew(WhatsNew{current_, pending->notes});
        } else {
            fetchNotes(current_, seen, [this](const QString& notes) {
                if (!notes.isEmpty())
                    setWhatsNew(WhatsNew{current_, notes});
            });
        }
    }
    // Written whether or not the notes arrive, so an upgrade brings them up at one launch only.
    defaults_.setString(seenKey, current_);

    if (autoCheck_) {
        // No recorded check counts as endlessly long ago. The limit itself is not yet due: 21,600
        // s waits, 21,601 s checks. A last check in the future gives a negative span and waits
        // too.
        const qint64 since = lastCheck_ ? lastCheck_->secsTo(now()) : std::numeric_limits<qint64>::max();
        if (since > checkInterval.count())
            check(false);
    }

    timer_ = new QTimer(this);
    // The interval is read here once, so setInterval() has to come before start().
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Asked at each tick, so switching automatic checks on or off needs no change to the
        // timer.
        if (autoCheck_)
            check(false);
    });
    timer_->start();
}

std::optional<UpdateInfo> Updater::parseFeed(const QByteArray& body)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(body);
    if (!parsed.value || !parsed.value->isObject())
        return std::nullopt;
    const JSONValue& feed = *parsed.value;
    const JSONValue* version = feed.find(u"version");
    const JSONValue* url = feed.find(u"url");
    const JSONValue* sha = feed.find(u"sha256");
    if (!version || !version->isString() || !url || !url->isString() || !sha || !sha->isString())
        return std::nullopt;
    // Only an absolute web address: the archive is fetched, never opened.
    const QUrl address(url->toString(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()
        || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return std::nullopt;

    // Version, address and digest are required above; notes, signature and size may be absent
    // without losing the release.
    UpdateInfo info;
    info.version = version->toString();
    info.url = address;
    info.sha256 = sha->toString().toLower();
    info.notes = text(feed, u"notes");
    info.signature = text(feed, u"signature");
    if (const JSONValue* size = feed.find(u"size"); size && size->isNumber()) {
        const double n = size->toDouble();
        // Only a whole, non-negative number is taken as a size; 9.2e18 lies just below the qint64
        // maximum of about 9.223e18, so the cast cannot overflow. Anything else leaves 0.
        if (std::isfinite(n) && n == std::trunc(n) && n >= 0 && n < 9.2e18)
            info.size = qint64(n);
    }
    return info;
}

void Updater::check(bool manual)
{
    // An answer may replace `available_`, so no check starts during a download or beside another
    // check.
    if (checking_ || downloading_)
        return;
    setChecking(true);
    setError(QString());
    setUpToDate(false);

    HTTPEngineRequest request;
    request.url = feedURL();
    request.timeout = feedTimeout_;
    request.totalTimeout = feedTimeout_;
    request.maxBodyBytes = feedLimit;
    request.reuseConnection = false;
    HTTPEngine::shared().send(std::move(request), this,
                              [this, manual](const HTTPResult& result) { checked(result, manual); });
}

void Updater::checked(const HTTPResult& result, bool manual)
{
    setChecking(false);
    // Recorded for a failed check as well, so an unreachable feed is not asked again at each
    // launch within the interval.
    setLastCheck(now());

    const std::optional<UpdateInfo> info =
        result.ok() && result.status == 200 ? parseFeed(result.body) : std::nullopt;
    if (!info) {
        // A failed automatic check stays silent and keeps a release found earlier in `available_`.
        if (!manual)
            return;
        // Without an answer the engine's own text is shown. Otherwise either the status was not
        // 200 or the body was not the feed form, so the message can also read "HTTP 200".
        if (!result.ok())
            setError(result.errorText);
        else
            setError(L10n::tr(L10nText::of("Could not read the update feed (HTTP {1})", result.status),
                              L10nText::of("Не удалось прочитать ленту обновлений (HTTP {1})", result.status)));
        return;
    }

    // A feed that names an older release counts as up to date too, and withdraws an earlier offer.
    if (compare(info->version, current_) <= 0) {
        setAvailable(std::nullopt);
        setUpToDate(true);
        return;
    }
    setAvailable(*info);
    // Comes after setAvailable(), so a skipped release is still known as available. The skip holds
    // for that exact version text; a later release is offered again, and a manual check ignores
    // it.
    if (!manual && defaults_.string(skippedKey) == info->version)
        return;
    if (!manual && autoInstall_)
        install();
    else
        setShowUpdate(true);
}

void Updater::skip()
{
    if (available_)
        defaults_.setString(skippedKey, available_->version);
    setShowUpdate(false);
}

void Updater::showCurrentNotes()
{
    // Without a `since` version the request asks for one release.
    fetchNotes(current_, std::nullopt, [this](const QString& notes) { setWhatsNew(WhatsNew{current_, notes}); });
}

QUrl Updater::notesAddress(const QString& base, const QString& lang, const QString& version,
                           const std::optional<QString>& since)
{
    QUrl url(base + QStringLiteral("/v1/whatsnew"), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("linux"));
    // Notes are asked for in Russian, Czech or English; other languages get English.
    query.addQueryItem(QStringLiteral("locale"),
                       lang == QLatin1String("ru") || lang == QLatin1String("cs") ? lang : QStringLiteral("en"));
    // QUrlQuery leaves a plus sign as it is, and servers commonly read it as a space. Encoded
    // first, "1.2.0+5" goes out as "1.2.0%2B5".
    query.addQueryItem(QStringLiteral("current"), QString(version).replace(u'+', QStringLiteral("%2B")));
    if (since)
        query.addQueryItem(QStringLiteral("since"), QString(*since).replace(u'+', QStringLiteral("%2B")));
    else
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    url.setQuery(query);
    return url.isValid() ? url : QUrl();
}

QString Updater::joinNotes(const QByteArray& body)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(body);
    if (!parsed.value || !parsed.value->isObject())
        return {};
    const JSONValue* releases = parsed.value->find(u"releases");
    if (!releases || !releases->isArray())
        return {};
    const JSONArray& list = releases->toArray();
    // One entry that is not an object voids the whole answer, so no partial notes are shown.
    for (const JSONValue& release : list)
        if (!release.isObject())
            return {};

    QStringList blocks;
    for (const JSONValue& release : list) {
        const QString title = text(release, u"title");
        const QString body = text(release, u"body");
        // The version heads a block only when there are several: one release gives "## Title", two
        // give "## 1.3.0 · Title" and so on.
        const QString heading = list.size() >= 2 ? text(release, u"version") + QStringLiteral(" · ") + title : title;
        blocks << (heading.isEmpty() ? body : QStringLiteral("## ") + heading + QStringLiteral("\n\n") + body);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

void Updater::fetchNotes(const QString& version, const std::optional<QString>& since,
                         std::function<void(QString)> done)
{
    const QUrl url = notesAddress(ServiceAPI::base(defaults_), lang_.isEmpty() ? L10n::lang() : lang_, version, since);
    if (url.isEmpty()) {
        // Here `done` runs before fetchNotes() returns, so callers must be ready for it at once.
        done(QString());
        return;
    }
    HTTPEngineRequest request;
    request.url = url.toString(QUrl::FullyEncoded);
    request.timeout = notesTimeout_;
    request.totalTimeout = notesTimeout_;
    request.maxBodyBytes = notesLimit;
    HTTPEngine::shared().send(std::move(request), this, [done = std::move(done)](const HTTPResult& result) {
        // The status is not looked at: a body of the form is shown whatever it says.
        done(result.ok() ? joinNotes(result.body) : QString());
    });
}

void Updater::setAutoCheck(bool on)
{
    // Stored even when the value is the same: the member may hold a default that the store does
    // not have yet.
    defaults_.setBool(autoCheckKey, on);
    if (autoCheck_ == on)
        return;
    autoCheck_ = on;
    Q_EMIT autoCheckChanged();
}

void Updater::setAutoInstall(bool on)
{
    // Read by checked() when an automatic check ends, so switching it on starts no installation by
    // itself.
    defaults_.setBool(autoInstallKey, on);
    if (autoInstall_ == on)
        return;
    autoInstall_ = on;
    Q_EMIT autoInstallChanged();
}

void Updater::setShowUpdate(bool on)
{
    if (showUpdate_ == on)
        return;
    showUpdate_ = on;
    Q_EMIT showUpdateChanged();
}

void Updater::setWhatsNew(std::optional<WhatsNew> notes)
{
    if (whatsNew_ == notes)
        return;
    whatsNew_ = std::move(notes);
    Q_EMIT whatsNewChanged();
}

void Updater::setChecking(bool on)
{
    if (checking_ == on)
        return;
    checking_ = on;
    Q_EMIT checkingChanged();
}

void Updater::setAvailable(std::optional<UpdateInfo> info)
{
    // The whole record is compared, so a feed that changes only the notes or signature of the same
    // version also signals.
    if (available_ == info)
        return;
    available_ = std::move(info);
    Q_EMIT availableChanged();
}

void Updater::setUpToDate(bool on)
{
    if (upToDate_ == on)
        return;
    upToDate_ = on;
    Q_EMIT upToDateChanged();
}

void Updater::setError(const QString& text)
{
    if (error_ == text)
        return;
    error_ = text;
    Q_EMIT errorChanged();
}

void Updater::setLastCheck(const QDateTime& when)
{
    // Seconds with a fraction, the form the constructor reads back.
    defaults_.setNumber(lastCheckKey, double(when.toMSecsSinceEpoch()) / 1000.0);
    lastCheck_ = when;
    Q_EMIT lastCheckChanged();
}

} // namespace mirelto
