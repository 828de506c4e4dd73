/*
 * Builds the contents of three response tabs: the header rows with their copy menus, the check
 * results, and the timing chart. The two lists build child widgets once in their constructors,
 * while the chart stores its rows and paints them itself. In the chart, rowRect() is the base of
 * the geometry: bars() and paintEvent() both start from it, and sizeHint() adds up the same
 * distances. A change to one of these has to be carried into the others.
 */
#include "api/views/ApiResponseParts.h"

#include "api/ApiResponseRules.h"
#include "api/ApiSidebarRules.h"
#include "api/views/ApiSidebarLists.h"
#include "e2e/views/RunStatusIcon.h"
#include "localisation/L10n.h"
#include "panels/PanelClipboard.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemedLabel.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr double pad = 14;

// A label whose font is given as a function of the size. Plain text is set because QLabel guesses
// the format by default, and a header value or check text that looks like HTML would be rendered
// instead of shown as it is.
QLabel* monoLabel(const QString& text, double size, ThemedLabel::ColorRole color, QWidget* parent)
{
    auto* label = new ThemedLabel(text, std::move(color), [size] { return Theme::monoFont(size); }, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One header row; its menu copies the value or the line.
class HeaderRow : public QWidget {
public:
    // The row keeps its index and a reference to the list, not the texts, so copying goes through
    // the list's own headers. The list is also the parent widget, so the row is destroyed along
    // with it.
    HeaderRow(const ApiHeadersList& list, int row, const QString& name, const QString& value, QWidget* parent)
        : QWidget(parent), list_(list), row_(row)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* key = monoLabel(name, 12, [] { return Theme::jsonKey(); }, this);
        // A fixed name column lines up the values of all rows; the value takes the remaining
        // width.
        key->setFixedWidth(220);
        key->setWordWrap(true);
        key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // At most two lines of a long name.
        key->setMaximumHeight(int(std::ceil(QFontMetricsF(Theme::monoFont(12)).lineSpacing() * 2)));
        auto* val = monoLabel(value, 12, ThemedLabel::primary(), this);
        val->setWordWrap(true);
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        val->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label with selectable text would open its own menu on a right click. With this policy
        // the event passes to the row, which shows its menu instead.
        val->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(key, 0, Qt::AlignTop);
        layout->addWidget(val, 1, Qt::AlignTop);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        ApiMenuItem value;
        value.title = L10n::tr("Copy value", "Копировать значение");
        value.icon = QStringLiteral("doc.on.doc");
        value.action = [this] { list_.copyValue(row_); };
        ApiMenuItem line;
        line.title = L10n::tr("Copy line", "Копировать строку");
        line.icon = QStringLiteral("text.line.first.and.arrowtriangle.forward");
        line.action = [this] { list_.copyLine(row_); };
        fillMenu(menu, {value, line});
        menu.exec(event->globalPos());
    }

private:
    const ApiHeadersList& list_;
    int row_;
};

} // namespace

// MARK: Headers

ApiHeadersList::ApiHeadersList(const std::vector<std::pair<QString, QString>>& headers, QWidget* parent)
    : QWidget(parent), headers_(headers)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(pad), int(pad), int(pad), int(pad));
    column->setSpacing(5);
    // Each header costs a row widget and two labels, hence the limit. With 2500 headers, rows_ is
    // 2000 and the last line reports 500 more.
    rows_ = int(std::min<size_t>(headers_.size(), rowLimit));
    for (int i = 0; i < rows_; ++i)
        column->addWidget(new HeaderRow(*this, i, headers_[size_t(i)].first, headers_[size_t(i)].second, this));
    if (headers_.size() > size_t(rowLimit)) {
        const qsizetype more = qsizetype(headers_.size()) - rowLimit;
        column->addWidget(new ThemedLabel(L10n::tr(L10nText::of("{1} more headers", more),
                                                   L10nText::of("Ещё заголовков: {1}", more)),
                                          ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this));
    }
    // The stretch takes the spare height, so a short list stays at the top with even gaps.
    column->addStretch(1);
}

