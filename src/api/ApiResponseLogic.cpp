/*
 * Turns a response held by the client into what the response pane draws: the state to show, the
 * tab and check labels, the timing rows and bar lengths, and a body decoded as image, binary or
 * text. The functions keep no state between calls and change neither the client nor the response.
 * For the bars, scale() yields a total of at least 1, which barWidth() can then divide each phase
 * by.
 */
#include "api/ApiResponseLogic.h"

#include "api/ApiClient.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace mirelto::ApiResponseLogic {

Pane pane(const ApiClient& client, const QString& requestId)
{
    if (client.sending().contains(requestId))
        return Pane::sending;
    const ApiResponse* r = client.response(requestId);
    if (!r)
        return Pane::none;
    // The error decides alone: a response that carries both a status and an error still gets the
    // error view.
    return r->error ? Pane::error : Pane::tabs;
}

QString duration(double ms)
{
    // NaN, infinity and negatives become 0 before the cast below, because converting a double that
    // qint64 cannot hold is undefined.
    if (!std::isfinite(ms) || ms < 0)
        ms = 0;
    // Truncating keeps 999.9 at "999 ms"; rounding would print "1000 ms" just below the point
    // where seconds take over.
    if (ms < 1000)
        return QString::number(qint64(std::trunc(ms))) + QStringLiteral(" ms");
    return QString::asprintf("%.2f s", ms / 1000);
}

bool anyCheckFailed(const ApiResponse& response)
{
    return std::any_of(response.checks.begin(), response.checks.end(), [](const ApiCheckResult& c) { return !c.ok; });
}

QStringList tabTitles(const ApiResponse& response)
{
    const qsizetype headers = qsizetype(response.headers.size());
    QString checks = L10n::tr("Checks", "Проверки");
    if (!response.checks.empty()) {
        const auto passed = std::count_if(response.checks.begin(), response.checks.end(),
                                          [](const ApiCheckResult& c) { return c.ok; });
        checks += QStringLiteral(" %1/%2").arg(passed).arg(response.checks.size());
    }
    return {L10n::tr("Body", "Тело"), L10n::tr("Headers", "Заголовки") + QStringLiteral(" %1").arg(headers), checks,
            L10n::tr("Timing", "Тайминг")};
}

std::optional<QString> checksLabel(const ApiResponse& response)
{
    // Without this exit an empty list would have no failures and read as "checks passed".
    if (response.checks.empty())
        return std::nullopt;
    const qsizetype failed = std::count_if(response.checks.begin(), response.checks.end(),
                                           [](const ApiCheckResult& c) { return !c.ok; });
    if (failed > 0)
        return L10n::tr(L10nText::of("{1} failed", failed), L10nText::of("не прошло: {1}", failed));
    return L10n::tr("checks passed", "проверки пройдены");
}

std::optional<QString> capturedText(const ApiResponse& response)
{
    if (response.captured.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QString& name : response.captured)
        names << QStringLiteral("{{") + name + QStringLiteral("}}");
    return L10n::tr("saved ", "сохранено ") + names.join(QLatin1Char(' '));
}

QString binaryText(const QString& mime)
{
    if (mime.isEmpty())
        return L10n::tr("Binary response: unknown type", "Двоичный ответ: тип неизвестен");
    return L10n::tr(L10nText::of("Binary response: {1}", mime), L10nText::of("Двоичный ответ: {1}", mime));
}

std::vector<TimingRow> timingRows(const ApiResponse& response)
{
    const std::optional<ApiTiming>& t = response.timing;
    // Picks one phase through a member pointer. Without timing every row still appears, each with
    // an empty value.
    auto v = [&](std::optional<double> ApiTiming::*phase) { return t ? (*t).*phase : std::nullopt; };
    return {
        {QStringLiteral("DNS"), v(&ApiTiming::dns), Theme::purple()},
        {L10n::tr("Connect", "Соединение"), v(&ApiTiming::connect), Theme::orange()},
        {QStringLiteral("TLS"), v(&ApiTiming::tls), Theme::teal()},
        {L10n::tr("Request", "Запрос"), v(&ApiTiming::send), Theme::blue()},
        {L10n::tr("Waiting (TTFB)", "Ожидание (TTFB)"), v(&ApiTiming::wait), Theme::green()},
        {L10n::tr("Download", "Загрузка"), v(&ApiTiming::download), Theme::accent()},
    };
}

double scale(double ms)
{
    return std::isfinite(ms) ? std::max(1.0, ms) : 1.0;
}

double barWidth(std::optional<double> value, double total, double width)
{
    const double v = value && std::isfinite(*value) ? std::max(0.0, *value) : 0;
    // A value of 50 with total 200 and width 120 gives 30; a value of 300 is held at the full 120.
    const double share = width * std::min(1.0, v / std::max(1.0, total));
    // A measured 0 still draws 2 points, while a missing value draws nothing.
    return value ? std::max(2.0, share) : std::max(0.0, share);
}

QString timingValue(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("\u2014");
    return QString::asprintf("%.1f ms", *value);
}

Body prepare(const ApiResponse& response)
{
    Body body;
    const QString mime = response.mime();
    if (mime.startsWith(QLatin1String("image/")) && !response.data.isEmpty()) {
        // QBuffer keeps only a pointer to these bytes, so they are declared before it and the
        // reader and outlive both.
        QByteArray bytes = response.data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader refuses images whose stated size passes its allocation
        // limit before it allocates anything.
        QImageReader reader(&buffer);
        QImage image;
        // A failed decode does not end the function: the body goes on to the tests below and
        // becomes binary or text.
        if (reader.read(&image) && !image.isNull()) {
            body.kind = Body::Kind::image;
            body.image = std::move(image);
            return body;
        }
    }
    if (!response.isText() && !response.data.isEmpty()) {
        body.kind = Body::Kind::binary;
        return body;
    }
    // The bytes stay as received, while invalid sequences in them read as U+FFFD in the text, so
    // positions in one need not fit the other.
    body.text = response.text();
    body.utf8 = response.data;
    return body;
}

} // namespace mirelto::ApiResponseLogic
