/*
 * Keeps the session with the account service: the keyring secrets, the requests sent with them and
 * the state the views watch. The constructor spawns load(), which fills the token, the key pairs
 * and the device id, and callWritten() waits for it through ready() before each request. A sign-in
 * reply goes through adopt(), which stores the token, registers the public keys and refreshes the
 * lists; forget() undoes the session part of that. Replies become records, the records go through
 * setters, and a setter signals only a real change. View actions go through run(), which turns an
 * exception into error() text.
 */
#include "account/Account.h"

#include "account/AccountJSON.h"
#include "service/AppInfo.h"
#include "service/ServiceAPI.h"
#include "localisation/L10n.h"
#include "platform/Background.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"
#include "platform/KeychainStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace mirelto {

const QString Account::tokenPrefix = QStringLiteral("mxs_");

using namespace AccountJSON;

namespace {

// These names are where earlier runs left their secrets. Under a changed name load() would find
// nothing and make new keys or a new device id, so the computer would appear to the service as
// another device.
const QString tokenItem = QStringLiteral("account.token");
const QString encItem = QStringLiteral("account.enc");
const QString signItem = QStringLiteral("account.sign");
const QString deviceItem = QStringLiteral("account.device");
// Unlike the four above, this names an entry of the settings store, which holds the last known
// user record and no secret.
const QString userKey = QStringLiteral("account.user");

// Called inside the keyring jobs, so each job makes a store of its own and none is shared between
// threads.
KeychainStore keychain()
{
    return KeychainStore(KeychainStore::identityService);
}

QString keyringUnavailable()
{
    return L10n::tr("The system keyring is unavailable. MirelTo keeps no session token or key in files, so it "
                    "cannot sign in until the keyring works.",
                    "Системная связка ключей недоступна. MirelTo не хранит токен сеанса и ключи в файлах, "
                    "поэтому войти можно только при работающей связке ключей.");
}

// Only the id is required, since a session cannot be named without one. A missing "lastUsedAt"
// becomes 1970 through date(), and "current" counts only when it is the boolean true.
std::optional<AccountSession> sessionOf(const JSONValue& record)
{
    const JSONValue* id = stringMember(record, u"id");
    if (!id)
        return std::nullopt;
    AccountSession session;
    session.id = id->toString();
    session.device = textOf(record, u"device");
    session.platform = textOf(record, u"platform");
    session.lastUsed = Account::date(record.find(u"lastUsedAt"));
    const JSONValue* current = record.find(u"current");
    session.current = current && current->isBool() && current->toBool();
    return session;
}

QString newDeviceID()
{
    // 18 bytes are 144 bits, which Base64 writes as exactly 24 characters without padding. Going
    // on with fewer bytes could give two computers the same id, so a short result ends the
    // program.
    QByteArray bytes = Crypto::randomBytes(18);
    if (bytes.size() != 18)
        qFatal("mirelto: the secure random generator failed");
    QString text = QString::fromLatin1(Base64::encode(bytes));
    // The URL-safe alphabet: "+" and "/" would have to be escaped in an address.
    text.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
    return text;
}

// The value of one KEY=value line of an environment-style file, with shell
// quoting undone.
QString unquoted(QStringView value)
{
    value = value.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Between single quotes a backslash is an ordinary character, so the inside is returned
    // untouched.
    if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
        return value.mid(1, value.size() - 2).toString();
    QString out;
    bool quoted = false;
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
        value = value.mid(1, value.size() - 2);
        quoted = true;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && (!quoted || QStringView(u"\"\\$`").contains(value[i + 1]))) {
            out += value[++i];
            continue;
        }
        out += value[i];
    }
    return out;
}

} // namespace

// The account's items as the keyring thread read them. Decoding and making
// keys happen on the main thread: at exit the keyring thread may still run a
// job after the crypto library has been torn down, and a key that failed to
// decode then would be replaced.
struct Account::Keyring {
    // The order matters: load() fills this struct by position, and as all four members have one
    // type, a swap would compile and mix up the secrets.
    KeychainRead token;
    KeychainRead enc;
    KeychainRead sign;
    KeychainRead device;
};

