/*
 * Draws one step as a card and turns clicks and menu choices into changes of the test. The step is
 * never kept: refresh reads it through the binding by position, while the run's result is held in
 * result_ and shown by refreshResult. A header click asks the owner through setExpanded_ to open
 * or close the row, and setExpanded then builds or discards the form. Moving, duplicating and
 * deleting each copy the whole test, change the copy and write it back.
 */
#include "e2e/views/StepRow.h"

#include "e2e/TestCenter.h"
#include "e2e/views/RunStatusIcon.h"
#include "e2e/views/StepEditor.h"
#include "e2e/views/StepReport.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/RevealBox.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace mirelto {

namespace {

// One line cut in the middle to the width it gets.
class MiddleElided : public QLabel {
public:
    using QLabel::QLabel;
    // The text's own width is left out of both hints, so a long summary cannot force the header
    // wider than its row; the Expanding policy then gives it the space that is left.
    QSize minimumSizeHint() const override { return {10, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {10, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        // The cut is worked out at each paint, so it follows the current width, and text() keeps
        // the full summary. The bidi treatment comes after the cut, so it works on the text that
        // is really drawn.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, BidiText::shown(shown, p.layoutDirection()));
    }
};

// The small on/off switch of a step.
class StepSwitch : public QAbstractButton {
public:
    explicit StepSwitch(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(26, 15);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset makes the 26 by 15 switch a track of 25 by 14. The knob is then 11
        // wide with 1.5 of room around it: its left edge is at 2 when off and at 25.5 - 1.5 - 11 =
        // 13 when on.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor off = Theme::fg();
        off.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? Theme::accent() : off);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = track.height() - 3;
        const double x = isChecked() ? track.right() - 1.5 - d : track.left() + 1.5;
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + 1.5, d, d));
    }
};

