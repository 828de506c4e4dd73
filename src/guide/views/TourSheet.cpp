/*
 * Runs the tour dialog: a fixed frame with Skip, a scroll area and a footer, whose page is built
 * anew on each move. Indicator, Back and Next meet in setIndex(), which stores the index, calls
 * rebuild() and fades the new page in. TourPresenter ties the sheet's life to the showTour flag of
 * GuideCenter in both directions: the flag opens and closes the sheet, and a sheet closed by the
 * user lowers the flag. It drops its sheet pointer before either step, which keeps the two
 * directions from setting each other off.
 */
#include "guide/views/TourSheet.h"

#include "guide/GuideCenter.h"
#include "guide/views/AboutView.h"
#include "guide/views/TourArt.h"
#include "guide/views/TourPointRow.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassBackdrop.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/RichTextView.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

constexpr double kCapsule = 7;
constexpr double kCurrentCapsule = 18;
constexpr double kCapsuleGap = 6;

// "Skip": a plain text in the secondary colour whose whole padded rectangle
// takes the click.
class SkipText : public QAbstractButton {
public:
    explicit SkipText(QWidget* parent) : QAbstractButton(parent)
    {
        setText(L10n::tr("Skip", "Пропустить"));
        // Reached by Tab, as every control of a sheet; a click gives no focus.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(Theme::systemFont(12));
        return {int(std::ceil(m.horizontalAdvance(text()) + 12)), int(std::ceil(m.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(Theme::systemFont(12));
        p.setPen(Theme::secondaryText());
        if (isDown())
            p.setOpacity(0.6);
        p.drawText(rect(), Qt::AlignCenter, BidiText::shown(text(), p.layoutDirection()));
        if (hasFocus())
            GlassPaint::focusRing(p, rect(), 6);
    }
};

// A widget of bounded width centred in the column. Inside a row with
// stretches the layout hands it its real width, so a text's height follows
// the width it is drawn at (a centring alignment would ask at the full one).
QHBoxLayout* centred(QWidget* w)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    // The large stretch gives the widget nearly all the width until its maximum stops it: in a row
    // of 600, a widget limited to 480 gets 480 and each side 60. Without a maximum it would get
    // about 588.
    row->addWidget(w, 100);
    row->addStretch(1);
    return row;
}

StyledButton* button(const QString& title, const QString& icon, ButtonStyle style, QWidget* parent)
{
    auto* b = new StyledButton(title, icon, style, parent);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TourIndicator::TourIndicator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TourIndicator::setPages(int count, int current)
{
    count_ = count;
    current_ = current;
    // The size hint depends on the page count, so the layout has to ask for it again; a repaint
    // alone would leave the old width.
    updateGeometry();
    update();
}

QRectF TourIndicator::capsule(int index) const
{
    double x = 0;
    // Adds up the capsules before this one, the current one with its longer width. With page 1
    // current, capsule 2 starts at (7 + 6) + (18 + 6) = 37.
    for (int i = 0; i < index; ++i)
        x += (i == current_ ? kCurrentCapsule : kCapsule) + kCapsuleGap;
    const double w = index == current_ ? kCurrentCapsule : kCapsule;
    return {x, (height() - kCapsule) / 2, w, kCapsule};
}

QSize TourIndicator::sizeHint() const
{
    if (count_ == 0)
        return {0, int(kCapsule)};
    // One capsule is long and the others short, so the width is the same whichever page is
    // current: six pages need 18 + 5 × 13 = 83. The height of 18 exceeds the capsule's 7 and gives
    // the pointer more room.
    const double w = kCurrentCapsule + (count_ - 1) * (kCapsule + kCapsuleGap);
    return {int(std::ceil(w)), 18};
}

void TourIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor idle = Theme::fg();
    idle.setAlphaF(0.18f);
    for (int i = 0; i < count_; ++i) {
        QPainterPath path;
        path.addRoundedRect(capsule(i), kCapsule / 2, kCapsule / 2);
        p.fillPath(path, i == current_ ? Theme::accent() : idle);
    }
}

void TourIndicator::mousePressEvent(QMouseEvent* event)
{
    // Each capsule takes the clicks up to half the gap on either side.
    for (int i = 0; i < count_; ++i) {
        // Vertically the whole widget counts. Neighbouring areas meet in the middle of the gap,
        // where the lower index wins because the loop stops at the first hit.
        const QRectF r = capsule(i).adjusted(-kCapsuleGap / 2, -height(), kCapsuleGap / 2, height());
        if (r.contains(event->position())) {
            Q_EMIT picked(i);
            return;
        }
    }
}

TourSheet::TourSheet(GuideCenter& guide, Defaults& defaults, std::function<void(Tool)> onOpen,
                     std::function<void(const QString&)> openSettingsTab, QWidget* parent)
    : QDialog(parent), guide_(guide), defaults_(defaults), onOpen_(std::move(onOpen)),
      openSettingsTab_(std::move(openSettingsTab))
{
    setObjectName(QStringLiteral("tourSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("MirelTo Tutorial", "Обучение MirelTo"));
    setFixedSize(kSize);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new GlassBackdrop(GlassMaterial::underWindowBackground, false, this);
    outer->addWidget(backdrop);
    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 0);
    header->addStretch(1);
    skip_ = new SkipText(backdrop);
    connect(skip_, &QAbstractButton::clicked, this, &TourSheet::finish);
    header->addWidget(skip_);
    stack->addLayout(header);

    scroll_ = new QScrollArea(backdrop);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar is shown, but a page taller than the area can still be scrolled with the
    // wheel.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll_, 1);

    footer_ = new QHBoxLayout;
    footer_->setContentsMargins(18, 18, 18, 18);
    footer_->setSpacing(10);
    indicator_ = new TourIndicator(backdrop);
    connect(indicator_, &TourIndicator::picked, this, &TourSheet::setIndex);
    footer_->addWidget(indicator_);
    footer_->addStretch(1);
    stack->addLayout(footer_);

    rebuild();
}

int TourSheet::shownPage() const
{
    // index_ has no upper limit of its own: setIndex(9) stores 9 and this gives 5, so Back then
    // leads to 4. rebuild() takes its limit from Tour::pages() instead, so the two have to agree
    // when the number of pages changes.
    return std::clamp(index_, 0, 5);
}

void TourSheet::setIndex(int index)
{
    if (index == index_)
        return;
    index_ = std::max(0, index);
    rebuild();
    // The new page fades in.
    if (auto* content = scroll_->widget()) {
        auto* effect = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", content);
        fade->setDuration(200);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Setting no effect deletes the old one and lets the page paint directly again. The
        // animation is a child of the page, so a page replaced in mid-fade takes it along.
        connect(fade, &QAbstractAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    clearFocusSoon();
}

void TourSheet::finish()
{
    Tour::finish(guide_, defaults_);
    // The presenter closes the sheet; shown on its own it closes itself.
    if (isVisible())
        accept();
}

// Builds the page for index_ and swaps it in, along with new footer buttons. Tour::pages() must
// give at least one page, since the index is limited to the last of them.
void TourSheet::rebuild()
{
    const std::vector<TourPage> pages = Tour::pages();
    const int count = int(pages.size());
    const TourPage& page = pages[size_t(std::min(index_, count - 1))];
    // The id serves below as the position in the indicator and in the test for the last page, so
    // ids have to run from 0 in page order.
    const int shown = page.id;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(30, 8, 30, 8);
    column->setSpacing(0);
    column->addStretch(1);

    art_ = new TourArt(page.art, content);
    column->addWidget(art_, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    title_ = new ThemedLabel(page.title, ThemedLabel::primary(), [] { return Theme::systemFont(21, QFont::DemiBold); },
                             content);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    column->addSpacing(8);

    auto* text = new RichTextView(page.text, 13, content);
    text->setColor([] { return Theme::secondaryText(); });
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(480);
    column->addLayout(centred(text));
    column->addSpacing(14);

    auto* box = new InsetBox(14, content);
    box_ = box;
    box->setMaximumWidth(520);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    for (const TourPoint& point : page.points)
        rows->addWidget(new TourPointRow(point, box));
    column->addLayout(centred(box));

    // Old buttons are deleted later, so until then the QPointers would still lead to them; a page
    // without one of these buttons must report null.
    docs_ = nullptr;
    settings_ = nullptr;
    tool_ = nullptr;
    if (page.tool || page.docs || page.settingsTab) {
        column->addSpacing(14);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addStretch(1);
        if (page.docs) {
            docs_ = button(L10n::tr("Read the docs", "Открыть документацию"), QStringLiteral("book"),
                           GlassButtonStyle{26}, content);
            // The address is copied into the handler, as the page belongs to a local vector that
            // ends with this function; the settings tab and the tool are copied likewise.
            connect(docs_, &QAbstractButton::clicked, this, [address = *page.docs] { AboutView::open(address); });
            buttons->addWidget(docs_);
        }
        if (page.settingsTab) {
            settings_ = button(L10n::tr("Open AI agents settings", "Открыть настройки ИИ-агентов"),
                               QStringLiteral("gearshape"), GlassButtonStyle{26}, content);
            connect(settings_, &QAbstractButton::clicked, this, [this, tab = *page.settingsTab] {
                if (openSettingsTab_)
                    openSettingsTab_(tab);
            });
            buttons->addWidget(settings_);
        }
        if (page.tool) {
            tool_ = button(L10n::tr("Open %1", "Открыть: %1").arg(Tools::title(*page.tool)),
                           QStringLiteral("arrow.right.circle"), GlassButtonStyle{26}, content);
            connect(tool_, &QAbstractButton::clicked, this, [this, tool = *page.tool] {
                // The sheet is closed first, then the tool opens. The handler can still read
                // onOpen_, since closing a sheet with WA_DeleteOnClose deletes it only once
                // control is back in the event loop.
                finish();
                if (onOpen_)
                    onOpen_(tool);
            });
            buttons->addWidget(tool_);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addStretch(1);

    // The old page and buttons go once the click that replaced them is over.
    auto retire = [this](QWidget* w) {
        if (!w)
            return;
        footer_->removeWidget(w);
        w->hide();
        w->deleteLater();
    };
    // The old page is taken out first, because setWidget() would delete it at once.
    retire(scroll_->takeWidget());
    scroll_->setWidget(content);
    // setWidget turns the filling on; the page stands on the backdrop.
    content->setAutoFillBackground(false);

    indicator_->setPages(count, shown);
    retire(back_);
    retire(main_);
    back_ = nullptr;
    if (shown >= 1) {
        back_ = button(L10n::tr("Back", "Назад"), QString(), GlassButtonStyle{30}, indicator_->parentWidget());
        connect(back_, &QAbstractButton::clicked, this, [this] { setIndex(shownPage() - 1); });
        footer_->addWidget(back_);
    }
    // main_ is made anew for each page, so the value captured here stays right for its button.
    const bool last = shown >= count - 1;
    main_ = button(last ? L10n::tr("Start using MirelTo", "Начать работу") : L10n::tr("Next", "Далее"), QString(),
                   AccentGlassButtonStyle{30}, indicator_->parentWidget());
    connect(main_, &QAbstractButton::clicked, this, [this, last] {
        if (last)
            finish();
        else
            setIndex(shownPage() + 1);
    });
    footer_->addWidget(main_);
}

void TourSheet::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (main_)
            main_->click();
        return;
    }
    // Other keys go to QDialog, where Escape closes the sheet without calling finish().
    QDialog::keyPressEvent(event);
}

void TourSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    clearFocusSoon();
}

void TourSheet::clearFocusSoon()
{
    // After the current update, so that no control keeps the focus ring.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* focus = focusWidget(); focus && focus != this)
            focus->clearFocus();
    });
}

TourPresenter::TourPresenter(GuideCenter& guide, Defaults& defaults, std::function<void(Tool)> onOpen,
                             std::function<void(const QString&)> openSettingsTab, QWidget* window)
    : QObject(window), guide_(guide), defaults_(defaults), onOpen_(std::move(onOpen)),
      openSettingsTab_(std::move(openSettingsTab)), window_(window)
{
    connect(&guide_, &GuideCenter::showTourChanged, this, &TourPresenter::follow);
    // The flag may be set before this object exists, and the signal tells of later changes only.
    follow();
}

TourPresenter::~TourPresenter()
{
    // The sheet is a child of the window, not of this object. If it is already gone, the QPointer
    // is null and the delete does nothing.
    delete sheet_.data();
}

void TourPresenter::follow()
{
    // Acts only when flag and sheet disagree, so a repeated signal opens no second sheet.
    if (guide_.showTour() && !sheet_) {
        // Every presentation opens on the welcome page.
        sheet_ = new TourSheet(guide_, defaults_, onOpen_, openSettingsTab_, window_);
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        // Handles a sheet that closes itself. The pointer is cleared before the flag is lowered,
        // so the follow() this causes finds nothing to do. If sheet_ no longer points to this
        // sheet, follow() has let it go and the flag is left alone.
        connect(sheet_, &QDialog::finished, this, [this, sheet = sheet_] {
            if (sheet_ != sheet)
                return;
            sheet_ = nullptr;
            guide_.setShowTour(false);
        });
        sheet_->open();
    } else if (!guide_.showTour() && sheet_) {
        TourSheet* sheet = sheet_;
        // Cleared before close(), which emits finished at once and so runs the handler above.
        sheet_ = nullptr;
        sheet->close();
    }
}

} // namespace mirelto
