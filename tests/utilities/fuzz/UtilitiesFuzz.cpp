// Fuzz targets of the utility engines.

#include "fuzz/FuzzTarget.h"

#include "utilities/Base64Tool.h"
#include "utilities/CronExpression.h"
#include "utilities/TimestampTool.h"
#include "utilities/JWT.h"
#include "utilities/URLCoding.h"
#include "utilities/models/ModelGenerator.h"
#include "utilities/models/OrderedJSON.h"

#include <QSet>

#include <QString>

#include <cmath>

namespace mirelto::fuzz {

namespace {

// Bytes that are not valid UTF-8 become replacement characters, so any input gives a text to try.
QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Decodes the text directly and through output, and requires that both agree on whether it is
// valid.
int base64(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    // The parity of the length sets the flag. Both values get tried, yet the same input always
    // takes the same path and a failure can be repeated.
    const auto bytes = Base64Tool::decode(input, size % 2 == 0);
    // Four characters carry three bytes, and the 3 added covers rounding and a short last group. A
    // text of 20 characters may give at most 18 bytes.
    if (bytes)
        require(bytes->size() <= input.size() * 3 / 4 + 3, "decoded more bytes than the text can hold");
    const UtilityResult shown = Base64Tool::output(input, true, false, QStringLiteral("en"));
    // An empty text is no error. As output gets fixed flags while decode above gets either value,
    // this also requires that the flag does not decide whether a text decodes.
    require(shown.error == (!input.isEmpty() && !bytes), "the error flag follows the decoder");
    // Allows three characters for each previewed byte and 40 for the words around them, however
    // long the data is.
    if (shown.text.startsWith(u"Binary data, "))
        require(shown.text.size() <= 40 + Base64Tool::previewBytes * 3, "the binary preview stays at 256 bytes");
    return 0;
}

int url(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    if (const auto decoded = URLCoding::decode(input)) {
        // The comparison is between decoded texts, not encodings, since %e2%82%ac and %E2%82%AC
        // are two spellings of the same bytes.
        const auto again = URLCoding::decode(URLCoding::encode(*decoded));
        require(again && *again == *decoded, "decoding the encoding gives the text back");
    }
    for (const auto& [name, value] : URLCoding::queryItems(input))
        require(name.size() + value.size() <= input.size() * 2, "query items come from the text");
    return 0;
}

int jwt(const uint8_t* data, size_t size)
{
    const auto result = JWT::decode(text(data, size));
    // The results of the three calls are dropped; the point is that odd claims in a decoded token
    // must not bring them down. The state depends on the clock, so there is no fixed answer to
    // compare with.
    if (const auto* parts = std::get_if<JWTParts>(&result)) {
        (void)parts->state(QDateTime::currentDateTimeUtc());
        (void)parts->issued();
        (void)parts->notBefore();
    } else {
        require(!JWT::message(std::get<JWT::Failure>(result), QStringLiteral("en")).isEmpty(), "a failure has a text");
    }
    return 0;
}

// Zones with awkward clocks: Apia skipped the whole of 30 December 2011, and Lord Howe moves its
// clocks by half an hour. The list is static, so the zones are built once and the returned
// reference stays valid.
const QTimeZone& zone(unsigned pick)
{
    static const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone("Europe/Berlin"), QTimeZone("Pacific/Apia"),
                                      QTimeZone("Australia/Lord_Howe")};
    return zones[pick % 4];
}

int timestamp(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    // The length picks both the zone and the language: a remainder of 1 by four gives Berlin in
    // Russian, 2 gives Apia in English. The seed 2011-12-30 has 10 bytes, so it lands on Apia,
    // where that day does not exist.
    const QTimeZone& z = zone(unsigned(size));
    if (const auto t = TimestampTool::parse(input, z)) {
        require(std::isfinite(*t), "a moment is finite");
        const KeyValueList rows = TimestampTool::rows(*t, z, 1700000000, size % 2 ? QStringLiteral("ru") : QStringLiteral("en"));
        require(rows.size() == 6, "six rows");
    }
    return 0;
}

int cron(const uint8_t* data, size_t size)
{
    const auto parsed = CronExpression::parse(text(data, size));
    if (const auto* e = std::get_if<CronExpression>(&parsed)) {
        // The length also shifts the start, by 7919 seconds a byte, so the search does not always
        // begin at the same time of day.
        const QDateTime after = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(size) * 7919, Qt::UTC);
        const auto runs = e->next(after, 5, zone(unsigned(size)));
        require(runs.size() <= 5, "at most the runs asked for");
        // The first run is compared with the starting moment and each later one with the run
        // before it. Equal moments fail too, so a run may not be repeated where the clocks go
        // back.
        for (qsizetype i = 0; i < runs.size(); ++i)
            require(runs[i] > (i ? runs[i - 1] : after), "runs ascend after the moment");
        require(!e->description(size % 2 ? QStringLiteral("ru") : QStringLiteral("en")).isEmpty(), "a sentence");
    } else {
        require(!CronExpression::message(std::get<CronExpression::Failure>(parsed), QStringLiteral("en")).isEmpty(),
                "a failure has a text");
    }
    return 0;
}