void colour(QLabel* label, const QColor& c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

// The card from a small cached picture of its corners and edges: stroking a
// rounded rectangle as wide as a row costs about a millisecond a row, and a
// long test shows a screenful of them at every repaint.
void paintCard(QPainter& p, const QRect& rect, const QColor& fill, const QColor& border, qreal dpr)
{
    constexpr int radius = 10;
    // One more than the radius, so that the whole curve and its smoothed edge lie inside the
    // corner pieces. With a side of 23 this leaves a strip one unit wide in the middle, which is
    // uniform along its length and can be stretched without distortion.
    constexpr int margin = radius + 1;
    constexpr int side = margin * 2 + 1;
    // All that changes the picture must be in the key: both colours with their alpha, and the
    // pixel ratio. The size of the row is left out on purpose, since one picture serves every
    // size.
    const QString key = QStringLiteral("step-card:%1:%2:%3")
                            .arg(fill.rgba64().toArgb32(), 0, 16)
                            .arg(border.rgba64().toArgb32(), 0, 16)
                            .arg(dpr);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(QSize(side, side) * dpr);
        card.setDevicePixelRatio(dpr);
        card.fill(Qt::transparent);
        QPainter q(&card);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(QPen(border, 1));
        q.setBrush(fill);
        // A one-unit line is centred on its path, so the path is moved in by half a unit to keep
        // the line inside the picture and on whole pixels.
        q.drawRoundedRect(QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        q.end();
        QPixmapCache::insert(key, card);
    }
    // Nine pieces: corners as they are, edges and middle stretched.
    const double xs[] = {double(rect.left()), double(rect.left() + margin), double(rect.right() + 1 - margin),
                         double(rect.right() + 1)};
    const double ys[] = {double(rect.top()), double(rect.top() + margin), double(rect.bottom() + 1 - margin),
                         double(rect.bottom() + 1)};
    // Source positions count the picture's real pixels, not its logical size: at a ratio of 2 the
    // cuts are 0, 22, 24 and 46.
    const double ss[] = {0, margin * dpr, (side - margin) * dpr, side * dpr};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF target(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            // A row no wider or lower than 22 has no middle left, and those pieces are skipped.
            if (target.width() > 0 && target.height() > 0)
                p.drawPixmap(target, card, QRectF(QPointF(ss[col], ss[row]), QPointF(ss[col + 1], ss[row + 1])));
        }
}

QLabel* symbolLabel(const QString& symbol, double size, const QColor& tint, int width, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Symbols::pixmap(symbol, int(std::round(size)), tint, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

} // namespace

StepRow::StepRow(AppStore* store, TestCenter* center, TestBinding test, int index, std::optional<StepResult> result,
                 bool expanded, std::function<void(bool)> onExpand, QWidget* parent)
    : QWidget(parent), store_(store), center_(center), step_{std::move(test), index}, result_(std::move(result)),
      expanded_(expanded), setExpanded_(std::move(onExpand))
{
    setAttribute(Qt::WA_StyledBackground, false);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);

    header_ = new QWidget(this);
    header_->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(header_);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(9);

    position_ = new QLabel(header_);
    position_->setFont(Theme::monoFont(10.5));
    position_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    position_->setFixedWidth(20);
    colour(position_, Theme::secondaryText());
    icon_ = new RunStatusIcon(StepStatus::pending, 12, header_);
    kindTitle_ = new QLabel(header_);
    kindTitle_->setFont(Theme::systemFont(12.5, QFont::Medium));
    kindTitle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    colour(kindTitle_, Theme::text());
    auto* summary = new MiddleElided(header_);
    summary->setFont(Theme::monoFont(11.5));
    summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    colour(summary, Theme::secondaryText());
    summary_ = summary;

    auto* network = new QToolButton(header_);
    network->setAutoRaise(true);
    network->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    network->setText(L10n::tr("Network", "Сеть"));
    network->setFont(Theme::systemFont(11));
    network->setIcon(Symbols::icon(Symbols::name("arrow.up.right.square"), Theme::accent()));
    network->setToolTip(L10n::tr("Show this request on the Network tab", "Показать этот запрос на вкладке «Сеть»"));
    QPalette np = network->palette();
    np.setColor(QPalette::ButtonText, Theme::accent());
    network->setPalette(np);
    connect(network, &QToolButton::clicked, this, &StepRow::reveal);
    network_ = network;

    duration_ = new QLabel(header_);
    duration_->setFont(Theme::monoFont(10.5));
    colour(duration_, Theme::secondaryText());
    switch_ = new StepSwitch(header_);
    switch_->setToolTip(L10n::tr("Step is on", "Шаг включён"));
    // Listens to clicked and not to toggled: refresh sets the switch from the step, and toggled
    // would send that back as another write of the test.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        step_.edit([&](TestStep& s) { s.enabled = on; });
        refresh();
    });
    chevron_ = new QLabel(header_);
    chevron_->setAlignment(Qt::AlignCenter);

    // The kind is stored before the first refresh, so refresh finds it unchanged and does not draw
    // the icon a second time.
    kind_ = step_.get().kind;
    kindIcon_ = symbolLabel(TestStep::icon(kind_), 12, Theme::accent(), 18, header_);
    for (QWidget* w : {static_cast<QWidget*>(position_), static_cast<QWidget*>(icon_), static_cast<QWidget*>(kindIcon_),
                       static_cast<QWidget*>(kindTitle_), summary_})
        h->addWidget(w, 0, Qt::AlignVCenter);
    h->addSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(network_), static_cast<QWidget*>(duration_),
                       static_cast<QWidget*>(switch_), static_cast<QWidget*>(chevron_)})
        h->addWidget(w, 0, Qt::AlignVCenter);
    // Presses pass through these labels to the header and from there up to the row, which handles
    // them as header clicks.
    for (QLabel* l : {position_, kindTitle_, duration_, chevron_, static_cast<QLabel*>(summary_), kindIcon_})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->addWidget(header_);

    reportBox_ = new QWidget(this);
    auto* r = new QVBoxLayout(reportBox_);
    r->setContentsMargins(10, 0, 10, 8);
    stack_->addWidget(reportBox_);

    // The header and report are filled before the form is added. The new row is not visible yet,
    // so a row built open gets its form without unfolding.
    refresh();
    refreshResult();
    setExpanded(expanded);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
}

StepRow::~StepRow() = default;

QLabel* StepRow::summary() const
{
    return static_cast<QLabel*>(summary_);
}

void StepRow::refresh()
{
    const TestStep step = step_.get();
    // Positions count from 0 in the test and from 1 on screen: index 0 shows 1.
    position_->setText(QString::number(step_.index + 1));
    if (step.kind != kind_) {
        kind_ = step.kind;
        kindIcon_->setPixmap(Symbols::pixmap(TestStep::icon(kind_), 12, Theme::accent(), devicePixelRatioF()));
    }
    kindTitle_->setText(TestStep::title(step.kind));
    kindTitle_->setToolTip(TestStep::guideText(step.kind));
    summary()->setText(step.summary());
    summary()->setToolTip(step.summary());
    switch_->setChecked(step.enabled);
    // The effect draws the row through a pixmap: only rows that are off pay for it.
    if (step.enabled) {
        // The widget owns its effect, so setting null also deletes the old one. A row that stays
        // off keeps the effect it has, which is why the next branch looks for one first.
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        auto* half = new QGraphicsOpacityEffect(this);
        half->setOpacity(0.5);
        setGraphicsEffect(half);
    }
    update();
}

