/*
 * Shows a collection run as a scrolling list whose contents come from the client's current run. A
 * change signal enters through follow(), which either refreshes at once or asks for a refresh on
 * the next frame; refresh() updates the header and changed rows, then has missing rows in view
 * built and the list laid out. The vectors order_ and heights_ run parallel to the run's items by
 * index, while rows_ owns the row records by request id. Heights are measured after a row's
 * content is set, so showItem() and buildVisible() come before place().
 */
#include "api/views/ApiRunSheet.h"

#include "api/ApiClient.h"
#include "api/ApiSheetLogic.h"
#include "api/views/ApiMethodTag.h"
#include "api/views/RunStatusIcon.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"
#include "ui/views/MiniTag.h"
#include "ui/views/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A row's plate: the foreground colour at 4 % on a rounded rectangle.
class RowPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is read at each paint, so a repaint picks up the theme's current foreground.
        QColor fill = Theme::fg();
        fill.setAlphaF(0.04);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QLabel* countLabel(const QColor& tint, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::systemFont(12.5));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, tint);
    label->setPalette(p);
    return label;
}

// Word wrap makes the label's height depend on its width, which is why place() asks a row for its
// height at the viewport's width.
QLabel* redLine(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setContentsMargins(24, 0, 0, 0);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::red());
    label->setPalette(p);
    return label;
}

} // namespace

ApiRunSheet::ApiRunSheet(ApiClient& client, QWidget* parent)
    : QDialog(parent), client_(client), frame_(new FrameUpdate([this] { refresh(); }, this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Collection run", "Прогон коллекции"));
    setFixedSize(620, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setFont(Theme::systemFont(15, QFont::Bold));
    header->addWidget(title_);
    header->addStretch(1);
    auto* passedIcon = new QLabel(this);
    passedIcon->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 13, Theme::green(), devicePixelRatioF()));
    header->addWidget(passedIcon);
    passed_ = countLabel(Theme::green(), this);
    header->addWidget(passed_);
    header->addSpacing(8);
    auto* failedIcon = new QLabel(this);
    failedIcon->setPixmap(Symbols::pixmap(QStringLiteral("xmark.octagon.fill"), 13, Theme::red(), devicePixelRatioF()));
    header->addWidget(failedIcon);
    failed_ = countLabel(Theme::red(), this);
    header->addWidget(failed_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Rows are placed by hand and built as they come into view: a layout
    // of a thousand rows costs more per change than the rows on screen.
    scroll_->setWidgetResizable(false);
    // A scroll bar that is always there keeps the viewport's width the same whatever the list's
    // height, so wrapped text does not reflow as rows are added.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    viewport_ = scroll_->viewport();
    viewport_->installEventFilter(this);
    rowsHost_ = new QWidget;
    rowsHost_->setAutoFillBackground(false);
    scroll_->setWidget(rowsHost_);
    // Scrolling alone changes no height, so rows are laid out again only when a new one was built
    // and its estimate must give way to a measured height.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (buildVisible())
            place();
    });
    column->addWidget(scroll_, 1);

    auto* footer = new QHBoxLayout;
    auto* hint = new ThemedLabel(L10n::tr("Requests run one by one, variables saved by one request are available "
                                               "to the next.",
                                               "Запросы выполняются по одному, переменные, сохранённые одним запросом, "
                                               "доступны следующему."),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    hint->setWordWrap(true);
    footer->addWidget(hint, 1);
    stop_ = new QPushButton(L10n::tr("Stop", "Остановить"), this);
    // A dialog's push buttons are auto-default unless told otherwise, and would then be clicked by
    // Return when focused. Without it the key goes on to keyPressEvent().
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, &client_, &ApiClient::stopRun);
    footer->addWidget(stop_);
    again_ = new QPushButton(L10n::tr("Run again", "Запустить снова"), this);
    again_->setAutoDefault(false);
    connect(again_, &QPushButton::clicked, this, [this] {
        if (client_.run())
            client_.runCollection(client_.run()->collection);
    });
    footer->addWidget(again_);
    close_ = new QPushButton(L10n::tr("Close", "Закрыть"), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &ApiRunSheet::closeRun);
    footer->addWidget(close_);
    column->addLayout(footer);

    connect(&client_, &ApiClient::runChanged, this, &ApiRunSheet::follow);
    // The run may already be under way when the sheet opens, so its state is taken here without
    // waiting for the next signal.
    refresh();
}

ApiRunSheet::~ApiRunSheet() = default;

