/*
 * Shows a column of wrapped notices and rebuilds all its widgets whenever the list of notices
 * changes. `setNotices` drops the old rows, makes new ones, puts their Details buttons into the
 * Tab order and restyles them. `rows_` keeps the widgets of each notice for `restyle`, the event
 * filter and the accessors. A click on a text arrives through the filter, one on the bare area
 * through `mouseReleaseEvent`, and both emit `textClicked`.
 */
#include "ui/views/NoticeList.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/LinkButton.h"
#include "ui/views/WrappedText.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mirelto {

namespace {

QString detailsTitle(bool open)
{
    return open ? L10n::tr("Hide details", "Скрыть подробности") : L10n::tr("Details", "Подробности");
}

} // namespace

NoticeList::NoticeList(std::function<QFont()> font, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &NoticeList::restyle);
    setVisible(false);
}

void NoticeList::setNotices(const std::vector<UserNotice>& notices)
{
    // An equal list leaves the widgets alone, so a detail the user has opened stays open; any
    // other list starts with all details closed.
    if (notices == notices_)
        return;
    notices_ = notices;
    for (const Row& row : rows_) {
        for (QWidget* w : {static_cast<QWidget*>(row.text), static_cast<QWidget*>(row.details),
                           static_cast<QWidget*>(row.detail)})
            if (w) {
                // Gone from sight at once, not only once the loop deletes it.
                w->hide();
                // Deleted later because this may run from a slot of `textClicked`, while one of
                // these widgets is still handling its click.
                w->deleteLater();
            }
    }
    rows_.clear();
    // `takeAt` hands over the layout item, which must be deleted here; this does not delete the
    // widget it stood for.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;

    for (const UserNotice& notice : notices_) {
        Row row;
        row.text = new WrappedText([] { return Theme::orange(); }, font_, this);
        row.text->setText(notice.text);
        row.text->setCursor(Qt::PointingHandCursor);
        row.text->installEventFilter(this);
        column_->addWidget(row.text);
        if (!notice.detail.isEmpty()) {
            auto* details = new LinkButton(detailsTitle(false), this);
            auto* detail = new WrappedText([] { return Theme::secondaryText(); }, [this] { return detailFont(); }, this);
            detail->setText(notice.detail);
            detail->setVisible(false);
            connect(details, &QAbstractButton::clicked, this, [details, detail] {
                detail->setVisible(!detail->isVisible());
                details->setText(detailsTitle(detail->isVisible()));
            });
            column_->addWidget(details, 0, Qt::AlignLeading);
            column_->addWidget(detail);
            row.details = details;
            row.detail = detail;
        }
        rows_.push_back(row);
    }
    placeInFocusChain();
    restyle();
    setVisible(!notices_.empty());
    updateGeometry();
}

void NoticeList::placeInFocusChain()
{
    // Made after the page, the Details buttons would come last to Tab;
    // they go where the list stands, after the control before it.
    QWidget* before = nullptr;
    // The focus chain is a ring, so the walk ends on coming back to this widget. The list's own
    // children are passed over, as the buttons must not be placed after themselves.
    for (QWidget* w = previousInFocusChain(); w && w != this; w = w->previousInFocusChain()) {
        if (!isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
            before = w;
            break;
        }
    }
    if (!before)
        return;
    // Each button becomes the anchor of the next one, which keeps Tab going from top to bottom;
    // notices without a detail are skipped.
    for (const Row& row : rows_) {
        if (row.details) {
            setTabOrder(before, row.details);
            before = row.details;
        }
    }
}

void NoticeList::setText(const QString& text)
{
    setNotices(text.isEmpty() ? std::vector<UserNotice> {} : std::vector<UserNotice> {{text, {}}});
}

QFont NoticeList::detailFont() const
{
    QFont small = font_ ? font_() : font();
    // A font sized in pixels reports -1 here and is left as it is, as a size not above 0 would be
    // invalid. 12.5 points become 12.
    if (small.pointSizeF() > 1)
        small.setPointSizeF(small.pointSizeF() - 0.5);
    return small;
}

WrappedText* NoticeList::textView(int index) const
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].text : nullptr;
}

QAbstractButton* NoticeList::detailsButton(int index) const
{
    // Null also for a notice without a detail, not only for an index out of range.
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].details : nullptr;
}

WrappedText* NoticeList::detailLabel(int index) const
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].detail : nullptr;
}

void NoticeList::restyle()
{
    for (const Row& row : rows_) {
        row.text->refresh();
        // The detail and its button are made together, so one check serves for both.
        if (row.detail) {
            row.detail->refresh();
            row.details->setFont(detailFont());
        }
    }
}

void NoticeList::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

void NoticeList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT textClicked();
    QWidget::mouseReleaseEvent(event);
}

bool NoticeList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const Row& row : rows_) {
            if (watched == row.text) {
                Q_EMIT textClicked();
                // Returning at once also keeps the loop off `rows_`, which a slot that calls
                // `setNotices` has just rebuilt.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirelto
