#include "performance/views/VitalsView.h"

#include "localisation/FeatureStrings.h"
#include "panels/FocusWatch.h"
#include "panels/TurnCoalescer.h"
#include "performance/VitalsModel.h"
#include "performance/views/MetricChart.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Card.h"
#include "ui/views/EmptyState.h"
#include "ui/views/BandedPaint.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

using GlassPaint::alpha;

const QString emDash = QStringLiteral("\u2014");

// One line cut in the middle to the width it is given.
class MiddleElided : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;
    void setFullText(const QString& text)
    {
        full_ = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        ThemedLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(40, width()))); }
    QString full_;
};

} // namespace

VitalScale::VitalScale(std::optional<double> value, double good, double poor, QWidget* parent)
    : QWidget(parent), value_(value), good_(good), poor_(poor)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VitalScale::setValue(std::optional<double> value)
{
    value_ = value;
    update();
}

void VitalScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const VitalsModel::Scale s = VitalsModel::scale(value_, good_, poor_, w);
    p.setClipPath(GlassPaint::capsule(QRectF(0, 0, w, 9)));
    // A band that comes out negative at a small width is drawn at zero width.
    const double green = std::max(0.0, s.green);
    const double orange = std::max(0.0, s.orange);
    p.fillRect(QRectF(0, 0, green, 9), alpha(Theme::green(), 0.55));
    p.fillRect(QRectF(green + 2, 0, orange, 9), alpha(Theme::orange(), 0.55));
    p.fillRect(QRectF(green + orange + 4, 0, std::max(0.0, s.red), 9), alpha(Theme::red(), 0.55));
    p.setClipping(false);
    if (s.marker) {
        p.setBrush(Theme::text());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(*s.marker, 0, 9, 9));
    }
}

RatingBadge::RatingBadge(QWidget* parent)
    : ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(10.5, QFont::DemiBold); }, parent)
{
    setContentsMargins(7, 2, 7, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RatingBadge::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void RatingBadge::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(GlassPaint::capsule(QRectF(rect())), fill_);
    }
    ThemedLabel::paintEvent(event);
}

VitalCard::VitalCard(const QString& name, QWidget* parent) : QWidget(parent), name_(name)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(14, this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(new ThemedLabel(name, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, card));
    top->addStretch(1);
    rating_ = new RatingBadge(card);
    top->addWidget(rating_);
    column->addLayout(top);
    column->addWidget(new ThemedLabel(VitalsModel::fullName(name), ThemedLabel::secondary(),
                                      [] { return Theme::systemFont(11); }, card));
    value_ = new ThemedLabel(emDash, ThemedLabel::secondary(), [] { return Theme::monoFont(26, QFont::DemiBold); }, card);
    value_->setTextFormat(Qt::PlainText);
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value_->setMinimumHeight(QFontMetrics(Theme::monoFont(26, QFont::DemiBold)).height());
    column->addWidget(value_);
    if (const auto limits = VitalsModel::thresholds(name)) {
        scale_ = new VitalScale(std::nullopt, limits->first, limits->second, card);
        column->addWidget(scale_);
        column->addWidget(new ThemedLabel(WL::t(L10nText::of("Good up to {1}, poor above {2}",
                                                             VitalsModel::format(name, limits->first),
                                                             VitalsModel::format(name, limits->second)),
                                                L10nText::of("Хорошо до {1}, плохо выше {2}",
                                                             VitalsModel::format(name, limits->first),
                                                             VitalsModel::format(name, limits->second))),
                                          ThemedLabel::secondary(), [] { return Theme::systemFont(10.5); }, card));
    }
    cause_ = new QWidget(card);
    auto* causeRow = new QHBoxLayout(cause_);
    causeRow->setContentsMargins(0, 0, 0, 0);
    causeRow->setSpacing(4);
    causeRow->addWidget(new ThemedLabel(WL::t("Caused by", "Причина") + u':', ThemedLabel::secondary(),
                                        [] { return Theme::systemFont(10.5); }, cause_),
                        0, Qt::AlignTop);
    target_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(10.5); }, cause_);
    target_->setTextFormat(Qt::PlainText);
    target_->setWordWrap(true);
    target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    causeRow->addWidget(target_, 1);
    column->addWidget(cause_);
    column->addStretch(1);
    card->setContent(column);
    setMetric(std::nullopt);
}

void VitalCard::setMetric(const std::optional<WebVital>& metric)
{
    const WebVital* m = metric ? &*metric : nullptr;
    const QColor tint = VitalsModel::tint(m);
    rating_->setText(VitalsModel::ratingText(m));
    rating_->setColorRole(m ? ThemedLabel::ColorRole([] { return QColor(Qt::white); }) : ThemedLabel::secondary());
    rating_->setFill(m ? alpha(tint, 0.9) : alpha(Theme::fg(), 0.08));
    valueText_ = m ? VitalsModel::format(name_, m->value) : emDash;
    value_->setColorRole(m ? ThemedLabel::ColorRole([tint] { return tint; }) : ThemedLabel::secondary());
    fitValue();
    if (scale_)
        scale_->setValue(m ? std::optional<double>(m->value) : std::nullopt);
    cause_->setVisible(m && !m->target.isEmpty());
    if (m) {
        // At most two lines of the element.
        const QStringList lines = m->target.split(u'\n');
        target_->setText(lines.mid(0, 2).join(u'\n'));
    }
}

void VitalCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitValue();
}

