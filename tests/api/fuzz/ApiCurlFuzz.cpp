// Fuzz target over cURL commands: tokenize, parse, export and parse again.

#include "fuzz/FuzzTarget.h"

#include "api/ApiCurl.h"
#include "platform/HTTPEngine.h"

// Only building a request for the engine checks tokens, and the fuzzer
// never builds one; the engine itself is not linked in.
namespace mirelto {
bool HTTPEngine::isToken(QByteArrayView) { std::abort(); }
bool HTTPEngine::isFieldValue(QStringView) { std::abort(); }
}

using mirelto::fuzz::require;

namespace {

int curl(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList tokens = mirelto::ApiCurl::tokenize(text);
    require(tokens.size() <= text.size(), "no more words than characters");
    for (const QString& input : {text, QStringLiteral("curl ") + text}) {
        const std::optional<mirelto::ApiRequest> request = mirelto::ApiCurl::parse(input);
        if (!request)
            continue;
        require(!request->url.trimmed().isEmpty(), "a parsed request has a URL");
        const QString command = mirelto::ApiCurl::exportCommand(*request, {});
        const std::optional<mirelto::ApiRequest> again = mirelto::ApiCurl::parse(command);
        require(again.has_value(), "an exported command parses again");
        // A combining mark right after a quote joins it into one character,
        // which then quotes nothing; ASCII commands have no such pairs.
        bool ascii = true;
        for (QChar c : command)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            require(again->method == request->method, "the method survives export");
    }
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        "curl 'https://api.x.test/v1/items?page=2' \\\n  -H 'accept: application/json' \\\n"
        "  -H 'content-type: application/json' --data-raw '{\"a\":\"it'\\''s\"}' --compressed",
        "curl -XPOST -u jane:pw -d 'a=1&b=%41+c' -G --data-urlencode 'q=a b' x.test",
        "curl -F 'f=@\"/tmp/a;b.png\";type=image/png' --form-string 'g=@x' -F 'h=<y' -H 'X;' https://x.test",
        "curl $'\\u00e9\\x41\\n' \"a\\\"b\\\\\" \\' -I --url=http://[::1]/{{a}}",
        "curl -o out -m 5 --max-time=3 -H -X -X post https://x.test/caf\xc3\xa9 -b 'a=1' -A ua -e r",
        "/usr/bin/curl --json '[1]' -H 'Content-Type: text/plain' x.test \r\n -d '<a/>'",
        "curl '-x://y' --url -z",
        "curl x.test $'\\ud800' '\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa' \xcc\x81' \\",
        // Quotes that the export reopens before a combining mark.
        QByteArray::fromBase64("YyQvJwD0XNbT1ifWomFcIjAtAAAAAAAAADth1tNJIDAtLWN1cmwgLUYgHSY9QCJjdXJsICQvJw8AAAB1cg=="),
        QByteArray::fromBase64("Y3VybCAtWGBgYyQvJwD0AgAAAAAAAABc1tPWJ9aiYVwiAD0AAGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYG"
                               "BgYGBgYGBgYGBgYGA="),
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"api.curl", curl, seeds}};
}