namespace {

// A stored private key; a new one, to be stored, when there is none or the
// stored text does not decode; none when the keyring did not answer.
template <typename Key>
std::optional<Key> keyFrom(const KeychainRead& read, const QString& item, std::map<QString, QString>& writes)
{
    // A failed read says nothing about whether a key exists. Making one here would overwrite a
    // good key as soon as the keyring worked again.
    if (read.failed())
        return std::nullopt;
    if (read.found()) {
        if (const auto raw = Base64::decode(read.value.toLatin1()))
            if (auto key = Key::fromRaw(*raw))
                return key;
    }
    auto fresh = Key::generate();
    if (!fresh)
        qFatal("mirelto: cannot create the account keys");
    // Only noted here; load() stores all new items together in one keyring job.
    writes[item] = QString::fromLatin1(Base64::encode(fresh->rawPrivateKey()));
    return fresh;
}

} // namespace

Account& Account::shared()
{
    // Allocated once and never deleted, so no destructor of it runs among the static objects at
    // exit.
    static Account* instance = new Account;
    return *instance;
}

Account::Account(QObject* parent) : QObject(parent)
{
    tasks_.spawn(load());
}

Account::Account(Defaults& defaults, QObject* parent) : Account(parent)
{
    // The delegated constructor has already spawned load(). That is early enough, because load()
    // first asks for defaults() after its keyring read.
    defaults_ = &defaults;
}

Account::~Account() = default;

Defaults& Account::defaults() const
{
    return defaults_ ? *defaults_ : Defaults::standard();
}

Task<void> Account::load()
{
    // Already true for the first load, so that ready() waits even before the task has begun. This
    // line is for the later loads that requireKeyring() starts.
    loading_ = true;
    const Keyring read = co_await KeychainStore::async<Keyring>([] {
        const KeychainStore store = keychain();
        return Keyring{store.get(tokenItem), store.get(encItem), store.get(signItem), store.get(deviceItem)};
    });
    // One failed item is enough to report the keyring as unusable, even if the other three were
    // read.
    bool failed = read.token.failed() || read.enc.failed() || read.sign.failed() || read.device.failed();
    std::map<QString, QString> writes;
    auto enc = keyFrom<Crypto::X25519PrivateKey>(read.enc, encItem, writes);
    auto sign = keyFrom<Crypto::Ed25519PrivateKey>(read.sign, signItem, writes);
    QString device = read.device.value;
    // Only a definite "not found" makes a new id. After a failed read the stored id may still be
    // there and must not be replaced.
    if (read.device.notFound()) {
        device = newDeviceID();
        writes[deviceItem] = device;
    }
    if (!writes.empty()) {
        // Named, not written inside the co_await (see Task.h).
        auto storing = KeychainStore::async<bool>([writes] {
            const KeychainStore store = keychain();
            bool ok = true;
            for (const auto& [item, value] : writes)
                ok = store.set(item, value).ok && ok;
            return ok;
        });
        const bool stored = co_await storing;
        failed = failed || !stored;
    }

    // A read that failed again changes nothing that an earlier one took.
    if (!loaded_ || !failed) {
        // A token already held in memory wins over the stored one, so a repeated load cannot
        // replace the current session.
        if (token_.isEmpty())
            token_ = read.token.value;
        encKey_ = std::move(enc);
        signKey_ = std::move(sign);
        deviceID_ = device;
        // If storing failed, the fresh keys are held in memory but the problem is set too, so
        // requireKeyring() reads again before anything depends on them.
        keyringProblem_ = failed ? keyringUnavailable() : QString();
    }
    // signedIn() needs both a token and a user. The cached record lets the account show as signed
    // in before the service has answered, and it is what lets startTask() go on to a refresh.
    if (!token_.isEmpty() && !user_) {
        if (const auto data = defaults().data(userKey)) {
            if (const JSONParseResult parsed = JSONValue::parseUtf8(*data); parsed.value)
                setUser(AccountUser::fromJson(*parsed.value));
        }
    }
    // Cleared before the waiters resume, so that a ready() called by one of them returns at once.
    loading_ = false;
    if (!loaded_) {
        loaded_ = true;
        Q_EMIT loadedChanged();
    }
    // The list is moved out first: a resumed task may start another load, and tasks that wait for
    // that one add themselves to waiting_ while this loop runs.
    for (const auto& resume : std::exchange(waiting_, {}))
        resume();
}