// The index is checked against all stored headers, not against rows_, so a header past the row
// limit can be copied too. An index out of range leaves the clipboard alone.
void ApiHeadersList::copyValue(int row) const
{
    if (row >= 0 && size_t(row) < headers_.size())
        PanelClipboard::copy(headers_[size_t(row)].second);
}

// Joins name and value as "name: value", with the same range check as copyValue().
void ApiHeadersList::copyLine(int row) const
{
    if (row >= 0 && size_t(row) < headers_.size())
        PanelClipboard::copy(headers_[size_t(row)].first + QStringLiteral(": ") + headers_[size_t(row)].second);
}

// MARK: Checks

ApiChecksList::ApiChecksList(const std::vector<ApiCheckResult>& checks, QWidget* parent) : QWidget(parent)
{
    // The layout is installed on the widget before the branch, as both the note and the rows need
    // it. The note is given the whole area, without margins.
    auto* column = new QVBoxLayout(this);
    if (checks.empty()) {
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new EmptyNote(
            L10n::tr("No checks. Add them in the Checks tab of the request.",
                     "Проверок нет. Добавьте их на вкладке «Проверки» запроса."),
            QStringLiteral("checklist"), std::nullopt, this));
        return;
    }
    column->setContentsMargins(int(pad), int(pad), int(pad), int(pad));
    column->setSpacing(8);
    for (const ApiCheckResult& c : checks) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new RunStatusIcon(c.ok ? StepStatus::passed : StepStatus::failed, 12, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = monoLabel(ApiSidebarRules::rowText(c.title), 12, ThemedLabel::primary(), row);
        texts->addWidget(title);
        // Only a failed check gets the second line, with the value that was found; it can be
        // selected to copy it.
        if (!c.ok) {
            auto* got = monoLabel(L10n::tr("got ", "получено ") + c.actual, 11, ThemedLabel::secondary(), row);
            got->setWordWrap(true);
            got->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(got);
        }
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    column->addStretch(1);
}

// MARK: Timing

namespace {

// Every chart row is three columns: label, bar and value, with `spacing` on both sides of the bar.
// The bar takes whatever width the two fixed columns leave.
constexpr double labelWidth = 130;
constexpr double valueWidth = 80;
constexpr double rowGap = 9;
constexpr double spacing = 10;
constexpr double barHeight = 8;

// The taller of the label and value fonts, rounded up, so that neither is cut and rows fall on
// whole steps.
double rowHeight()
{
    return std::ceil(std::max(QFontMetricsF(Theme::systemFont(12)).height(), QFontMetricsF(Theme::monoFont(11)).height()));
}

} // namespace

// rows_ and colors_ are filled together and share an index, which paintEvent() relies on. timed_
// has to be set before sizeHint() is asked for the minimum height, because the note below the
// total adds to it. The minimum height makes a scroll area scroll instead of squeezing the chart.
ApiTimingChart::ApiTimingChart(const ApiResponse& response, QWidget* parent)
    : QWidget(parent), ms_(response.ms), timed_(response.timing.has_value())
{
    for (const ApiResponseRules::TimingRow& row : ApiResponseRules::timingRows(response)) {
        rows_.push_back({row.label, row.value});
        colors_.push_back(row.color);
    }
    setMinimumHeight(sizeHint().height());
}

QSize ApiTimingChart::sizeHint() const
{
    // Counts six rows, the divider with 2 points on each side, the total and, without detailed
    // timing, the note. With a row height of 15 and timing present this is 14 + 90 + 45 + 9 + 5 +
    // 9 + 15 + 14 = 201, which is where paintEvent() ends plus the bottom pad. The number six is
    // fixed here and, as row 5, in paintEvent().
    const double rows = pad + 6 * rowHeight() + 5 * rowGap + rowGap + 2 + 1 + 2 + rowGap + rowHeight()
        + (timed_ ? 0 : rowGap + QFontMetricsF(Theme::systemFont(11)).height()) + pad;
    return QSize(int(2 * pad + labelWidth + valueWidth + 2 * spacing + 120), int(std::ceil(rows)));
}

