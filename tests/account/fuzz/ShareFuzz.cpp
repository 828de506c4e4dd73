// libFuzzer targets over received shares: payload decoding and link parsing.
// Built with clang by ShareFuzzTest (MIRELTO_FUZZ_TARGET picks one), and
// linked into tests_account so the same checks run on a fixed corpus there.

#include "account/AccountRecords.h"
#include "account/ShareCrypto.h"
#include "account/ShareItem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirelto::fuzz {

namespace {

// Holds the checks that a received share must pass, whatever bytes it is made of. shareDecode
// reads a payload and writes it back, shareLink does the same with a link, and both end the
// process through require when a rule is broken. In a libFuzzer build LLVMFuzzerInitialize picks
// one of the two from the environment, and each input then goes to the chosen one.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

int shareDecode(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // decode is told which kind to expect, so each input is tried as all four. Since an item must
    // be of the asked kind, at most one try can succeed for a payload of one kind.
    for (const char* kind : {"api.collection", "api.environment", "api.request", "rules"}) {
        // The try block sits inside the loop so that a refusal of one kind moves on to the next.
        // Only AccountError counts as a refusal; another exception leaves the function.
        try {
            const ShareItem item = ShareItem::decode(bytes, QString::fromLatin1(kind));
            require(shareKindRaw(item.kind()) == QLatin1StringView(kind), "the item is of the asked kind");
            if (const ApiCollection* c = item.collection())
                require(qsizetype(c->requests.size()) <= ShareItem::maxRequests, "request limit");
            if (const auto* rules = item.rules()) {
                require(qsizetype(rules->size()) <= ShareItem::maxRules, "rule limit");
                for (const NetRule& r : *rules)
                    require(!r.enabled, "received rules are off");
            }
            (void)item.title();
            (void)item.summary();
            (void)item.hosts();
            // What was read writes again and reads back as the same kind.
            const QByteArray again = item.payload(0);
            // The rewritten payload can come out longer than what was read, so the round trip is
            // asked for only within the size limit.
            if (again.size() <= ShareItem::maxPayloadBytes)
                require(ShareItem::decode(again, QString::fromLatin1(kind)).kind() == item.kind(), "round trip");
        } catch (const AccountError& e) {
            require(!e.code.isEmpty() && !e.message.isEmpty(), "a refusal says why");
        }
    }
    return 0;
}

int shareLink(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto link = ShareCrypto::parseLink(text)) {
        require(!link->id.isEmpty(), "an id");
        // A link may come without a key, but a key that is present must be complete.
        require(!link->key || link->key->size() == 32, "a key of 32 bytes");
        if (link->key)
            require(ShareCrypto::parseLink(ShareCrypto::link(link->id, *link->key)) == link, "the link round-trips");
    }
    return 0;
}

} // namespace mirelto::fuzz

#ifdef MIRELTO_LIBFUZZER
namespace {
// Set once by LLVMFuzzerInitialize, which libFuzzer calls before the first input;
// LLVMFuzzerTestOneInput calls through it without a null check.
int (*chosen)(const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* name = std::getenv("MIRELTO_FUZZ_TARGET");
    if (name && std::strcmp(name, "decode") == 0)
        chosen = mirelto::fuzz::shareDecode;
    if (name && std::strcmp(name, "link") == 0)
        chosen = mirelto::fuzz::shareLink;
    // A missing and an unknown name both end here, before any input runs.
    if (!chosen) {
        std::fprintf(stderr, "set MIRELTO_FUZZ_TARGET to decode or link\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosen(data, size);
}
#endif