Task<void> Account::ready()
{
    if (!loading_)
        co_return;
    // Turns the wait into a callback kept in waiting_; load() calls it as its last step, whether
    // or not the keyring could be read.
    Callback<bool> loaded([this](QObject*, Callback<bool>::Deliver deliver) {
        waiting_.push_back([deliver = std::move(deliver)] { deliver(true); });
    });
    co_await loaded;
}

// Call this before using the keys or storing a token. ready() alone only says that the read has
// ended, not that it succeeded.
Task<void> Account::requireKeyring()
{
    co_await ready();
    if (keyringProblem_.isEmpty())
        co_return;
    // The keyring may have been unlocked since the last read.
    co_await load();
    if (!keyringProblem_.isEmpty())
        throw AccountError(QStringLiteral("keyring"), keyringProblem_);
}

QString Account::encPublicKey() const
{
    return encKey_ ? QString::fromLatin1(Base64::encode(encKey_->publicKey())) : QString();
}

QString Account::signPublicKey() const
{
    return signKey_ ? QString::fromLatin1(Base64::encode(signKey_->publicKey())) : QString();
}

void Account::start()
{
    ++starts_;
    tasks_.spawn(startTask());
}

Task<void> Account::startTask()
{
    // Before the read ends token_ is empty, so testing signedIn() earlier would skip the refresh
    // for a user whose session is in the keyring.
    co_await ready();
    if (signedIn())
        co_await refresh();
}

void Account::requestRefresh()
{
    tasks_.spawn(refresh());
}

Task<JSONValue> Account::call(QString method, QString path, std::optional<JSONValue> body, bool auth)
{
    // Stays empty when there is no body, so the request is sent without one.
    std::optional<QByteArray> bytes;
    if (body) {
        JSONWriteResult written = body->write({});
        if (!written.ok)
            throw TransportError(HTTPError::invalidRequest,
                                 L10n::tr("The request could not be written as JSON.",
                                          "Запрос не удалось записать как JSON."));
        bytes = std::move(written.bytes);
    }
    co_return co_await callWritten(std::move(method), std::move(path), std::move(bytes), auth);
}