// A compact writing of a value that reads back as the same value.
void write(const OrderedJSON& v, QByteArray& out)
{
    switch (v.kind()) {
    case OrderedJSON::Kind::Null:
        out += "null";
        return;
    case OrderedJSON::Kind::Bool:
        out += v.boolValue() ? "true" : "false";
        return;
    case OrderedJSON::Kind::Int:
    case OrderedJSON::Kind::Double:
        out += v.text().toLatin1();
        return;
    case OrderedJSON::Kind::String: {
        out += '"';
        for (char c : v.text().toUtf8()) {
            // Working byte by byte is enough, since no byte of a longer UTF-8 sequence equals a
            // quote or a backslash. Control characters go out as they are, so the round trip
            // counts on the reader taking them unescaped.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
        return;
    }
    case OrderedJSON::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.items().size(); ++i) {
            if (i)
                out += ',';
            write(v.items()[i], out);
        }
        out += ']';
        return;
    // Objects leave the switch and are written below it; the other kinds have returned by then.
    case OrderedJSON::Kind::Object:
        break;
    }
    out += '{';
    for (size_t i = 0; i < v.members().size(); ++i) {
        if (i)
            out += ',';
        // The key is wrapped as a string value so that it gets the same escaping as any other
        // string.
        write(OrderedJSON::string(v.members()[i].first), out);
        out += ':';
        write(v.members()[i].second, out);
    }
    out += '}';
}

// Reads the same bytes in two ways, into values and straight into a type, and requires the same
// verdict and the same type from both. The values are then written out and read again.
int orderedJson(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto v = OrderedJSON::parse(bytes);
    const auto type = ModelType::read(bytes);
    require(v.has_value() == type.has_value(), "both readers accept the same documents");
    // Both readers have agreed by now, so one test covers the two optionals dereferenced below.
    if (!v)
        return 0;
    require(ModelType::infer(*v) == *type, "types read from the text are those of the values");
    QByteArray again;
    write(*v, again);
    const auto w = OrderedJSON::parse(QByteArrayView(again));
    require(w && *w == *v, "a value written out reads back the same");
    return 0;
}