// The value shrinks to 60 % of its size before it is cut.
void VitalCard::fitValue()
{
    PerfLook::fitText(*value_, valueText_, [](double size) { return Theme::monoFont(size, QFont::DemiBold); }, 26, 0.6,
                      width() - 28);
}

VitalsView::VitalsView(AppStore& store, QWidget* parent)
    : QWidget(parent), store_(store), focus_(new FocusWatch(store, this)),
      redraw_(new TurnCoalescer([this] { redraw(); }, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    stack_->addWidget(new EmptyState(
        Symbols::name("gauge.with.dots.needle.67percent"),
        WL::t("Waiting for Web Vitals from the page", "Ждём Web Vitals от страницы"),
        WL::t("They need mirelto-browser and a browser with PerformanceObserver. INP appears after the first click or "
              "key press.",
              "Нужны mirelto-browser и браузер с PerformanceObserver. INP появляется после первого клика или нажатия "
              "клавиши."),
        QStringLiteral("performance"), stack_));

    auto* column = PerfLook::scrollPage(*stack_, 14);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* globe = new QLabel(content);
    globe->setPixmap(Symbols::pixmap(Symbols::name("globe"), 14, Theme::secondaryText(), devicePixelRatioF()));
    header->addWidget(globe);
    url_ = new MiddleElided(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11.5); }, content);
    url_->setTextFormat(Qt::PlainText);
    url_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(url_, 1);
    reload_ = new StyledButton(WL::t("Reload page", "Перезагрузить страницу"), Symbols::name("arrow.clockwise"),
                               GlassButtonStyle{30}, content);
    header->addWidget(reload_);
    column->addLayout(header);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(14);
    grid_->setVerticalSpacing(14);
    for (const char* key : VitalsModel::keys)
        cards_.push_back(new VitalCard(QString::fromLatin1(key), content));
    column->addLayout(grid_);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    for (const QString& title : {WL::t("Long tasks", "Долгие задачи"), WL::t("Long tasks", "Долгие задачи") + QStringLiteral(", ms"),
                                 WL::t("Interactions", "Взаимодействия")}) {
        auto* tile = new StatTile(title, std::nullopt, emDash, content);
        tiles->addWidget(tile);
        tiles_.push_back(tile);
    }
    column->addLayout(tiles);
    auto* caption = new ThemedLabel(WL::t("Measured in the browser for the current page load. Reload the page to measure "
                                          "again.",
                                          "Измерено в браузере для текущей загрузки страницы. Перезагрузите страницу, чтобы "
                                          "измерить снова."),
                                    ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, content);
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addStretch(1);
    // The scroll bar coming or going changes the room for the cards.
    content->parentWidget()->installEventFilter(this);

    connect(reload_, &QAbstractButton::clicked, this, [this] { store_.run(QStringLiteral("mirelto.reload"), QString()); });
    connect(&store_, &AppStore::vitalsChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            redraw_->request();
    });
    connect(focus_, &FocusWatch::changed, redraw_, &TurnCoalescer::request);
    connect(focus_, &FocusWatch::idChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    layoutCards();
    redraw();
}

void VitalsView::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("vitals.refresh")}}));
}

void VitalsView::flush()
{
    redraw_->flush();
}

bool VitalsView::showsEmptyState() const
{
    return stack_->currentIndex() == 0;
}

void VitalsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

void VitalsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

bool VitalsView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && grid_->parentWidget() && watched == grid_->parentWidget()->parentWidget())
        layoutCards();
    return QWidget::eventFilter(watched, event);
}

void VitalsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BandedPaint::fill(p, rect(), PerfLook::well());
}

// Columns at least 230 wide, 14 apart, and never narrower than a card can
// be: a row of cards that do not fit would run past the page's right edge.
void VitalsView::layoutCards()
{
    const QWidget* content = grid_->parentWidget();
    const QWidget* viewport = content ? content->parentWidget() : nullptr;
    const int room = std::max(0, (viewport ? viewport->width() : width()) - 28);
    int least = 230;
    for (const VitalCard* card : cards_)
        least = std::max(least, card->minimumSizeHint().width());
    const int columns = std::max(1, (room + 14) / (least + 14));
    if (columns == columns_)
        return;
    columns_ = columns;
    for (VitalCard* card : cards_)
        grid_->removeWidget(card);
    for (std::size_t i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
    for (int c = 0; c < 5; ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void VitalsView::redraw()
{
    redraw_->cancel();
    const std::optional<Device> device = store_.focusDevice();
    const WebVitals* vitals = nullptr;
    if (device)
        if (const auto it = store_.vitals().find(device->id); it != store_.vitals().end())
            vitals = &it->second;
    if (!vitals || vitals->metrics.empty()) {
        stack_->setCurrentIndex(0);
        return;
    }
    stack_->setCurrentIndex(1);
    static_cast<MiddleElided*>(url_)->setFullText(vitals->url);
    // A URL of a megabyte would make a tooltip no screen holds.
    url_->setToolTip(vitals->url.left(2000));
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const auto it = vitals->metrics.find(QString::fromLatin1(VitalsModel::keys[i]));
        cards_[i]->setMetric(it == vitals->metrics.end() ? std::nullopt : std::optional<WebVital>(it->second));
    }
    tiles_[0]->setValue(QString::number(vitals->longTasks), emDash);
    tiles_[1]->setValue(QString::asprintf("%.0f", std::isfinite(vitals->longTaskMs) ? vitals->longTaskMs : 0), emDash);
    tiles_[2]->setValue(QString::number(vitals->interactions), emDash);
    // A card with new texts may need more room.
    layoutCards();
}

} // namespace mirelto