Task<JSONValue> Account::callWritten(QString method, QString path, std::optional<QByteArray> body, bool auth)
{
    co_await ready();
    // Taken after the wait and for each request, so a changed server address applies from the next
    // call on.
    const QString prefix = ServiceAPI::base(defaults()) + QStringLiteral("/v1/account");
    const QUrl url(prefix + path, QUrl::StrictMode);
    if (!ServiceAPI::isSecure(url))
        throw AccountError(QStringLiteral("insecure"),
                           L10n::tr("The server address must use HTTPS.", "Адрес сервера должен использовать HTTPS."));

    HTTPEngineRequest request;
    request.method = method.toLatin1();
    // The path is ours and already encoded; QUrl would decode "%2E" in it.
    const QUrl head(prefix, QUrl::StrictMode);
    // True for codes 33 to 126, the visible ASCII characters. Such a path is appended as it is;
    // one with a space or a Cyrillic letter goes through QUrl's encoding instead.
    const bool asciiPath = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; });
    request.url = head.isValid() && asciiPath ? head.toString(QUrl::FullyEncoded) + path : url.toString(QUrl::FullyEncoded);
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // A copy, because token_ may change while the request is under way; the 401 check below needs
    // the token that was really sent. With auth on but no token held, the request goes out without
    // the header.
    const QString sentToken = auth ? token_ : QString();
    if (!sentToken.isEmpty())
        request.headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + sentToken);
    if (body)
        request.body = std::move(*body);
    request.timeout = timeout_;
    // The same limit for the request as a whole, 30 seconds unless setTimeout() changed it.
    request.totalTimeout = timeout_;
    // A redirect could lead round the HTTPS rule and take the token along.
    request.followRedirects = false;
    request.reuseConnection = false;
    request.maxBodyBytes = maxReplyBytes;

    const HTTPResult result = co_await HTTPEngine::shared().request(std::move(request));
    // No usable answer came. Answers that refuse the request are judged below, by status and body.
    if (!result.ok())
        throw TransportError(result.error, result.errorText);

    // Stays an empty object when the body is not JSON or not an object, so the lookups below need
    // no special case.
    JSONValue reply = JSONValue::object();
    // A large reply (an opened share) is read off the main thread.
    constexpr qsizetype readInPlace = 256 * 1024;
    std::optional<JSONValue> parsed;
    // Up to 262144 bytes are parsed here, as a trip to another thread is not worth it for a small
    // reply.
    if (result.body.size() > readInPlace) {
        auto reading = inBackground<std::optional<JSONValue>>(
            [bytes = result.body] { return JSONValue::parseUtf8(bytes).value; });
        parsed = co_await std::move(reading);
    } else {
        parsed = JSONValue::parseUtf8(result.body).value;
    }
    if (parsed && parsed->isObject())
        reply = std::move(*parsed);
    const int status = result.status;
    // Points into reply, which must therefore not be changed or moved from before the last use of
    // code.
    const JSONValue* code = stringMember(reply, u"error");

    // Only the session that was sent ends: a sign-in meanwhile keeps its own.
    if (status == 401 && !sentToken.isEmpty() && sentToken == token_ && reply.size() > 0 && code
        && code->stringView() == u"unauthorized")
        forget();
    // Success needs both a 2xx status and "ok": true. A 200 with an HTML page in it falls through
    // and is thrown as "http_200".
    if (status >= 200 && status <= 299 && reply.size() > 0) {
        const JSONValue* ok = reply.find(u"ok");
        if (ok && ok->isBool() && ok->toBool())
            co_return reply;
    }
    const std::optional<QString> codeText = code ? std::optional(code->toString()) : std::nullopt;
    const JSONValue* message = stringMember(reply, u"message");
    const QString text = message ? message->toString()
                                 : L10n::tr(L10nText::of("Server error {1}", status),
                                            L10nText::of("Ошибка сервера {1}", status));
    // Without a code in the reply the status makes one: a 502 with a plain text body gives
    // "http_502" and the message "Server error 502".
    throw AccountError(codeText.value_or(QStringLiteral("http_") + QString::number(status)),
                       localized(codeText, text));
}

QString Account::localized(const std::optional<QString>& code, const QString& message)
{
    if (L10n::lang() != u"ru" || !code)
        return message;
    static const std::map<QString, QString> russian = {
        {"invalid_credentials", "Неверная почта или пароль"},
        {"not_verified", "Сначала подтвердите почту: мы отправили код"},
        {"locked", "Слишком много неудачных попыток. Подождите или сбросьте пароль"},
        {"bad_code", "Неверный код"},
        {"code_expired", "Код устарел, запросите новый"},
        {"challenge_expired", "Войдите заново"},
        {"weak_password", "Пароль слишком слабый"},
        {"bad_email", "Введите корректную почту"},
        {"rate_limited", "Слишком много запросов, попробуйте позже"},
        {"mail_disabled", "На сервере не настроена почта"},
        {"totp_required", "Введите код из приложения-аутентификатора"},
        {"bad_totp", "Неверный код аутентификатора. Запросите новый код на почту и попробуйте снова"},
        {"not_found", "Не найдено или доступ отозван"},
        {"no_keys", "Этот человек ещё не открывал MirelTo после входа в аккаунт"},
        {"expired", "Срок действия истёк"},
        {"used_up", "Ссылку уже открыли разрешённое число раз"},
        {"login_required", "Войдите в аккаунт MirelTo, чтобы открыть"},
        {"too_many_devices", "Удалите старое устройство в списке устройств"},
        {"quota", "Слишком много активных ссылок, отзовите старые"},
        {"bad_recipient", "Устройство получателя изменилось, найдите его снова"},
        {"unauthorized", "Сеанс истёк, войдите снова"},
    };
    // A code without an entry, such as "http_502", keeps the message it came with.
    const auto it = russian.find(*code);
    return it == russian.end() ? message : it->second;
}

