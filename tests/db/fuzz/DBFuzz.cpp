// Fuzz targets over everything the database drivers read from a server.

#include "fuzz/FuzzTarget.h"

#include "db/PGSCRAM.h"
#include "db/PGWire.h"
#include "db/PostgresDriver.h"
#include "db/RESP.h"
#include "db/RedisDriver.h"
#include "db/TCPStream.h"

#include <QtEndian>

namespace mirelto::fuzz {

namespace {

// The first byte chooses how much one receive delivers (0: everything at
// once); the rest is what the server sends.
std::deque<QByteArray> receives(QByteArrayView input)
{
    // With the first byte 3, the rest "abcdefgh" arrives as "abc", "def" and "gh". An empty input
    // gives no receives at all.
    std::deque<QByteArray> chunks;
    if (input.isEmpty())
        return chunks;
    // The cast keeps bytes from 128 up positive; as a signed char they would give a negative step.
    const qsizetype size = static_cast<unsigned char>(input.front());
    const QByteArrayView bytes = input.sliced(1);
    const qsizetype step = size == 0 ? std::max<qsizetype>(1, bytes.size()) : size;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        chunks.emplace_back(bytes.sliced(at, std::min(step, bytes.size() - at)).toByteArray());
    return chunks;
}

// A literal with its zero bytes, without the closing one.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    // The length is passed explicitly because a QByteArray built from the pointer alone ends at
    // the first zero byte. N counts the closing zero, so a literal of "a\0" gives 2 bytes.
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray pg(char type, QByteArrayView body)
{
    return PGWire::message(QLatin1Char(type), body);
}

QByteArray int32(qint32 v)
{
    char word[4];
    // PostgreSQL sends integers in network byte order: 42 becomes 00 00 00 2a.
    qToBigEndian(v, word);
    return QByteArray(word, 4);
}

void checkCodec(QByteArrayView bytes)
{
    // The decoders get the raw input as a message body, without framing or a login, so damaged
    // bodies reach them directly.
    const auto fields = PGWire::errorFields(bytes);
    const QString error = PGWire::errorMessage(bytes);
    require(!error.isEmpty(), "an error text is never empty");
    // A field takes at least its type byte, so more fields than bytes would mean that some were
    // made up.
    require(fields.size() <= bytes.size(), "no more fields than bytes");
    // A short body may announce thousands of fields; those add time, not
    // paths.
    if (PGReader(bytes).int16() <= 64) {
        // The announced count was at most 64, and a decoder may return fewer entries when the body
        // runs out but never more.
        const auto columns = PGWire::rowDescription(bytes);
        require(qsizetype(columns.size()) <= 64, "no more columns than the count");
        const auto row = PGWire::dataRow(bytes);
        require(qsizetype(row.size()) <= 64, "no more cells than the count");
    }

    const QString text = QString::fromUtf8(bytes);
    const auto attrs = PGSCRAM::attributes(text);
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
        require(!it.key().contains(u',') && !it.value().contains(u','), "attributes never hold a comma");
    PGSCRAM scram;
    // The password and nonce are fixed so that the same input takes the same path each time. A
    // server nonce has to begin with the client's, here "fuzz".
    scram.password = QStringLiteral("pencil");
    scram.clientNonce = QStringLiteral("fuzz");
    int rounds = 0;
    // The callback can stop the key derivation. It lets four calls pass and returns an error on
    // the fifth, so an input naming a huge iteration count cannot hold up the fuzzer.
    const auto final = scram.clientFinal(text, [&rounds]() -> std::optional<DBError> {
        if (++rounds > 4)
            return DBError {QStringLiteral("enough")};
        return std::nullopt;
    });
    if (final.ok()) {
        require(final.value().startsWith(QStringLiteral("c=biws,r=fuzz")), "the final message carries our nonce");
        // 32 bytes is the size of a SHA-256 result, which the driver needs later to check the
        // server's final message.
        require(scram.serverSignature.size() == 32, "a signature is kept");
    }
}

int postgres(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte only sets the receive size, so the codec does not see it. An empty input is
    // passed as it is, because sliced(1) needs at least one byte.
    checkCodec(input.isEmpty() ? input : input.sliced(1));

    DBConnection connection;
    connection.user = QStringLiteral("fuzz");
    // Small limits, so that truncation is reached too.
    constexpr int rowCap = 8;
    PostgresDriver driver(connection, QStringLiteral("pencil"), rowCap, 4096);
    auto stream = TCPStream::fromMemory(receives(input));
    // One stream serves the whole run: login, query and tree each go on from where the one before
    // stopped reading. The 50 ms limit keeps a login from waiting long.
    const auto loggedIn = driver.login(std::move(stream), TCPStream::Clock::now() + std::chrono::milliseconds(50));
    if (!loggedIn.ok()) {
        // A refused login is the usual outcome for random bytes and no finding; only a failure
        // without a text is one.
        require(!loggedIn.error().message.isEmpty(), "a failure has a text");
        return 0;
    }
    require(driver.connected(), "a login that worked keeps its stream");

    // The SQL is fixed because the replies are already in memory and do not depend on what is
    // asked.
    const auto results = driver.execute(QStringLiteral("SELECT 1"));
    if (results.ok()) {
        for (const DBResultSet& r : results.value()) {
            require(qsizetype(r.rows.size()) <= rowCap, "the row cap holds");
            require(r.ms >= 0, "durations count forward");
        }
    } else {
        require(!results.error().message.isEmpty(), "a failed run has a text");
    }
    // Runs even after a failed query, to see that the driver copes with whatever state and bytes
    // the failure left behind.
    const auto tree = driver.tree(QStringLiteral("a"));
    if (tree.ok()) {
        for (const DBTreeNode& group : tree.value()) {
            // A group must never be empty, and its detail is the number of its leaves in digits,
            // such as "3" for three.
            require(group.children && !group.children->empty(), "a group holds its leaves");
            require(group.detail == QString::number(group.children->size()), "a group counts its leaves");
            for (const DBTreeNode& leaf : *group.children)
                require(leaf.query && leaf.query->startsWith(QStringLiteral("SELECT * FROM \"")) && !leaf.children,
                        "a leaf carries its quoted query");
        }
    }
    driver.close();
    require(!driver.connected(), "close ends the stream");
    return 0;
}

QList<QByteArray> postgresSeeds()
{
    // The shortest complete login: authentication accepted, one parameter, the backend's key and
    // ready for query. The version literal is split because "\015" in one piece would be read as a
    // single octal escape instead of a zero byte and "15".
    const QByteArray ok = pg('R', int32(0)) + pg('S', raw("server_version\0" "15\0"))
                        + pg('K', int32(42) + int32(7)) + pg('Z', "I");
    // Each field ends with a zero byte, and one more zero closes the list, hence the two at the
    // end.
    const QByteArray error = pg('E', raw("SFATAL\0Mno\0DDetail\0HHint\0P7\0C28P01\0\0"));
    // The leading character is the receive size: '\0' delivers a seed whole, '\3' repeats the
    // plain login in pieces of 3 bytes, and '\1' sends single bytes. The seeds walk through the
    // kinds of authentication, refusals and broken lengths, so the fuzzer starts from inputs that
    // already get past the framing.
    QList<QByteArray> seeds {
        '\0' + ok,
        '\3' + ok,
        '\0' + pg('R', int32(3)) + ok,
        '\0' + pg('R', int32(5) + "\1\2\3\4") + ok,
        '\1' + pg('R', int32(5) + "\1\2") + error,
        '\0' + pg('R', int32(10) + raw("SCRAM-SHA-256\0\0"))
            + pg('R', int32(11) + "r=fuzzsrv,s=QUJD,i=4096") + pg('R', int32(12) + "v=AAAA") + ok,
        '\0' + pg('R', int32(10) + raw("SCRAM-SHA-256-PLUS\0\0")),
        '\0' + pg('R', int32(12)) + ok,
        '\0' + error,
        '\0' + pg('N', raw("SNOTICE\0Mhello\0\0")) + ok,
        '\0' + QByteArray::fromHex("5200000003"),
        '\0' + QByteArray::fromHex("527fffffff"),
        '\0' + QByteArray::fromHex("5200000004") + pg('Z', "I"),
        "r=fuzzX,s=QUJD==,i=+3,e=x",
    };
    // Query exchanges after a login.
    const QByteArray columns = pg('T', QByteArray::fromHex("0002") + raw("a\0") + QByteArray(18, '\0') + raw("b\0")
                                           + QByteArray(18, '\0'));
    // One filled cell and one NULL, which the protocol marks with a length of -1 and no bytes.
    const QByteArray row = pg('D', QByteArray::fromHex("0002" "00000001" "31" "ffffffff"));
    // The command's completion is followed by ready for query, which tells the driver that the
    // exchange is over.
    const QByteArray done = pg('C', raw("SELECT 2\0")) + pg('Z', "I");
    // An answer for tree(): a single row with "public", "a" and "VIEW", whose lengths 6, 1 and 4
    // are written before them.
    const QByteArray catalog = pg('T', QByteArray::fromHex("0003") + raw("s\0") + QByteArray(18, '\0') + raw("n\0")
                                           + QByteArray(18, '\0') + raw("t\0") + QByteArray(18, '\0'))
                             + pg('D', QByteArray::fromHex("0003" "00000006") + "public" + QByteArray::fromHex("00000001") + "a"
                                           + QByteArray::fromHex("00000004") + "VIEW")
                             + pg('C', raw("SELECT 1\0")) + pg('Z', "I");
    // Each seed puts a login before its query exchange, and where a catalog follows, tree() has an
    // answer left to read. The others end in an error after a completed command, in an error
    // during a copy, or with ten rows that no column description precedes, two more than rowCap.
    seeds << '\0' + ok + columns + row + row + done + catalog
          << '\7' + ok + columns + row + pg('E', raw("SERROR\0Mboom\0\0")) + pg('Z', "I") + catalog
          << '\0' + ok + pg('C', raw("CREATE TABLE\0")) + pg('E', raw("Mlate\0\0")) + pg('Z', "I")
          << '\0' + ok + pg('I', {}) + pg('G', QByteArray::fromHex("000000")) + pg('E', raw("Mcopy\0\0")) + pg('Z', "I")
          << '\0' + ok + row + row + row + row + row + row + row + row + row + row + done;
    return seeds;
}

// Replies read whole and in receives agree; typed lines split into
// arguments that encode and parse back unchanged; the driver's pipeline and
// tree over the same bytes end cleanly.
int redis(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArrayView bytes = input.isEmpty() ? input : input.sliced(1);

    const auto whole = RESP::parse(bytes);
    RESPReader reader;
    QByteArray grown;
    // Stays empty when the receives run out before the reader has decided.
    std::optional<RESPReader::Result> stepwise;
    for (const QByteArray& chunk : receives(input)) {
        grown += chunk;
        // The reader is kept between rounds and gets everything received so far, not just the new
        // chunk. The loop stops at the first outcome other than incomplete.
        auto r = reader.read(grown);
        if (r.outcome != RESPReader::Outcome::incomplete) {
            stepwise = std::move(r);
            break;
        }
    }
    if (whole) {
        require(stepwise && stepwise->outcome == RESPReader::Outcome::value, "a whole reply is read in receives too");
        // Comparing next as well as the value shows that both readings end at the same byte; a
        // difference there would misplace the following reply in a pipeline.
        require(stepwise->value == whole->value && stepwise->next == whole->next, "both readings agree");
        (void)whole->value.display();
        (void)whole->value.text();
    } else {
        // The whole parse gives nothing for both unfinished and malformed bytes, so the stepwise
        // reader may have no result or report malformed, but must not produce a value.
        require(!stepwise || stepwise->outcome == RESPReader::Outcome::malformed, "a partial reply stays partial");
    }

    const QString line = QString::fromUtf8(bytes);
    for (const QStringList& args : RedisDriver::commands(line)) {
        // A typed line may hold several commands. Each one has to survive quoting, encoding and
        // parsing with the same number of arguments and the same text.
        const auto back = RESP::parse(RESP::encode(args));
        require(back && back->value.elements && qsizetype(back->value.elements->size()) == args.size(),
                "an encoded command parses back");
        for (qsizetype i = 0; i < args.size(); ++i)
            require((*back->value.elements)[size_t(i)].text() == args[i], "each argument comes back unchanged");
    }

    RedisDriver driver(DBConnection {}, QString());
    // The driver is handed a stream directly, so no connect takes place. The receives are built
    // again from the input because the stream consumes its own.
    driver.adopt(TCPStream::fromMemory(receives(input)));
    const auto replies = driver.pipeline({{"GET", "a"}, {"GET", "b"}});
    if (replies.ok())
        require(replies.value().size() == 2, "one reply per command");
    // Reads on in the same stream after the pipeline, so it sees whatever the two replies left
    // over.
    const auto tree = driver.tree(QString());
    if (tree.ok())
        for (const DBTreeNode& leaf : tree.value())
            require(!leaf.children && (!leaf.query || RedisDriver::commands(*leaf.query).size() == 1),
                    "a leaf's query is one command");
    driver.close();
    return 0;
}

QList<QByteArray> redisSeeds()
{
    return {
        QByteArray("\0+OK\r\n"),
        QByteArray("\3*2\r\n$1\r\na\r\n*2\r\n$1\r\nb\r\n:2\r\n"),
        QByteArray("\1$-1\r\n*-1\r\n*0\r\n-ERR x\r\n"),
        QByteArray("\5*2\r\n$1\r\n0\r\n*2\r\n$2\r\nk1\r\n$2\r\n\xff\xfe\r\n+string\r\n:5000\r\n+hash\r\n:-1\r\n"),
        QByteArray("\0*2\r\n$1\r\n7\r\n*1\r\n$1\r\na\r\n*2\r\n$1\r\n0\r\n*0\r\n"),
        QByteArray("\0SET k \"a \\\"b\" 'c d'\nGET k\r# x\n"),
        QByteArray("\2%1\r\n_\r\n$abc\r\n"),
    };
}

} // namespace

QList<Target> targets()
{
    // Each entry joins a target's name to the function that runs one input and the function that
    // supplies its starting seeds.
    return {
        {"db.postgres", postgres, postgresSeeds},
        {"db.redis", redis, redisSeeds},
    };
}

} // namespace mirelto::fuzz
