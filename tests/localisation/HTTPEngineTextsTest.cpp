// The HTTP engine's texts, which this folder hands the engine at start.

#include "localisation/HTTPEngineTexts.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

// Runs each row through the English and the Russian texts side by side, so a wording changed in
// one language has to be matched here. The rows give the complete sentence, final full stop
// included.
TEST(HTTPEngineTexts, EveryFailureInEnglishAndRussian)
{
    // maxBodyBytes matters to the tooLarge rows, and detail is filled in just the last one. The
    // other rows pass 0 and an empty string.
    struct Case {
        HTTPError error;
        qint64 maxBodyBytes;
        const char* detail;
        const char* en;
        const char* ru;
    };
    // The limit is shown in units of 1024 * 1024 bytes: 1 << 20 is 1 MB, and 3 << 19 is 1572864
    // bytes, so 1.5 MB. Russian keeps the decimal point instead of a comma. For `other`, a detail
    // replaces the full stop with a colon and the detail itself.
    const Case cases[] = {
        {HTTPError::none, 0, "", "", ""},
        {HTTPError::cancelled, 0, "", "Cancelled", "Отменено"},
        {HTTPError::invalidRequest, 0, "", "The request is not valid.", "Запрос некорректен."},
        {HTTPError::unsupportedURL, 0, "", "This address is not a valid http or https URL.",
         "Этот адрес не является корректным URL http или https."},
        {HTTPError::timedOut, 0, "", "The request timed out.", "Время ожидания запроса истекло."},
        {HTTPError::hostNotFound, 0, "", "A server with this host name could not be found.",
         "Сервер с таким именем не найден."},
        {HTTPError::cannotConnect, 0, "", "Could not connect to the server.", "Не удалось подключиться к серверу."},
        {HTTPError::certificateUntrusted, 0, "", "TLS error: the server's certificate is not trusted.",
         "Ошибка TLS: сертификат сервера не является доверенным."},
        {HTTPError::tls, 0, "", "TLS error: a secure connection to the server could not be made.",
         "Ошибка TLS: не удалось установить защищённое соединение с сервером."},
        {HTTPError::tooManyRedirects, 0, "", "Too many redirects.", "Слишком много перенаправлений."},
        {HTTPError::redirectRefused, 0, "", "The server redirected to an address that is not http or https.",
         "Сервер перенаправил на адрес, который не является http или https."},
        {HTTPError::tooLarge, 1 << 20, "", "The response is larger than 1 MB.", "Ответ больше 1 МБ."},
        {HTTPError::tooLarge, 3 << 19, "", "The response is larger than 1.5 MB.", "Ответ больше 1.5 МБ."},
        {HTTPError::badResponse, 0, "", "The server sent a response that is not valid HTTP.",
         "Сервер прислал ответ, который не является корректным HTTP."},
        {HTTPError::connectionLost, 0, "", "The network connection was lost.", "Сетевое соединение прервано."},
        {HTTPError::decoding, 0, "", "The response body could not be decoded.", "Не удалось декодировать тело ответа."},
        {HTTPError::other, 0, "", "The request failed.", "Запрос не выполнен."},
        {HTTPError::other, 0, "SSL_read: bad", "The request failed: SSL_read: bad", "Запрос не выполнен: SSL_read: bad"},
    };
    // Each set is asked for by language code, so both can be compared in one process whatever the
    // interface language is.
    const HTTPTexts en = HTTPEngineTexts::in(QStringLiteral("en"));
    const HTTPTexts ru = HTTPEngineTexts::in(QStringLiteral("ru"));
    for (const Case& c : cases) {
        // Names the failing row by its English text, since the two expectations below are shared
        // by the whole table.
        SCOPED_TRACE(c.en);
        const QString detail = QString::fromUtf8(c.detail);
        EXPECT_EQ(en.error(c.error, c.maxBodyBytes, detail), QString::fromUtf8(c.en));
        EXPECT_EQ(ru.error(c.error, c.maxBodyBytes, detail), QString::fromUtf8(c.ru));
    }
    // The rejected method or header name is quoted back unchanged, space included, so the user can
    // see what was wrong with it.
    EXPECT_EQ(en.invalidMethod(QStringLiteral("GE T")), QStringLiteral("Invalid method: GE T"));
    EXPECT_EQ(ru.invalidMethod(QStringLiteral("GE T")), QStringLiteral("Недопустимый метод: GE T"));
    EXPECT_EQ(en.invalidHeader(QStringLiteral("X a")), QStringLiteral("Invalid header: X a"));
    EXPECT_EQ(ru.invalidHeader(QStringLiteral("X a")), QStringLiteral("Недопустимый заголовок: X a"));
}