QString Account::describe(std::exception_ptr failure)
{
    // Rethrowing is the only way to learn the type inside an exception_ptr. The handlers are tried
    // in order, so the two specific types stand before std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& e) {
        return e.message;
    } catch (const TransportError& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return L10n::tr("Something went wrong.", "Что-то пошло не так.");
}

void Account::run(Task<void> action)
{
    // Counts the actions under way. With two overlapping ones it goes 1, 2, 1, 0, and busy is
    // switched off only at 0.
    ++running_;
    setBusy(true);
    // Old messages are cleared before the action is spawned, so nothing that the action itself
    // sets can be wiped.
    setError(QString());
    setNotice(QString());
    tasks_.spawn(std::move(action), [this](std::exception_ptr failure) {
        if (failure)
            setError(describe(failure));
        // Overlapping actions: busy stays on until the last one ends.
        if (--running_ == 0)
            setBusy(false);
    });
}

Task<void> Account::adopt(JSONValue reply)
{
    const JSONValue* token = stringMember(reply, u"token");
    // Checked before anything changes, so a malformed reply leaves the present session and the
    // pending sign-in values as they were.
    if (!token || !token->stringView().startsWith(tokenPrefix))
        throw AccountError(QStringLiteral("bad_response"), QStringLiteral("Bad response"));
    // A session that could not outlive this run is refused rather than kept in a file.
    co_await requireKeyring();
    // Must be set before registerKey(), whose request is authorised with token_.
    token_ = token->toString();
    const QString stored = token_;
    // Not waited for. The job takes a copy because it runs on the keyring thread, where token_
    // must not be read.
    KeychainStore::post([stored] { keychain().set(tokenItem, stored); });
    setPendingEmail(QString(), PendingFlow::none);
    setPendingChallenge(QString());
    const JSONValue* user = reply.find(u"user");
    apply(user && user->isObject() ? user : nullptr);
    // May throw to the caller; by then the token is held and its storing is under way, so the
    // session stays. refresh() puts its own failures into error().
    co_await registerKey();
    co_await refresh();
}

void Account::apply(const JSONValue* record)
{
    if (!record || !record->isObject() || record->size() == 0)
        return;
    // A record without an id or e-mail is ignored as a whole, so a partial reply never blanks the
    // known user. A missing "twoFactor" counts as off.
    const auto id = integerOf(record->find(u"id"));
    const JSONValue* email = stringMember(*record, u"email");
    if (!id || !email)
        return;
    const JSONValue* twoFactor = record->find(u"twoFactor");
    AccountUser user{*id, email->toString(), textOf(*record, u"name"),
                     twoFactor && twoFactor->isBool() && twoFactor->toBool()};
    setUser(user);
    // Cached for the next start, where load() reads it back through fromJson().
    const JSONWriteResult written = user.json().write({});
    if (written.ok)
        defaults().setData(userKey, written.bytes);
}

Task<void> Account::registerKey()
{
    // Without this the public keys could be empty strings, and the service would be given a device
    // that nobody can encrypt to.
    co_await requireKeyring();
    JSONValue body = JSONValue::object({
        {QStringLiteral("deviceId"), deviceID_},
        {QStringLiteral("name"), deviceName()},
        {QStringLiteral("encKey"), encPublicKey()},
        {QStringLiteral("signKey"), signPublicKey()},
    });
    const JSONValue reply = co_await call(QStringLiteral("PUT"), QStringLiteral("/me/keys"), std::move(body), true);
    const JSONValue* key = reply.find(u"key");
    // A reply without a usable key clears the id rather than leaving that of an earlier key.
    setKeyID(key && key->isObject() ? integerOf(key->find(u"id")) : std::nullopt);
}