// Row n starts n times (height + gap) below the pad. The width follows the widget, so bars grow
// and shrink with the pane.
QRectF ApiTimingChart::rowRect(int row) const
{
    const double h = rowHeight();
    return QRectF(pad, pad + row * (h + rowGap), std::max(0.0, width() - 2 * pad), h);
}

// Computes track and fill per row, in the order of rows_. In a widget 500 wide a row is 472, so
// the track starts at 14 + 130 + 10 = 154 and is 472 - 130 - 80 - 20 = 242 wide, ending at 396, 10
// before the value column at 406. The fill is capped at the track's width.
std::vector<ApiTimingChart::Bar> ApiTimingChart::bars() const
{
    std::vector<Bar> out;
    const double total = ApiResponseRules::scale(ms_);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QRectF r = rowRect(int(i));
        const double x = r.left() + labelWidth + spacing;
        const double w = std::max(0.0, r.width() - labelWidth - valueWidth - 2 * spacing);
        const QRectF track(x, r.center().y() - barHeight / 2, w, barHeight);
        const double fill = ApiResponseRules::barWidth(rows_[i].second, total, w);
        out.push_back({track, QRectF(track.topLeft(), QSizeF(std::min(fill, w), barHeight))});
    }
    return out;
}

void ApiTimingChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<Bar> bars = this->bars();
    const QFont labelFont = Theme::systemFont(12);
    const QFont valueFont = Theme::monoFont(11);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QRectF r = rowRect(int(i));
        p.setFont(labelFont);
        p.setPen(Theme::secondaryText());
        p.drawText(QRectF(r.left(), r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(rows_[i].first, p.layoutDirection()));
        p.setPen(Qt::NoPen);
        p.setBrush(GlassPaint::alpha(Theme::fg(), 0.06));
        p.drawPath(GlassPaint::capsule(bars[i].track));
        // A phase with nothing to fill shows just its empty track and its value.
        if (bars[i].fill.width() > 0) {
            p.setBrush(GlassPaint::alpha(colors_[i], 0.8));
            p.drawPath(GlassPaint::capsule(bars[i].fill));
        }
        p.setFont(valueFont);
        p.setPen(Theme::text());
        p.drawText(QRectF(r.right() - valueWidth, r.top(), valueWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   BidiText::shown(ApiResponseRules::timingValue(rows_[i].second), p.layoutDirection()));
    }
    // The divider, then the total: the duration itself, not the scale.
    const double dividerY = rowRect(5).bottom() + rowGap + 2;
    p.fillRect(QRectF(pad, dividerY, width() - 2 * pad, 1), GlassPaint::alpha(Theme::fg(), GlassPaint::dark() ? 0.07 : 0.08));
    // Label and value of the total share one rectangle, drawn to opposite sides. Its top is the
    // divider's line, 2 points and a row gap further down, the same sum as in sizeHint().
    const QRectF total(pad, dividerY + 1 + 2 + rowGap, width() - 2 * pad, rowHeight());
    p.setPen(Theme::text());
    p.setFont(Theme::systemFont(12, QFont::DemiBold));
    p.drawText(total, Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(L10n::tr("Total", "Всего"), p.layoutDirection()));
    p.setFont(Theme::monoFont(11, QFont::DemiBold));
    p.drawText(total, Qt::AlignRight | Qt::AlignVCenter,
               BidiText::shown(QString::asprintf("%.1f ms", ms_), p.layoutDirection()));
    if (!timed_) {
        const QFont note = Theme::systemFont(11);
        p.setFont(note);
        p.setPen(Theme::secondaryText());
        p.drawText(QRectF(pad, total.bottom() + rowGap, width() - 2 * pad, QFontMetricsF(note).height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(L10n::tr("No detailed timing for this request.", "Подробного тайминга для этого запроса нет."),
                                   
                                   p.layoutDirection()));
    }
}

} // namespace mirelto