void ApiRunSheet::closeRun()
{
    client_.clearRun();
    accept();
}

void ApiRunSheet::keyPressEvent(QKeyEvent* event)
{
    // Return is Close once the run is done; before that it does nothing, and
    // Escape is left to the window, which closes the sheet with the run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (client_.run() && client_.run()->finished)
            closeRun();
        // Accepted even when nothing was done, and QDialog's own handler is skipped, so Return
        // cannot press the default button during a run.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches two kinds of object: the viewport, known by its pointer, and row plates, known by their
// itemId property. Events are noted and then passed on to the base class.
bool ApiRunSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == viewport_) {
        // A taller viewport may uncover rows that do not exist yet, and a new width changes how
        // text wraps, so both steps are needed, building first.
        buildVisible();
        place();
    }
    // A row that grows or shrinks (an error, failed checks) moves those below it.
    if (event->type() == QEvent::LayoutRequest && watched->property("itemId").isValid())
        frame_->request();
    if (event->type() == QEvent::MouseButtonRelease) {
        // The viewport has no itemId, so its property converts to an empty string and a click
        // beside the rows selects nothing.
        const QString id = watched->property("itemId").toString();
        if (!id.isEmpty())
            client_.setSelected(id);
    }
    return QDialog::eventFilter(watched, event);
}

// Makes an empty row, hands it to rows_ and returns a plain pointer for order_. The id must not be
// in rows_ yet: emplace() adds nothing for a key it already holds, and the pointer would have no
// owner. The status and method given here are placeholders until showItem() runs.
ApiRunSheet::Row* ApiRunSheet::makeRow(const QString& id)
{
    auto owned = std::make_unique<Row>();
    Row* r = owned.get();
    r->id = id;
    r->widget = new RowPlate(rowsHost_);
    r->widget->setProperty("itemId", id);
    r->widget->installEventFilter(this);
    r->widget->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(r->widget);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    r->icon = new RunStatusIcon(StepStatus::pending, 12, r->widget);
    line->addWidget(r->icon);
    r->method = new ApiMethodTag(QStringLiteral("GET"), 46, r->widget);
    line->addWidget(r->method);
    r->name = new QLabel(r->widget);
    r->name->setFont(Theme::systemFont(12.5));
    // Ignoring the width hint lets the name take just the space left over, so a long one cannot
    // push the duration out of the row.
    r->name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(r->name, 1);
    r->duration = new QLabel(r->widget);
    r->duration->setFont(Theme::monoFont(10.5));
    QPalette secondary = r->duration->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText());
    r->duration->setPalette(secondary);
    line->addWidget(r->duration);
    column->addLayout(line);
    r->error = redLine(r->widget, Theme::systemFont(11));
    column->addWidget(r->error);
    r->checks = redLine(r->widget, Theme::monoFont(10.5));
    column->addWidget(r->checks);
    // Runs after all the children exist, so that a click on any of them lands on the plate, which
    // carries the itemId. The code tag is made later and gets the same attribute in showItem().
    for (QWidget* child : r->widget->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    rows_.emplace(id, std::move(owned));
    return r;
}

void ApiRunSheet::follow()
{
    const std::optional<ApiRun>& run = client_.run();
    // Its buttons change with these: no frame may pass between.
    if (!run || run->id != runId_ || run->finished != shownFinished_) {
        // The refresh below covers whatever the waiting frame would have shown, so that one is
        // dropped.
        frame_->cancel();
        refresh();
        return;
    }
    frame_->request();
}

// Clears rows_ and order_ together, since order_ points into the records rows_ owns. The widgets
// live on until the event loop deletes them, so a row whose own event led here is not destroyed in
// the middle of it.
void ApiRunSheet::dropRows()
{
    for (auto& [id, row] : rows_)
        row->widget->deleteLater();
    rows_.clear();
    order_.clear();
    heights_.clear();
}

void ApiRunSheet::refresh()
{
    const std::optional<ApiRun>& run = client_.run();
    if (!run) {
        dropRows();
        // Forgetting the id makes the next run count as new, so it gets its title and fresh rows.
        runId_.clear();
        shownFinished_ = false;
        return;
    }
    if (run->id != runId_) {
        dropRows();
        runId_ = run->id;
        title_->setText(ApiSheetLogic::runTitle(*run));
    }
    shownFinished_ = run->finished;
    passed_->setText(QString::number(run->passed()));
    failed_->setText(QString::number(run->failed()));
    stop_->setVisible(!run->finished);
    again_->setVisible(run->finished);
    close_->setVisible(run->finished);

    // Rows are matched to items by index, so items must keep their places while the run id stays
    // the same. For a new run of three items this gives three null rows, each 34 high.
    if (order_.size() != run->items.size()) {
        order_.resize(run->items.size(), nullptr);
        heights_.resize(run->items.size(), estimatedHeight);
    }
    // Rows not built yet are skipped; they read their item when they are built.
    for (size_t i = 0; i < order_.size(); ++i) {
        Row* r = order_[i];
        if (r && (r->fresh || !(r->shown == run->items[i])))
            showItem(*r, run->items[i]);
    }
    buildVisible();
    place();
}

