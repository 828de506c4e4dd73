// Sending and opening a large share: a 4 MiB collection of 2000 requests
// written, sealed and Base64-encoded, then decoded, verified, opened and read.

#include "share/SecretScrubber.h"
#include "share/ShareCrypto.h"
#include "share/ShareItem.h"
#include "platform/Base64.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirelto;

// Gives every request its own name, URL and body. The filler alone is 1350 characters per body,
// 2.7 million over the 2000 requests.
ApiCollection large()
{
    ApiCollection c = ApiCollection::make("Large");
    for (int i = 0; i < 2000; ++i) {
        ApiRequest r = ApiRequest::make(QStringLiteral("Request %1").arg(i), "POST",
                                        QStringLiteral("https://api.x.test/v1/items/%1?page=2").arg(i));
        r.headers = {ApiPair::make("Accept", "application/json"), ApiPair::make("X-Trace", "abc")};
        r.bodyKind = ApiBodyKind::json;
        // Each arg() call fills the lowest marker left, so the index goes into %1 first and the
        // filler into %2. The filler holds no percent sign that a later call could take for a
        // marker.
        r.body = QStringLiteral("{\"name\":\"%1\",\"data\":\"%2\"}").arg(i).arg(QString(1350, u'x'));
        c.requests.push_back(r);
    }
    return c;
}

// Built on the first call and handed out by reference afterwards, so the send and open benchmarks
// measure the same collection.
const ShareItem& item()
{
    static const ShareItem value(large());
    return value;
}

// One key pair serves the whole process: openLarge verifies with the public half of the key that
// sealed its blob.
const Crypto::Ed25519PrivateKey& signer()
{
    static const auto key = *Crypto::Ed25519PrivateKey::generate();
    return key;
}

// Times the sender's whole path on each pass: write the payload, seal and sign it, then encode
// blob and signature. DoNotOptimize keeps the encoded results from being dropped as unused.
void sendLarge(benchmark::State& state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray payload = item().payload();
        size = payload.size();
        const ShareCrypto::Sealed sealed = ShareCrypto::seal(payload, "api.collection", signer());
        benchmark::DoNotOptimize(Base64::encode(sealed.blob));
        benchmark::DoNotOptimize(Base64::encode(sealed.signature));
    }
    // The size is that of the payload before sealing and encoding, taken from the last pass.
    state.counters["payload_MiB"] = double(size) / (1024 * 1024);
}
BENCHMARK(sendLarge)->Unit(benchmark::kMillisecond);

// Sealing and encoding happen once before the loop, so only the receiver's steps are timed:
// decode, verify, open and read.
void openLarge(benchmark::State& state)
{
    const QByteArray payload = item().payload();
    const ShareCrypto::Sealed sealed = ShareCrypto::seal(payload, "api.collection", signer());
    const QByteArray blobText = Base64::encode(sealed.blob);
    const QByteArray signatureText = Base64::encode(sealed.signature);
    const QByteArray signKey = signer().publicKey();
    for (auto _ : state) {
        const QByteArray blob = *Base64::decode(blobText);
        // The signature is checked over the sealed blob, before anything is decrypted. A mismatch
        // marks the run as an error, so it isn't reported as a normal time.
        if (!ShareCrypto::verify(signKey, blob, "api.collection", *Base64::decode(signatureText)))
            state.SkipWithError("signature");
        const QByteArray plain = ShareCrypto::open(blob, "api.collection", sealed.key);
        benchmark::DoNotOptimize(ShareItem::decode(plain, "api.collection"));
    }
}
BENCHMARK(openLarge)->Unit(benchmark::kMillisecond);

// What the compose sheet scrubs before it lists the findings and again at send:
// every body with a password to blank (1), or none (0).
void scrubLarge(benchmark::State& state)
{
    // The argument comes from the Arg(1) and Arg(0) registrations below and changes just the name
    // of the first body field.
    const bool bodySecrets = state.range(0) == 1;
    ApiCollection c = ApiCollection::make("Scrub");
    for (int i = 0; i < 2000; ++i) {
        // Both %1 markers take the same index, so request 7 gets /v1/7?token=t7&page=2.
        ApiRequest r = ApiRequest::make({}, "POST", QStringLiteral("https://api.x.test/v1/%1?token=t%1&page=2").arg(i));
        r.setURL(r.url);
        r.headers = {ApiPair::make("Authorization", "Bearer abc"), ApiPair::make("Accept", "application/json")};
        r.bodyKind = ApiBodyKind::json;
        QString body = QStringLiteral("{\"%1\":\"p%2\",\"items\":[").arg(bodySecrets ? "password" : "user").arg(i);
        // Whole elements are added until the body reaches 4096 characters, so it ends less than
        // one element past that. Each element ends in a comma, which is why the empty object has
        // to follow before the array closes.
        while (body.size() < 4096)
            body += QStringLiteral("{\"name\":\"item\",\"count\":12,\"tags\":[\"a\",\"b\"]},");
        body += QStringLiteral("{}]}");
        r.body = body;
        c.requests.push_back(r);
    }
    const ShareItem item(c);
    size_t findings = 0;
    for (auto _ : state)
        findings = SecretScrubber::scrub(item).findings.size();
    // Shows how many findings the last pass made, which tells whether the two variants really
    // differ in work.
    state.counters["findings"] = double(findings);
    state.SetLabel(bodySecrets ? "a password in every body" : "no secret in the bodies");
}
BENCHMARK(scrubLarge)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