void StepRow::setResult(std::optional<StepResult> result)
{
    // Repeated results stop here, so they cost neither a repaint nor a change to the report.
    if (result == result_)
        return;
    result_ = std::move(result);
    refreshResult();
}

void StepRow::refreshResult()
{
    icon_->setStatus(result_ ? result_->status : StepStatus::pending);
    network_->setVisible(result_ && result_->requestID);
    // Only a passed or failed step has a time to show; in any other state the label is hidden and
    // its old text does not matter.
    const bool finished = result_ && (result_->status == StepStatus::passed || result_->status == StepStatus::failed);
    duration_->setVisible(finished);
    if (finished)
        duration_->setText(TestFormat::duration(result_->ms));
    if (result_ && StepReport::shows(*result_)) {
        if (!report_) {
            // The report is made on first need and then updated in place. When a result has
            // nothing to report it is deleted, so report() is null whenever the box is hidden.
            report_ = new StepReport(*result_, reportBox_);
            reportBox_->layout()->addWidget(report_);
        } else {
            report_->setResult(*result_);
        }
        reportBox_->show();
    } else {
        delete report_;
        report_ = nullptr;
        reportBox_->hide();
    }
    update();
}

void StepRow::refreshChevron()
{
    chevron_->setPixmap(Symbols::pixmap(Symbols::name(expanded_ ? "chevron.up" : "chevron.down"), 10,
                                        Theme::secondaryText(), devicePixelRatioF()));
}

// Moves the form between three states: none, open in formBox_, or closing in folding_. The two
// pointers are never both set, because opening takes back a closing form before it would build
// another. Calling this with the state the row already has only redraws the chevron.
void StepRow::setExpanded(bool expanded)
{
    expanded_ = expanded;
    refreshChevron();
    // A row in view unfolds and folds its form; one built open shows it at once.
    const bool animate = isVisible();
    if (expanded && !formBox_) {
        if (folding_) {
            // Opened again while it folds: the same form turns back.
            formBox_ = std::exchange(folding_, nullptr);
            editor_ = formBox_->content()->findChild<StepEditor*>();
            formBox_->unfold();
            return;
        }
        // Only an open row has a form: a long test keeps one.
        auto* form = new QWidget;
        auto* f = new QVBoxLayout(form);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(0);
        f->addWidget(new GlassDivider(form));
        auto* inner = new QWidget(form);
        auto* pad = new QVBoxLayout(inner);
        pad->setContentsMargins(12, 12, 12, 12);
        editor_ = new StepEditor(store_, step_, inner);
        pad->addWidget(editor_);
        f->addWidget(inner);
        auto* box = new RevealBox(form, this);
        // The box is compared because a row opened again has taken it back: folding_ is then null,
        // and a late signal must not remove the form in use. Deletion waits for the event loop
        // since the box is still sending this signal, and hiding it first frees its place in the
        // layout at once.
        connect(box, &RevealBox::folded, this, [this, box] {
            if (folding_ != box)
                return;
            folding_ = nullptr;
            box->hide();
            box->deleteLater();
        });
        formBox_ = box;
        stack_->addWidget(box);
        if (animate) {
            // The box starts at zero height, otherwise the full form would flash before it
            // unfolds.
            box->setShown(0);
            box->unfold();
        }
    } else if (!expanded && formBox_) {
        // The editor is given up as soon as closing starts, so editor() is null while formBox()
        // still returns the folding box. Opening again finds the editor inside that box.
        editor_ = nullptr;
        RevealBox* box = std::exchange(formBox_, nullptr);
        if (animate) {
            folding_ = box;
            box->fold();
        } else {
            box->hide();
            box->deleteLater();
        }
    }
}

void StepRow::click(bool command)
{
    const TestStep step = step_.get();
    // Ctrl jumps to the request only for a step that waits for one and whose result names it; in
    // all other cases the click opens or closes the row as usual.
    if (command && step.kind == TestStep::Kind::waitForRequest && result_ && result_->requestID) {
        reveal();
        return;
    }
    // With a callback the row only reports the state it wants and leaves expanded_ alone, so the
    // owner can close another row first. Without one it switches itself.
    if (setExpanded_)
        setExpanded_(!expanded_);
    else
        setExpanded(!expanded_);
}