// Walks down the heights known so far and builds missing rows that touch the viewport. With all
// rows at 34 plus 6 spacing, a viewport 300 high scrolled to 400 builds indexes 10 to 17: row 9
// ends at 394, and row 18 would start at 720, below 700. Built rows stay when scrolled away.
// order_ must already be sized for the current run, and place() must follow, as new rows have no
// position yet.
bool ApiRunSheet::buildVisible()
{
    const std::optional<ApiRun>& run = client_.run();
    const int height = scroll_->viewport()->height();
    if (!run || height <= 0)
        return false;
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + height;
    bool made = false;
    int y = 0;
    for (size_t i = 0; i < order_.size() && y <= bottom; ++i) {
        if (!order_[i] && y + heights_[i] >= top) {
            Row* r = makeRow(run->items[i].id);
            order_[i] = r;
            showItem(*r, run->items[i]);
            // The host has no layout to show its children, and a child added to a visible parent
            // stays hidden until shown.
            r->widget->show();
            made = true;
        }
        y += heights_[i] + rowSpacing;
    }
    return made;
}

// Measures built rows and stacks them; unbuilt ones count with their estimate, so the scroll range
// settles as rows appear. Heights of 34, 52 and 34 put rows at 0, 40 and 98 and make the host 132
// high, with no spacing after the last.
void ApiRunSheet::place()
{
    const int w = scroll_->viewport()->width();
    int y = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        if (Row* r = order_[i]) {
            QWidget* row = r->widget;
            heights_[i] = row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height();
            if (row->geometry() != QRect(0, y, w, heights_[i]))
                row->setGeometry(0, y, w, heights_[i]);
        }
        y += heights_[i] + (i + 1 < order_.size() ? rowSpacing : 0);
    }
    // The scroll area does not resize its widget here, so its scroll range depends on this size.
    if (rowsHost_->size() != QSize(w, y))
        rowsHost_->resize(w, y);
}

void ApiRunSheet::showItem(Row& r, const ApiRun::Item& item)
{
    r.icon->setStatus(item.status);
    if (r.fresh || r.shown.method != item.method)
        r.method->setMethod(item.method);
    if (r.name->text() != item.name)
        r.name->setText(item.name);
    // Zero stands for no code. codeShown starts at -1, so a new row always passes the comparison
    // below once, where deleting the null tag does nothing.
    const int code = ApiSheetLogic::showsCode(item) ? item.code : 0;
    if (code != r.codeShown) {
        r.codeShown = code;
        delete r.code;
        r.code = nullptr;
        if (code > 0) {
            r.code = new MiniTag(QString::number(code), Theme::status(code, code > 399), r.widget);
            r.code->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Item 0 of the column is the line that makeRow() added first. Index 3 comes after
            // icon, method and name, which puts the tag before the duration.
            static_cast<QHBoxLayout*>(r.widget->layout()->itemAt(0)->layout())->insertWidget(3, r.code);
        }
    }
    const bool duration = ApiSheetLogic::showsDuration(item);
    r.duration->setVisible(duration);
    if (duration)
        r.duration->setText(ApiSheetLogic::durationText(item.ms));
    // A hidden label takes no room in the layout. The resulting layout request reaches
    // eventFilter(), which has the rows below moved on the next frame.
    r.error->setVisible(item.error.has_value());
    if (item.error)
        r.error->setText(*item.error);
    const QStringList lines = ApiSheetLogic::failedCheckLines(item);
    r.checks->setVisible(!lines.isEmpty());
    r.checks->setText(lines.join(QLatin1Char('\n')));
    // Stored last, because the method comparison above still needs the previous item.
    r.shown = item;
    r.fresh = false;
}

// Gives null for a request whose row has not been built. The pointer holds only until dropRows(),
// which a new or cleared run brings about.
const ApiRunSheet::Row* ApiRunSheet::row(const QString& id) const
{
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.get();
}

} // namespace mirelto
