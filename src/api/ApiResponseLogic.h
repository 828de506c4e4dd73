#pragma once

#include "api/ApiResponse.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

class ApiClient;

// The rules of the API client's response pane that hold apart from its
// widgets: which state it shows, its texts, the timing rows and bars, and
// what the body is taken for.
namespace ApiResponseLogic {

// Sending wins over an older response; then no response; then the
// response's error view or its tabs.
enum class Pane { sending, none, error, tabs };
Pane pane(const ApiClient& client, const QString& requestId);

// Whole milliseconds below 1000 ms ("999 ms"), else seconds with two
// decimals ("1.00 s").
QString duration(double ms);
// "Body", "Headers N", "Checks p/n" (or "Checks" without checks), "Timing".
QStringList tabTitles(const ApiResponse& response);
// "{1} failed", "checks passed", or nothing without checks.
std::optional<QString> checksLabel(const ApiResponse& response);
bool anyCheckFailed(const ApiResponse& response);
// "saved {{a}} {{b}}", or nothing when nothing was captured.
std::optional<QString> capturedText(const ApiResponse& response);
// "Binary response: {1}" with the type, or "unknown type".
QString binaryText(const QString& mime);

struct TimingRow {
    QString label;
    std::optional<double> value;
    QColor color;
};
// DNS, Connect, TLS, Request, Waiting (TTFB), Download; no values without
// timing.
std::vector<TimingRow> timingRows(const ApiResponse& response);
// What the bars are scaled against: the response's duration, at least 1 ms.
double scale(double ms);
// The coloured part of a bar `width` wide: value / total of it, at most all
// of it, and at least 2 points whenever there is a value.
double barWidth(std::optional<double> value, double total, double width);
// "%.1f ms", or an em dash for no value.
QString timingValue(std::optional<double> value);

// What the body is shown as, with what it needs made ready: the decoded
// image, or the text for the body viewer. Made once per response, off the
// UI thread for a large body.
struct Body {
    enum class Kind { image, binary, text };
    Kind kind = Kind::text;
    QImage image;
    QString text;
    // The bytes the text was decoded from.
    QByteArray utf8;
};
// An image is a type starting "image/" whose bytes decode within the image
// reader's allocation limit; a body that is not text and not empty is
// binary; anything else is text.
Body prepare(const ApiResponse& response);
// Bodies up to this size are made ready on the UI thread at once.
constexpr qsizetype inlineBytes = 256 * 1024;

} // namespace ApiResponseLogic

} // namespace mirelto