Task<void> Account::refresh()
{
    co_await ready();
    if (token_.isEmpty())
        co_return;
    // Failures are only collected here and judged after the block. Whatever was set before the
    // failing request stays: if "/me/sessions" fails, the new user and devices are kept.
    std::exception_ptr failure;
    try {
        const JSONValue me = co_await call(QStringLiteral("GET"), QStringLiteral("/me"), std::nullopt, true);
        const JSONValue* user = me.find(u"user");
        apply(user && user->isObject() ? user : nullptr);
        std::vector<AccountDeviceKey> keys;
        for (const JSONValue& record : objectsOf(me, u"keys"))
            if (auto key = deviceKey(record))
                keys.push_back(std::move(*key));
        setDevices(std::move(keys));

        const QString ownKey = encPublicKey();
        const auto own = std::find_if(devices_.begin(), devices_.end(), [&](const AccountDeviceKey& key) {
            // Both the device id and the key must match. If the keyring lost the key and load()
            // made a new one, the service still lists the old key under this id, and registering
            // again replaces what it knows. An empty own key never matches.
            return key.deviceId == deviceID_ && key.encKey == ownKey && !ownKey.isEmpty();
        });
        if (own != devices_.end())
            setKeyID(own->id);
        else
            co_await registerKey();

        const JSONValue list =
            co_await call(QStringLiteral("GET"), QStringLiteral("/me/sessions"), std::nullopt, true);
        std::vector<AccountSession> sessions;
        for (const JSONValue& record : objectsOf(list, u"sessions"))
            if (auto session = sessionOf(record))
                sessions.push_back(std::move(*session));
        setSessions(std::move(sessions));
        // Comes last, so a failure in an earlier request also skips the shares.
        co_await loadShares();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& e) {
        // The transport has signed out already; the form says the rest.
        if (e.code == u"unauthorized")
            co_return;
    } catch (...) {
    }
    setError(describe(failure));
}

void Account::forget()
{
    // Cleared first, so that signedIn() is already false when the signals below reach their
    // listeners.
    token_.clear();
    KeychainStore::post([] { keychain().set(tokenItem, std::nullopt); });
    defaults().remove(userKey);
    setUser(std::nullopt);
    setKeyID(std::nullopt);
    setDevices({});
    setSessions({});
    if (!sent_.empty()) {
        sent_.clear();
        Q_EMIT sentChanged();
    }
    if (!inbox_.empty()) {
        inbox_.clear();
        Q_EMIT inboxChanged();
    }
}

std::optional<AccountDeviceKey> Account::deviceKey(const JSONValue& record)
{
    const auto id = integerOf(record.find(u"id"));
    const JSONValue* enc = stringMember(record, u"encKey");
    const JSONValue* sign = stringMember(record, u"signKey");
    // A device without both public keys cannot be used for sharing, so its record is dropped; a
    // missing name or date does not matter.
    if (!id || !enc || !sign)
        return std::nullopt;
    return AccountDeviceKey{*id,          textOf(record, u"deviceId"), textOf(record, u"name"), enc->toString(),
                            sign->toString(), date(record.find(u"lastSeenAt"))};
}

QDateTime Account::date(const JSONValue* value)
{
    // Years 1 to 9999, which QDateTime holds.
    constexpr double earliest = -62135596800000.0;
    constexpr double latest = 253402300799999.0;
    if (!value || !value->isNumber() || !std::isfinite(value->toDouble()))
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // Clamped before the cast, because converting a double that qint64 cannot hold is undefined. A
    // value of 1e300 becomes the last millisecond of the year 9999.
    const double ms = std::clamp(value->toDouble(), earliest, latest);
    // Rounds towards the past on both sides of 1970: 1500.7 gives 1500 and -0.5 gives -1, where a
    // plain cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ms)), Qt::UTC);
}

JSONValue Account::device() const
{
    return JSONValue::object({
        {QStringLiteral("device"), deviceName()},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("appVersion"), AppInfo::appVersion()},
        {QStringLiteral("locale"), L10n::lang()},
    });
}

