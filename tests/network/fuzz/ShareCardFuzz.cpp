// libFuzzer entry point over the request card's masking, JSON excerpts and
// line colouring.
// Built with clang by ShareCardFuzzTest, and linked into tests_network so the
// same checks run on a fixed corpus there.

#include "network/ShareExcerpt.h"
#include "network/ShareMask.h"
#include "network/ShareStyle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

void spells(const QString& line, bool json)
{
    QString joined;
    for (const auto& run : mirelto::ShareStyle::highlight(line, json))
        joined += run.text;
    require(joined == (line.isEmpty() ? QStringLiteral(" ") : line), "runs spell the line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace M = mirelto::ShareMask;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString url = M::url(text);
    require(M::url(url) == url, "url masking is stable");
    const QString body = M::body(text);
    require(M::body(body) == body, "body masking is stable");
    // The first line names the header, the rest is its value.
    const qsizetype nl = text.indexOf(u'\n');
    const QString name = nl < 0 ? QStringLiteral("Authorization") : text.left(nl);
    const QString value = nl < 0 ? text : text.mid(nl + 1);
    for (const QString& header : {name, QStringLiteral("Cookie"), QStringLiteral("Set-Cookie")}) {
        const QString once = M::header(header, value);
        require(M::header(header, once) == once, "header masking is stable");
    }
    // What the text reader takes is JSON to the tree, with the tree's head.
    for (const bool mask : {true, false}) {
        if (const auto fast = mirelto::ShareExcerpt::head(text.trimmed(), 7, mask)) {
            const auto tree = mirelto::JSONValue::parse(text);
            require(tree.has_value(), "the text reader takes only JSON");
            const M::Head slow = M::head(*tree, 7, mask);
            require(fast->totalLines == slow.totalLines && fast->value == slow.value, "the text's head is the tree's");
        }
    }
    spells(text.left(4096), true);
    spells(text.left(4096), false);
    return 0;
}
