// Fuzz target over reading connection certificates.

#include "fuzz/FuzzTarget.h"

#include "service/DeviceIdentity.h"
#include "platform/Base64.h"

using namespace mirelto;

namespace {

// Offers one fuzz target that reads arbitrary bytes as certificate text. targets() hands out the
// target function together with its seeds and the missed check. The function counts each parsed
// certificate in accepted, and missed reads that count, so it means something only after inputs
// have run.
int accepted = 0;

int certificate(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto info = DeviceIdentity::parse(text)) {
        ++accepted;
        // Whatever is accepted carries a readable expiry.
        (void)info->expires.toMSecsSinceEpoch();
        (void)info->pk.size();
    }
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        Base64::encodeUrl(R"({"typ":"mxcert","pk":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","exp":1700000000000})")
            + ".c2ln",
        Base64::encodeUrl(R"({"typ":"mxcert","pk":"k","exp":1e308,"n":[[[[{}]]]]})") + ".x.y",
        Base64::encode(R"({"typ":"mxcert","pk":"k","exp":-1e20})"),
        ".." + Base64::encodeUrl(QByteArray(300, '[')),
    };
}

const char* missed()
{
    // Null says that at least one input was accepted; otherwise the text names what was not
    // reached.
    return accepted == 0 ? "an accepted certificate" : nullptr;
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"account.certificate", certificate, seeds, missed}};
}