QString Account::deviceName(const QString& machineInfoPath, const QString& hostName)
{
    QFile file(machineInfoPath);
    if (file.open(QIODevice::ReadOnly)) {
        // A small file; anything larger is not machine-info.
        const QString text = QString::fromUtf8(file.read(64 * 1024));
        for (QStringView line : QStringView(text).split(u'\n')) {
            line = line.trimmed();
            if (!line.startsWith(u"PRETTY_HOSTNAME="))
                continue;
            // 16 is the length of "PRETTY_HOSTNAME=". An empty value does not end the search; a
            // later line or the host name may still supply a name.
            const QString name = unquoted(line.mid(16)).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    if (!hostName.trimmed().isEmpty())
        return hostName.trimmed();
    return QStringLiteral("Linux");
}

QString Account::deviceName()
{
    return deviceName(QStringLiteral("/etc/machine-info"), QSysInfo::machineHostName());
}

// This setter and those below store the value first and signal afterwards, so a listener reads the
// new state, and an equal value is not signalled.
void Account::setError(const QString& text)
{
    if (error_ == text)
        return;
    error_ = text;
    Q_EMIT errorChanged();
}

void Account::setNotice(const QString& text)
{
    if (notice_ == text)
        return;
    notice_ = text;
    Q_EMIT noticeChanged();
}

void Account::setPendingEmail(const QString& email, PendingFlow flow)
{
    // Keeps the rule that there is no flow without an e-mail, whatever the caller passed.
    if (email.isEmpty())
        flow = PendingFlow::none;
    // The flow goes first, so a listener to pendingEmailChanged already sees the flow that belongs
    // to the new address.
    if (pendingFlow_ != flow) {
        pendingFlow_ = flow;
        Q_EMIT pendingFlowChanged();
    }
    if (pendingEmail_ != email) {
        pendingEmail_ = email;
        Q_EMIT pendingEmailChanged();
    }
}

void Account::setPendingChallenge(const QString& challenge)
{
    if (pendingChallenge_ == challenge)
        return;
    pendingChallenge_ = challenge;
    Q_EMIT pendingChallengeChanged();
}

void Account::setPendingLink(std::optional<QString> link)
{
    // No link and an empty link are different values here, so going from one to the other is
    // signalled.
    if (pendingLink_ == link)
        return;
    pendingLink_ = std::move(link);
    Q_EMIT pendingLinkChanged();
}

void Account::setShowShares(bool on)
{
    if (showShares_ == on)
        return;
    showShares_ = on;
    Q_EMIT showSharesChanged();
}

void Account::setBusy(bool on)
{
    if (busy_ == on)
        return;
    busy_ = on;
    Q_EMIT busyChanged();
}

void Account::setUser(std::optional<AccountUser> user)
{
    if (user_ == user)
        return;
    user_ = std::move(user);
    Q_EMIT userChanged();
}

void Account::setKeyID(std::optional<qint64> id)
{
    if (keyID_ == id)
        return;
    keyID_ = id;
    Q_EMIT keyIDChanged();
}

void Account::setDevices(std::vector<AccountDeviceKey> list)
{
    // A refresh that brings the same list again ends here, so the views are not rebuilt for
    // nothing.
    if (devices_ == list)
        return;
    devices_ = std::move(list);
    Q_EMIT devicesChanged();
}

void Account::setSessions(std::vector<AccountSession> list)
{
    if (sessions_ == list)
        return;
    sessions_ = std::move(list);
    Q_EMIT sessionsChanged();
}

JSONValue AccountUser::json() const
{
    return JSONValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("name"), name},
        {QStringLiteral("twoFactor"), twoFactor},
    });
}

std::optional<AccountUser> AccountUser::fromJson(const JSONValue& value)
{
    const auto id = integerOf(value.find(u"id"));
    const JSONValue* email = stringMember(value, u"email");
    const JSONValue* name = stringMember(value, u"name");
    const JSONValue* twoFactor = value.find(u"twoFactor");
    // Stricter than apply(), which takes replies of the service: this reads what json() wrote, and
    // that has all four members. A damaged cache entry gives no user instead of a half-filled one.
    if (!value.isObject() || !id || !email || !name || !twoFactor || !twoFactor->isBool())
        return std::nullopt;
    return AccountUser{*id, email->toString(), name->toString(), twoFactor->toBool()};
}

} // namespace mirelto
