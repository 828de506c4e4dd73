// Fuzz target over what the updater reads from the update service: the feed
// that names the newest release, the release notes, and version numbers.

#include "fuzz/FuzzTarget.h"

#include "updater/Updater.h"
#include "json/JSONValue.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

int feed(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)Updater::joinNotes(body);

    const std::optional<UpdateInfo> info = Updater::parseFeed(body);
    if (!info)
        return 0;
    require(info->url.isValid() && !info->url.host().isEmpty()
                && (info->url.scheme() == u"https" || info->url.scheme() == u"http"),
            "a release is fetched only from a web address");
    require(info->sha256 == info->sha256.toLower() && info->size >= 0, "the digest is lower case, the size whole");

    // The feed written back from what was read names the same release.
    const JSONValue written = JSONValue::object({
        {QStringLiteral("version"), info->version},
        {QStringLiteral("url"), info->url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("sha256"), info->sha256},
        {QStringLiteral("notes"), info->notes},
        {QStringLiteral("signature"), info->signature},
        {QStringLiteral("size"), double(info->size)},
    });
    // The address only by its scheme and host: QUrl writes a "#" inside the
    // fragment as "%23", which reads back as another fragment.
    const std::optional<UpdateInfo> again = Updater::parseFeed(written.toCompactJson());
    require(again && again->version == info->version && again->sha256 == info->sha256 && again->notes == info->notes
                && again->signature == info->signature && again->size == info->size
                && again->url.scheme() == info->url.scheme() && again->url.host() == info->url.host(),
            "a feed written from a release names it again");

    // Versions compare as an order.
    for (const QString& other : {QStringLiteral("0.1.0"), QStringLiteral("v1.2"), QStringLiteral("1.2.0-3"), info->notes.left(12)}) {
        require(Updater::compare(info->version, other) == -Updater::compare(other, info->version),
                "comparing versions both ways gives opposite answers");
    }
    require(Updater::compare(info->version, info->version) == 0, "a version is as new as itself");
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        R"({"version":"1.4.2","url":"https://dl.test/MirelTo-1.4.2.zip","sha256":"ABCDEF0123","size":1048576,)"
        R"("notes":"## Fixes\n- one","signature":"c2ln"})",
        R"({"version":"v2.0.0-10","url":"http://[::1]:8080/a%20b.zip?x=1#f","sha256":"","size":1.5})",
        R"({"version":"1","url":"file:///etc/passwd","sha256":"x"})",
        R"({"version":"1","url":"https://","sha256":"x","size":-1})",
        R"({"version":"1","url":"https://h.test/\u00e9 x","sha256":"x","size":1e19})",
        R"({"version":"99999999999999999999.1","url":"https://h.test/z","sha256":"X","notes":5})",
        R"({"releases":[{"version":"1.1","title":"A","body":"x"},{"version":"1.2","title":"","body":"y"}]})",
        R"({"releases":[{"title":"T"},3]})",
        R"({"releases":{}})",
        R"(["version"])",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"updater.feed", feed, seeds}};
}
