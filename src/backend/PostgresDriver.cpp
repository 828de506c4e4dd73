/*
 * Opens a stream to the server, logs in over it, and frames the messages that pass in both
 * directions. connect() opens the stream and hands it to login(), which stores it and runs
 * authenticate(); that loops over readMessage() and send() until the server reports ReadyForQuery.
 * A non-null stream_ is what counts as connected, so a failed read, write or login resets it and
 * later calls get "Not connected". One cancel_ object is shared with the stream and also polled
 * while SCRAM salts the password.
 */
#include "backend/PostgresDriver.h"

#include "backend/PGSCRAM.h"
#include "backend/PGWire.h"
#include "localisation/FeatureStrings.h"

#include <QStringList>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

#include <optional>

namespace mirelto {

namespace {

// The longest body a length word may announce (the protocol's own bound).
constexpr quint32 maxBody = 0x1FFFFFFF;
const QString scramMechanism = QStringLiteral("SCRAM-SHA-256");

DBError signatureMismatch()
{
    return {BL::t("The server signature did not match", "Подпись сервера не совпала")};
}

} // namespace

PostgresDriver::PostgresDriver(DBConnection connection, QString password, int rowCap, qsizetype byteBudget)
    : connection_(std::move(connection))
    , password_(std::move(password))
    , rowCap_(rowCap)
    , byteBudget_(byteBudget)
    , cancel_(std::make_shared<DBCancel>())
{
}

PostgresDriver::~PostgresDriver() = default;

// Looks up the effective user in the password database and falls back to USER when that fails, for
// example when the entry does not fit in the scratch buffer.
QString PostgresDriver::loginName()
{
    passwd entry {};
    passwd* found = nullptr;
    char scratch[4096];
    if (::getpwuid_r(::geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

// Touches only cancel_, which is set in the constructor, and never stream_, which the driver
// thread may be replacing or resetting at that moment.
void PostgresDriver::cancel()
{
    cancel_->fire();
}

DBError PostgresDriver::notConnected()
{
    return {BL::t("Not connected", "Нет подключения")};
}

DBError PostgresDriver::brokenMessage()
{
    return {BL::t("Broken message from the server", "Повреждённое сообщение от сервера")};
}

// Hands the error back so that a caller can close the stream and report the cause in one
// statement. A message body read earlier is no longer valid afterwards.
DBError PostgresDriver::dropStream(DBError error)
{
    stream_.reset();
    return error;
}

DBResult<DBDone> PostgresDriver::send(const QByteArray& bytes)
{
    if (!stream_)
        return notConnected();
    auto sent = stream_->write(bytes);
    if (!sent.ok())
        return dropStream(sent.error());
    return DBDone {};
}

DBResult<PostgresDriver::Message> PostgresDriver::readMessage()
{
    if (!stream_)
        return notConnected();
    auto head = stream_->read(5);
    if (!head.ok())
        return dropStream(head.error());
    Message message;
    message.type = head.value().front();
    // The length counts its own four bytes but not the type byte: 5 means a one-byte body, 4 means
    // none, and 3 - 4u gives 0xFFFFFFFF, which is above maxBody.
    const quint32 length = qFromBigEndian<quint32>(head.value().data() + 1);
    // Below 4 (negative ones too) wraps round to a huge body.
    if (length - 4u > maxBody)
        return dropStream(brokenMessage());
    if (length > 4) {
        // The buffer grows as bytes arrive, never from the announced length.
        auto body = stream_->read(qsizetype(length - 4));
        if (!body.ok())
            return dropStream(body.error());
        message.body = body.value();
    }
    return message;
}

DBResult<DBDone> PostgresDriver::connect()
{
    // The deadline is fixed before the stream opens, so time spent opening comes off the login: if
    // opening takes 7 of the 10 seconds, 3 are left.
    const auto deadline = TCPStream::Clock::now()
        + std::chrono::duration_cast<TCPStream::Clock::duration>(std::chrono::duration<double>(connectSeconds));
    const bool tls = connection_.tls;
    auto stream = std::make_unique<TCPStream>(connection_.host, connection_.port, TCPStream::Options {tls, tls}, cancel_);
    auto opened = stream->open(connectSeconds);
    if (!opened.ok()) {
        // A failed TLS open is reported with a hint and is not retried without TLS.
        if (!tls)
            return opened.error();
        return DBError {BL::t("TLS failed. The server may not support SSL: ",
                              "Сбой TLS. Возможно, сервер не поддерживает SSL: ")
                        + opened.error().message};
    }
    return login(std::move(stream), deadline);
}

DBResult<DBDone> PostgresDriver::login(std::unique_ptr<TCPStream> stream, TCPStream::Clock::time_point deadline)
{
    // send() and readMessage() work on stream_, so it has to be in place before authenticate()
    // starts.
    stream_ = std::move(stream);
    stream_->setDeadline(deadline);
    auto done = authenticate(deadline);
    // A login that failed or ran out of time keeps no socket open; the
    // server is owed no goodbye.
    if (!done.ok())
        stream_.reset();
    return done;
}

DBResult<DBDone> PostgresDriver::authenticate(TCPStream::Clock::time_point deadline)
{
    // An empty user becomes the system login name and an empty database takes the user's name, so
    // user "app" alone connects to database "app". The same name goes into the MD5 answer below.
    const QString user = connection_.user.isEmpty() ? loginName() : connection_.user;
    const QString database = connection_.database.isEmpty() ? user : connection_.database;
    auto sent = send(PGWire::startup(user, database));
    if (!sent.ok())
        return sent.error();

    // Salting must not outlast a Disconnect or the connect's limit.
    auto stop = [this, deadline]() -> std::optional<DBError> {
        // Cancellation is tested first, so a login that is both cancelled and late reports the
        // cancellation.
        if (cancel_->fired())
            return DBError {TCPStream::cancelledText()};
        if (TCPStream::Clock::now() >= deadline)
            return DBError {TCPStream::timedOutText()};
        return std::nullopt;
    };

    // Carries the exchange from code 10, which creates it, through 11 and 12, which need its
    // earlier steps.
    std::optional<PGSCRAM> scram;
    // Once SASL has begun, only a verified server signature lets the login
    // end: a server must not skip its proof.
    bool saslBegun = false;
    bool serverProved = false;
    for (;;) {
        auto message = readMessage();
        if (!message.ok())
            return message.error();
        // The body is a view that lasts until the next read, so each answer is built from it
        // before the loop comes round.
        const QByteArrayView body = message.value().body;
        switch (message.value().type) {
        case 'R': {
            PGReader reader(body);
            const qint32 code = reader.int32();
            QByteArray answer;
            switch (code) {
            // Acceptance alone does not finish the login; the loop keeps reading until 'Z'
            // arrives.
            case 0:
                if (saslBegun && !serverProved)
                    return signatureMismatch();
                break;
            case 3:
                answer = PGWire::message(QLatin1Char('p'), PGWire::cstring(password_));
                break;
            case 5: {
                const QByteArrayView salt = reader.bytes(4);
                answer = PGWire::message(QLatin1Char('p'), PGWire::cstring(PGWire::md5Password(user, password_, salt)));
                break;
            }
            case 10: {
                QStringList mechanisms;
                // The list is a run of NUL-terminated names closed by one more NUL. That last
                // single byte fails the test for 2, so no empty name is added.
                while (body.size() - reader.position >= 2)
                    mechanisms << reader.cstring();
                if (!mechanisms.contains(scramMechanism))
                    return DBError {BL::t(L10nText::of("Unsupported auth: {1}", mechanisms.join(QStringLiteral(", "))),
                                          L10nText::of("Неподдерживаемая аутентификация: {1}",
                                                       mechanisms.join(QStringLiteral(", "))))};
                scram = PGSCRAM::make(password_);
                saslBegun = true;
                answer = PGWire::saslInitial(scramMechanism, scram->clientFirst());
                break;
            }
            case 11: {
                if (!scram)
                    return DBError {QStringLiteral("SCRAM")};
                // The salting happens in this call, which is why it is given stop to poll.
                auto final = scram->clientFinal(QString::fromUtf8(reader.rest()), stop);
                if (!final.ok())
                    return final.error();
                answer = PGWire::message(QLatin1Char('p'), final.value().toUtf8());
                break;
            }
            case 12:
                if (!scram || !scram->verifyFinal(QString::fromUtf8(reader.rest())))
                    return signatureMismatch();
                serverProved = true;
                break;
            default:
                return DBError {BL::t(L10nText::of("Unsupported auth method {1}", QString::number(code)),
                                      L10nText::of("Неподдерживаемый метод аутентификации {1}", QString::number(code)))};
            }
            // Codes 0 and 12 leave the answer empty; they expect no reply, so the loop simply
            // reads on.
            if (!answer.isEmpty()) {
                auto written = send(answer);
                if (!written.ok())
                    return written.error();
            }
            break;
        }
        case 'E':
            return DBError {PGWire::errorMessage(body)};
        case 'Z':
            // Repeats the check made for code 0, because a server could send 'Z' without ever
            // sending that code.
            if (saslBegun && !serverProved)
                return signatureMismatch();
            // Lifts the connect limit, which would otherwise cut off queries made later on this
            // stream.
            stream_->setDeadline(std::nullopt);
            return DBDone {};
        default:
            // ParameterStatus, BackendKeyData, notices.
            break;
        }
    }
}

// Calling it again does nothing. The result of the goodbye is ignored because the stream is
// dropped either way.
void PostgresDriver::close()
{
    if (!stream_)
        return;
    stream_->writeAtOnce(PGWire::terminate());
    stream_.reset();
}

} // namespace mirelto