// Builds a model and checks that its names fit together, then runs the full generator on the same
// input, only to see that it gets through.
int models(const uint8_t* data, size_t size)
{
    ModelGenerator::Options options;
    // The length sets the options: a multiple of three makes all fields optional, and an even
    // length gives a root name with a space in it. Lengths 0 to 3 already cover the four
    // combinations.
    options.allOptional = size % 3 == 0;
    options.rootName = size % 2 ? QString() : QStringLiteral("my root");
    const auto m = ModelGenerator::model(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    const auto* built = std::get_if<ModelGenerator::Model>(&m);
    // An input that gives no model is an accepted outcome and ends the run.
    if (!built)
        return 0;
    require(!built->classes.isEmpty(), "a model has its root class");
    // The names are gathered before any field is looked at, because a field may refer to a class
    // that comes later in the list. A repeated name would leave the set smaller than the list.
    QSet<QString> names;
    for (const ModelClass& c : built->classes)
        names.insert(c.name);
    require(names.size() == built->classes.size(), "class names are unique");
    for (const ModelClass& c : built->classes) {
        QSet<QString> properties;
        for (const ModelField& f : c.fields) {
            properties.insert(f.name);
            for (const QString& target : f.typeNames)
                require(names.contains(target), "every nested class exists");
        }
        require(properties.size() == c.fields.size(), "property names are unique in a class");
    }
    (void)ModelGenerator::generate(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    return 0;
}

QList<QByteArray> orderedSeeds()
{
    // Besides a repeated key, a byte order mark and broken surrogate pairs, there are arrays
    // nested 512 deep and numbers that JSON does not allow, such as 01 and .5.
    return {R"({"b":1,"a":[1.5,-0,"x\u00e9\ud83d\ude00"],"b":{"\q":null}})", "\xEF\xBB\xBF[true,false]",
            "[" + QByteArray(511, '[') + QByteArray(511, ']') + "]", R"(["\ud83d\u0041", "\udead"])", "[01,+1,.5,1.]",
            "{\"a\":tru}", "[1,]"};
}

QList<QByteArray> modelSeeds()
{
    // user_id and userId in one object strain the unique property names, as the empty keys do. The
    // last three inputs have no object, or one mixed with a number.
    return {R"({"id":7,"first_name":"Ann","email":null,"address":{"city":"Oslo"},"items":[{"id":1,"name":"a"},{"id":2.5}]})",
            R"([[{"data":{"a":1},"type":{"b":[1,"x"]},"user_id":1,"userId":2}]])",
            R"({"billing":{"city":"A"},"shipping":{"city":"B"},"":{"":{}},"3d":[[]]})", "[1,{}]", "[]", "42"};
}

QList<QByteArray> timestampSeeds()
{
    // 9.2e24 and 1e30 lie on either side of the largest moment that fits; 2025-03-30 02:30 falls
    // into Berlin's spring gap.
    return {"1700000000", "1700000000000000000", "-0.0015", "0x1p60", "inf", "9.2e24", "1e30",
            "2025-01-31T10:00:00.250+02:00", "2025-03-30 02:30", "31.12.1969 23:59", "2011-12-30"};
}

QList<QByteArray> cronSeeds()
{
    // Among them are a day that never comes, one that comes only in leap years, and a list with an
    // empty item.
    return {"*/15 9-18 * * 1-5", "0 0 31 2 *", "30 2 * * *", "@yearly", "0 0 13 * 5", "10-40/15 * * jan-mar mon-fri",
            "1,,2 * * * *", "59 23 29 2 *", "0 0 * * 7"};
}

QList<QByteArray> base64Seeds()
{
    // Covers line breaks inside the text, the URL alphabet, padding that is missing, short or in
    // the middle, and letters outside the alphabet.
    return {"SGVsbG8sIHdvcmxkIQ==", "SGVsbG8\n  sIHdvcmxk\r\nIQ", "-_-_", "iVBORw0KGgoAAAANSUhEUg", "QQ=", "QQ==Q",
            "A", "  ", "\xd0\x9f\xd1\x80", "+/+/"};
}

QList<QByteArray> urlSeeds()
{
    // Has a cut-off escape, escapes whose bytes are not valid UTF-8, repeated and empty query
    // names, and a raw character that breaks off.
    return {"a%20b+c%2B", "%", "%e2%82%ac%E2%82%AC", "%ff", "https://h.test/p?a=1&a=2&b=&c#f", "?&&=x&%zz=%41",
            "a#b?c", "%C0%AF", "\xe2\x82"};
}

QList<QByteArray> jwtSeeds()
{
    return {"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxIiwiZXhwIjoxNzAwMDAwMDAwfQ.c2ln",
            "Bearer eyJhbGciOiJub25lIn0.eyJleHAiOiIxNzAwIn0.", "bearer\teyJ9.e30", "a.b.c.d", "e30.W10",
            "e30.eyJleHAiOjFlMzAwfQ", "e30.eyJpYXQiOi0xZTIwLCJuYmYiOjAuNX0"};
}

} // namespace

// Ties each target's name to its function and its seeds. The name is also what the libFuzzer test
// passes in MIRELTO_FUZZ_TARGET, so both kinds of run use this one list.
QList<Target> targets()
{
    return {
        {"utilities.base64", base64, base64Seeds},
        {"utilities.url", url, urlSeeds},
        {"utilities.jwt", jwt, jwtSeeds},
        {"utilities.timestamp", timestamp, timestampSeeds},
        {"utilities.cron", cron, cronSeeds},
        {"utilities.ordered", orderedJson, orderedSeeds},
        {"utilities.models", models, modelSeeds},
    };
}

} // namespace mirelto::fuzz
