/*
 * Turns text into Base64 or back for display. Decoding first normalises the input and then hands
 * it to the strict decoder; the result is shown as text if it is valid UTF-8, otherwise as a hex
 * preview.
 */
#include "utilities/Base64Tool.h"

#include "platform/HexBytes.h"
#include "localisation/FeatureStrings.h"
#include "platform/Base64.h"
#include "utilities/UTF8.h"

namespace mirelto::Base64Tool {

std::optional<QByteArray> decode(QStringView text, bool urlSafe)
{
    // Turning "-" and "_" into "+" and "/" changes nothing in a text without
    // them, so the flag and the recognition by character come to the same.
    Q_UNUSED(urlSafe);
    QByteArray ascii;
    ascii.reserve(text.size() + 3);
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return std::nullopt; // outside every alphabet
        ascii.append(u == u'-' ? '+' : u == u'_' ? '/' : char(u));
    }
    // Padding already typed counts towards the length, so only the missing part is added: "QUI"
    // and "QUI=" both reach the decoder as "QUI=", which stands for "AB".
    while (ascii.size() % 4 != 0)
        ascii.append('=');
    return Base64::decode(ascii);
}

UtilityResult output(const QString& input, bool decoding, bool urlSafe, const QString& lang)
{
    if (input.isEmpty())
        return {};
    if (!decoding) {
        const QByteArray bytes = input.toUtf8();
        return {QString::fromLatin1(urlSafe ? Base64::encodeUrl(bytes, false) : Base64::encode(bytes)), false};
    }
    const auto bytes = decode(input, urlSafe);
    if (!bytes)
        return {BL::t(lang, "Not valid Base64", "Некорректный Base64"), true};
    if (auto text = UTF8::strict(*bytes))
        return {*text, false};
    const QString head = BL::t(lang, L10nText::of("Binary data, {1} bytes: ", bytes->size()),
                               L10nText::of("Бинарные данные, {1} байт: ", bytes->size()));
    // QByteArrayView::first() requires a length within the view, hence the minimum: 300 bytes show
    // the first 256, 10 bytes show all ten. The count before them is the full size.
    return {head + HexBytes::texts(QByteArrayView(*bytes).first(std::min(bytes->size(), previewBytes)))
                       .join(QLatin1Char(' ')),
            false};
}

UtilityResult output(const QString& input, bool decoding, bool urlSafe)
{
    return output(input, decoding, urlSafe, L10n::lang());
}

} // namespace mirelto::Base64Tool
