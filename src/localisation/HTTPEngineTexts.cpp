/*
 * Words the HTTP engine's failures for the user. Three helpers take a language and give L10n::tr
 * the English and Russian wording, and tr picks the translation and fills in the values. Both
 * public functions wrap these helpers in the callbacks of an HTTPTexts: one binds them to a fixed
 * language, the other asks for the interface language at each call and hands the result to the
 * engine.
 */
#include "localisation/HTTPEngineTexts.h"

#include "localisation/L10n.h"

namespace mirelto::HTTPEngineTexts {

namespace {

// Only tooLarge reads maxBodyBytes and only other reads detail; the remaining cases ignore both.
// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new error that still lacks a text.
QString errorText(const QString& lang, HTTPError error, qint64 maxBodyBytes, const QString& detail)
{
    switch (error) {
    case HTTPError::none:
        return {};
    case HTTPError::cancelled:
        // The English literal is also the key into the translation tables. Changing even its
        // punctuation loses the translations until the tables carry the new wording.
        return L10n::tr(lang, "Cancelled", "Отменено");
    case HTTPError::invalidRequest:
        return L10n::tr(lang, "The request is not valid.", "Запрос некорректен.");
    case HTTPError::unsupportedURL:
        return L10n::tr(lang, "This address is not a valid http or https URL.",
                        "Этот адрес не является корректным URL http или https.");
    case HTTPError::timedOut:
        return L10n::tr(lang, "The request timed out.", "Время ожидания запроса истекло.");
    case HTTPError::hostNotFound:
        return L10n::tr(lang, "A server with this host name could not be found.", "Сервер с таким именем не найден.");
    case HTTPError::cannotConnect:
        return L10n::tr(lang, "Could not connect to the server.", "Не удалось подключиться к серверу.");
    case HTTPError::certificateUntrusted:
        return L10n::tr(lang, "TLS error: the server's certificate is not trusted.",
                        "Ошибка TLS: сертификат сервера не является доверенным.");
    case HTTPError::tls:
        return L10n::tr(lang, "TLS error: a secure connection to the server could not be made.",
                        "Ошибка TLS: не удалось установить защищённое соединение с сервером.");
    case HTTPError::tooManyRedirects:
        return L10n::tr(lang, "Too many redirects.", "Слишком много перенаправлений.");
    case HTTPError::redirectRefused:
        return L10n::tr(lang, "The server redirected to an address that is not http or https.",
                        "Сервер перенаправил на адрес, который не является http или https.");
    case HTTPError::tooLarge: {
        // Dividing as doubles keeps a fraction: 1572864 bytes give "1.5", while 10485760 bytes
        // give "10" with no decimals.
        const double mb = double(maxBodyBytes) / double(1 << 20);
        return L10n::tr(lang, L10nText::of("The response is larger than {1} MB.", mb),
                        L10nText::of("Ответ больше {1} МБ.", mb));
    }
    case HTTPError::badResponse:
        return L10n::tr(lang, "The server sent a response that is not valid HTTP.",
                        "Сервер прислал ответ, который не является корректным HTTP.");
    case HTTPError::connectionLost:
        return L10n::tr(lang, "The network connection was lost.", "Сетевое соединение прервано.");
    case HTTPError::decoding:
        return L10n::tr(lang, "The response body could not be decoded.", "Не удалось декодировать тело ответа.");
    case HTTPError::other:
        // The detail is inserted as it comes, untranslated. Without one, a separate sentence
        // avoids ending on a bare colon.
        if (!detail.isEmpty())
            return L10n::tr(lang, L10nText::of("The request failed: {1}", detail),
                            L10nText::of("Запрос не выполнен: {1}", detail));
        return L10n::tr(lang, "The request failed.", "Запрос не выполнен.");
    }
    // Reached only by a value that matches no case above.
    return {};
}

QString invalidMethod(const QString& lang, const QString& m)
{
    // The method travels as an argument and not inside the template, so one table key serves every
    // method name.
    return L10n::tr(lang, L10nText::of("Invalid method: {1}", m), L10nText::of("Недопустимый метод: {1}", m));
}

QString invalidHeader(const QString& lang, const QString& name)
{
    return L10n::tr(lang, L10nText::of("Invalid header: {1}", name), L10nText::of("Недопустимый заголовок: {1}", name));
}

} // namespace

HTTPTexts in(const QString& lang)
{
    HTTPTexts t;
    // The language is captured by value because the callbacks outlive this call and its reference
    // parameter.
    t.error = [lang](HTTPError error, qint64 maxBodyBytes, const QString& detail) {
        return errorText(lang, error, maxBodyBytes, detail);
    };
    t.invalidMethod = [lang](const QString& m) { return invalidMethod(lang, m); };
    t.invalidHeader = [lang](const QString& name) { return invalidHeader(lang, name); };
    return t;
}

void install()
{
    // The language is read at each use: it is worked out on first use, which
    // may come after this call.
    HTTPTexts t;
    t.error = [](HTTPError error, qint64 maxBodyBytes, const QString& detail) {
        return errorText(L10n::lang(), error, maxBodyBytes, detail);
    };
    t.invalidMethod = [](const QString& m) { return invalidMethod(L10n::lang(), m); };
    t.invalidHeader = [](const QString& name) { return invalidHeader(L10n::lang(), name); };
    HTTPEngine::setTexts(std::move(t));
}

} // namespace mirelto::HTTPEngineTexts