void StepRow::move(int offset)
{
    if (!step_.valid())
        return;
    // Works on a copy, since the binding's pointer is read-only and holds only until the next
    // change.
    E2ETest t = *step_.test.get();
    const int target = step_.index + offset;
    if (step_.index < 0 || size_t(step_.index) >= t.steps.size() || target < 0 || size_t(target) >= t.steps.size())
        return;
    // The row stays bound to its position, not to the step. Moving up from index 2 swaps steps 1
    // and 2, and index 2 then names the step that was above. An offset that leads outside the test
    // was turned away before this.
    std::swap(t.steps[size_t(step_.index)], t.steps[size_t(target)]);
    step_.test.set(t);
}

void StepRow::duplicate()
{
    if (!step_.valid())
        return;
    E2ETest t = *step_.test.get();
    TestStep copy = t.steps[size_t(step_.index)];
    // The copy needs an id of its own, because results and rows are looked up by step id. It goes
    // right below the original: a copy of index 2 lands at 3.
    copy.id = newItemId();
    t.steps.insert(t.steps.begin() + step_.index + 1, std::move(copy));
    step_.test.set(t);
}

void StepRow::remove()
{
    if (!step_.valid())
        return;
    E2ETest t = *step_.test.get();
    t.steps.erase(t.steps.begin() + step_.index);
    // The write comes last, as index now names the step that followed, or none if the last one was
    // deleted.
    step_.test.set(t);
}

void StepRow::reveal()
{
    // The center is held by a guarded pointer that turns null when it is destroyed, so it is
    // checked at each use.
    if (!result_ || !result_->requestID || !center_)
        return;
    if (AppStore* store = center_->store())
        store->setRevealRequest(result_->requestID);
}

std::unique_ptr<QMenu> StepRow::menu()
{
    // The menu has no parent and belongs to the caller alone. The actions have the row as their
    // context, so they do nothing once the row is gone.
    auto menu = std::make_unique<QMenu>();
    const E2ETest* test = step_.test.get();
    // A test that is gone counts as 0 steps, which leaves Move down off. In a test of 3 steps,
    // index 0 can only move down and index 2 only up.
    const qsizetype count = test ? qsizetype(test->steps.size()) : 0;
    const QColor tint = Theme::text();
    QAction* up = menu->addAction(Symbols::icon(Symbols::name("arrow.up"), tint), L10n::tr("Move up", "Выше"), this,
                                  [this] { move(-1); });
    up->setEnabled(step_.index > 0);
    QAction* down = menu->addAction(Symbols::icon(Symbols::name("arrow.down"), tint), L10n::tr("Move down", "Ниже"), this,
                                    [this] { move(1); });
    down->setEnabled(step_.index < count - 1);
    menu->addAction(Symbols::icon(Symbols::name("plus.square.on.square"), tint), L10n::tr("Duplicate", "Дублировать"),
                    this, [this] { duplicate(); });
    if (result_ && result_->requestID)
        menu->addAction(Symbols::icon(Symbols::name("network"), tint), L10n::tr("Show in Network", "Показать в «Сети»"),
                        this, [this] { reveal(); });
    menu->addSeparator();
    menu->addAction(Symbols::icon(Symbols::name("trash"), Theme::red()), L10n::tr("Delete step", "Удалить шаг"), this,
                    [this] { remove(); });
    return menu;
}

void StepRow::contextMenuEvent(QContextMenuEvent* event)
{
    // Kept in a local because exec returns only after the menu closes; the menu must live until
    // then.
    const std::unique_ptr<QMenu> m = menu();
    m->exec(event->globalPos());
}

void StepRow::mousePressEvent(QMouseEvent* event)
{
    // Presses on the header's texts reach the row; its button and switch
    // take their own.
    if (event->button() == Qt::LeftButton && header_->geometry().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StepRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must be over the header as well, so dragging off it before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && header_->geometry().contains(event->position().toPoint())) {
        // Ctrl on this desktop where the other platform has Command.
        click(event->modifiers().testFlag(Qt::ControlModifier));
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StepRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool failed = result_ && result_->status == StepStatus::failed;
    const bool dark = Theme::settings().palette().dark;
    QColor fill;
    QColor border;
    // Failure is tested before the theme, so a failed row is tinted red in both light and dark.
    // The fills are translucent and let the background through.
    if (failed) {
        fill = Theme::red();
        fill.setAlphaF(0.06f);
        border = Theme::red();
        border.setAlphaF(0.35f);
    } else if (dark) {
        fill = Theme::fg();
        fill.setAlphaF(0.025f);
        border = Theme::fg();
        border.setAlphaF(0.08f);
    } else {
        fill = QColor(255, 255, 255);
        fill.setAlphaF(0.35f);
        border = Theme::fg();
        border.setAlphaF(0.10f);
    }
    paintCard(p, rect(), fill, border, devicePixelRatioF());
}

} // namespace mirelto
