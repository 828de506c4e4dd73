/*
 * Shows a CacheModel on one page and sends the user's choices back to it. The constructor builds
 * the widgets once, wires them to the model and calls refresh(), which then runs again on each
 * snapshotChanged. refresh() picks one of three stacked pages, rewrites the labels and remakes the
 * chips and folder cards. Filter text, source, kind and selected file live in the model, so the
 * widgets are redrawn from it and hold no state of their own to keep in step. Row numbers change
 * as the list does, so the selection is carried as a file id and looked up again after every model
 * reset.
 */
#include "panels/views/CacheView.h"

#include "localisation/L10n.h"
#include "panels/CacheModel.h"
#include "panels/views/CacheDetail.h"
#include "panels/views/CacheSummary.h"
#include "panels/views/PanelConfirm.h"
#include "panels/views/PanelLists.h"
#include "ui/BidiText.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Card.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Indexes into stack_. The order must match both the addWidget() calls in the constructor and
// CacheView::Shows, since shows() casts the index straight to that enum.
enum Page { loadingPage = 0, unavailablePage = 1, contentPage = 2 };

// A file row: the kind's symbol with the name over its folder, the source,
// the kind's pill, the size and the date.
class CacheRowDelegate : public PanelLists::CellDelegate {
public:
    // This colour choice serves the cells that paint() hands to the base class; the file, type and
    // size cells set their own pens.
    explicit CacheRowDelegate(QObject* parent)
        : PanelLists::CellDelegate(
              [](const QModelIndex& i) {
                  return i.column() == CacheModel::sourceColumn || i.column() == CacheModel::modifiedColumn
                      ? Theme::secondaryText()
                      : Theme::text();
              },
              parent)
    {
    }

    // The base class draws the plain text cells. The three special columns draw their own
    // background too, because returning early from the base class also skips its selection and
    // hover painting.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int column = index.column();
        if (column != CacheModel::fileColumn && column != CacheModel::typeColumn && column != CacheModel::sizeColumn) {
            PanelLists::CellDelegate::paint(p, option, index);
            return;
        }
        p->save();
        const QRect r = option.rect;
        // Selection is tested first, so a selected row under the mouse keeps the accent plate
        // instead of the fainter hover one.
        if (option.state.testFlag(QStyle::State_Selected))
            p->fillRect(r, GlassPaint::alpha(Theme::accent(), GlassPaint::dark() ? 0.28 : 0.18));
        else if (option.state.testFlag(QStyle::State_MouseOver))
            p->fillRect(r, GlassPaint::alpha(Theme::fg(), 0.05));
        const QString kind = index.data(CacheModel::KindRole).toString();
        if (column == CacheModel::typeColumn) {
            const QString title = index.data().toString();
            const QSizeF size = Pill::size(title, std::nullopt);
            // QRect::center() is a whole pixel: a row 31 high starting at 0 gives 15, and the
            // added 0.5 reaches the true middle, 15.5. The width limit leaves 8 pixels before the
            // pill and at least 4 after it, so a cell 90 wide holds a pill of at most 78.
            Pill::paint(*p, QRectF(r.left() + 8, r.center().y() - size.height() / 2 + 0.5,
                                   std::min<double>(size.width(), r.width() - 12), size.height()),
                        title, CacheKind::color(kind));
        } else if (column == CacheModel::sizeColumn) {
            const QFont f = Theme::monoFont(12);
            p->setFont(f);
            p->setPen(Theme::text());
            // Right-aligned text too wide for its cell would lose its first
            // digits: a number that does not fit is cut at its end, with "…".
            const QRect text = r.adjusted(4, 0, -8, 0);
            p->drawText(text, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                        BidiText::shown(QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()), p->layoutDirection()));
        } else {
            const int icon = 16;
            p->drawPixmap(QRect(r.left() + 8, r.center().y() - icon / 2, icon, icon),
                          Symbols::pixmap(CacheKind::icon(kind), icon, CacheKind::color(kind)));
            // Text starts 30 pixels in: 8 of margin, 16 of icon and 6 of gap.
            const QRect text = r.adjusted(8 + icon + 6, 2, -4, -2);
            const QString folder = index.data(CacheModel::FolderRole).toString();
            const QFont nameFont = Theme::systemFont(12);
            const QFont folderFont = Theme::monoFont(10);
            p->setFont(nameFont);
            p->setPen(Theme::text());
            // Without a folder the name is centred over the full height; with one it gets the
            // upper half and the folder the lower.
            const QRect nameRect = folder.isEmpty() ? text : text.adjusted(0, 0, 0, -text.height() / 2);
            p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        BidiText::shown(QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, text.width()), p->layoutDirection()));
            if (!folder.isEmpty()) {
                p->setFont(folderFont);
                p->setPen(Theme::secondaryText());
                // The path is cut in its middle, so both its beginning and its last folder stay
                // readable, while the name above is cut at its end.
                p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                            BidiText::shown(QFontMetrics(folderFont).elidedText(folder, Qt::ElideMiddle, text.width()), p->layoutDirection()));
            }
        }
        p->restore();
    }
};

// A column as wide as the widest of its texts needs in the cells' code
// font, and never narrower than `usual`.
int columnFor(int usual, const QStringList& texts)
{
    // The 12 covers the 4 and 8 pixel margins that the size cell takes from its text, and 2 are
    // spare. With a usual width of 90, a text 80 wide makes the column 94, and one 60 wide leaves
    // it at 90.
    const QFontMetrics fm(Theme::monoFont(12));
    int width = usual;
    for (const QString& t : texts)
        width = std::max(width, fm.horizontalAdvance(t) + 12 + 2);
    return width;
}

// Values just below a thousand, a million, a billion and a trillion bytes, so that each is close
// to the longest text of its magnitude. They go through ByteSize::format so the measured text is
// what the cells show.
QStringList sizeSamples()
{
    return {ByteSize::format(999), ByteSize::format(999'000), ByteSize::format(999'900'000),
            ByteSize::format(999'900'000'000)};
}

// One date for each month, as month names can differ in width with the language. Day 28 exists in
// every month, February included, and day, hour and minute all have two digits.
QStringList modifiedSamples()
{
    QStringList texts;
    for (int month = 1; month <= 12; ++month)
        texts.push_back(CacheModel::modifiedText(QDateTime(QDate(2026, month, 28), QTime(22, 58))));
    return texts;
}

} // namespace

// The model is made first because the bar, the table and the detail pane are all given it while
// they are built. The connections come last, followed by one refresh() that shows whatever the
// model holds already.
CacheView::CacheView(AppStore& store, QWidget* parent) : QWidget(parent), model_(new CacheModel(store, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter files", "Фильтр файлов"), this);
    owners_ = new QComboBox(filter_);
    owners_->setMaximumWidth(180);
    GlassPaint::applyPalette(owners_);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, filter_);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    filter_->addTrailing(owners_);
    filter_->addTrailing(refresh_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    // The pages are added in the order of Page: loading, unavailable, content.
    stack_ = new QStackedWidget(this);
    stack_->addWidget(new EmptyState(
        Symbols::name("photo.stack"), L10n::tr("Reading the cache…", "Читаем кэш…"),
        L10n::tr("Needs the MireltoNative module (rebuild the app after installing mirelto-react-native).",
                 "Нужен нативный модуль MireltoNative (пересоберите приложение после установки "
                 "mirelto-react-native)."),
        QStringLiteral("loading"), stack_));
    // Starts with an empty hint; refresh() replaces the whole page once there is an error text to
    // show.
    unavailable_ = new EmptyState(Symbols::name("exclamationmark.triangle"),
                                  L10n::tr("Cache is not available", "Кэш недоступен"), QString(),
                                  QStringLiteral("cache"), stack_);
    stack_->addWidget(unavailable_);

    auto* content = new QWidget(stack_);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(12, 12, 12, 12);
    contentColumn->setSpacing(10);
    auto* summary = new Card(12, content);
    auto* summaryColumn = new QVBoxLayout;
    summaryColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    total_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(20, QFont::DemiBold); },
                             summary);
    count_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, summary);
    date_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, summary);
    header->addWidget(total_);
    header->addWidget(count_);
    header->addStretch(1);
    header->addWidget(date_);
    summaryColumn->addLayout(header);
    bar_ = new CacheBar(*model_, summary);
    summaryColumn->addWidget(bar_);
    chips_ = new QWidget(summary);
    chipRow_ = new QHBoxLayout(chips_);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    summaryColumn->addWidget(chips_);
    summary->setContent(summaryColumn);
    contentColumn->addWidget(summary);
    folders_ = new QWidget(content);
    folderRow_ = new QHBoxLayout(folders_);
    folderRow_->setContentsMargins(0, 0, 0, 0);
    folderRow_->setSpacing(10);
    contentColumn->addWidget(folders_);

    QSplitter* split = PanelLists::split(content);
    table_ = new QTableView(split);
    table_->setModel(model_);
    // A view does not own its delegate, so the table is made its parent.
    table_->setItemDelegate(new CacheRowDelegate(table_));
    PanelLists::configure(table_);
    table_->setMinimumWidth(420);
    // Room for two lines. With a font 15 high the row is 36, and after the 2 pixel insets the name
    // and the folder get 16 each.
    table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(Theme::monoFont(12)).height() * 2 + 6);
    // Enabling sorting first ties the header to the model's sort(), so setting the indicator next
    // also asks for descending size rather than just drawing an arrow.
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSortIndicator(CacheModel::sizeColumn, Qt::DescendingOrder);
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(CacheModel::fileColumn, QHeaderView::Stretch);
    // Indexed by column number, so the entries must follow the order of CacheModel's columns. The
    // leading 0 is not used: the file column stretches over what the others leave.
    const int widths[] = {0, 120, 90, columnFor(90, sizeSamples()), columnFor(120, modifiedSamples())};
    for (int c = CacheModel::sourceColumn; c <= CacheModel::modifiedColumn; ++c)
        columns->resizeSection(c, widths[c]);
    detail_ = new CacheDetail(*model_, split);
    detail_->setMinimumWidth(260);
    split->addWidget(table_);
    split->addWidget(detail_);
    // Extra width goes to the table, while the detail pane keeps the width it was given or dragged
    // to.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({620, 340});
    contentColumn->addWidget(split, 1);
    caption_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, content);
    contentColumn->addWidget(caption_);
    stack_->addWidget(content);
    column->addWidget(stack_, 1);

    connect(filter_, &FilterBar::queryChanged, model_, &CacheModel::setQuery);
    // activated fires for the user's choice and not for setCurrentIndex(), so refreshOwners()
    // cannot set the filter by itself. The item data carries the full owner, or an empty string
    // for all sources.
    connect(owners_, &QComboBox::activated, this, [this](int i) { model_->setOwner(owners_->itemData(i).toString()); });
    connect(refresh_, &QAbstractButton::clicked, model_, &CacheModel::refresh);
    // Needed beside currentRowChanged, which stays silent when the clicked row is already the
    // current one.
    connect(table_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { model_->select(i.data(CacheModel::IdRole).toString()); });
    // Covers moves by keyboard. The selection model exists only after setModel(), so this must
    // stay below it.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            model_->select(model_->index(i.row(), 0).data(CacheModel::IdRole).toString());
    });
    connect(model_, &CacheModel::snapshotChanged, this, &CacheView::refresh);
    // A reset wipes the table's selection. This connection is made after setModel(), so the
    // table's own reset runs first and the selection is then put back from the model's id.
    connect(model_, &QAbstractItemModel::modelReset, this, &CacheView::refreshSelection);
    connect(model_, &CacheModel::selectionChanged, this, &CacheView::refreshSelection);
    refresh();
}

void CacheView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only a show made by the application, such as switching to this page, reads the cache again.
    if (!event->spontaneous())
        model_->refresh();
}

CacheView::Shows CacheView::shows() const
{
    return Shows(stack_->currentIndex());
}

// Chips come in creation order, the one for all kinds first and then the buckets. refresh()
// deletes old chips at once, so none of them linger in this list.
QList<CacheChip*> CacheView::chips() const
{
    return chips_->findChildren<CacheChip*>(Qt::FindDirectChildrenOnly);
}

// Searches the whole subtree because the buttons sit inside the cards, and picks them by the
// object name that refresh() gives them.
QList<StyledButton*> CacheView::clearButtons() const
{
    QList<StyledButton*> out;
    for (StyledButton* b : folders_->findChildren<StyledButton*>())
        if (b->objectName() == u"clear")
            out.append(b);
    return out;
}

// root is read again after the question is answered, so it must outlive the dialog; the card's
// button passes its own copy. Nothing on the page is changed here: the cards are redrawn with the
// next snapshot.
void CacheView::askToClear(const CacheRoot& root)
{
    const QString action = L10n::tr("Delete everything in ", "Удалить всё в ") + root.name;
    if (PanelConfirm::ask(this,
                          L10n::tr("Clear this folder?", "Очистить эту папку?") + u'\n'
                              + ByteSize::format(CacheModel::bytes(root.size)) + QStringLiteral(" · ") + root.path,
                          action))
        model_->clear(root);
}

// No snapshot means loading. An error takes the page over only when there are no folders to show;
// with at least one root the content stays up despite the error.
void CacheView::refresh()
{
    const CacheSnapshot* s = model_->snapshot();
    Page page = contentPage;
    if (!s) {
        page = loadingPage;
    } else if (!s->error.isEmpty() && s->roots.empty()) {
        page = unavailablePage;
        // The page is rebuilt only for a new error text. Both sides are cut to 4096 characters,
        // otherwise a longer error would differ from its own label every time.
        if (unavailable_->hintLabel() == nullptr || unavailable_->hintLabel()->text() != s->error.left(4096)) {
            auto* fresh = new EmptyState(Symbols::name("exclamationmark.triangle"),
                                         L10n::tr("Cache is not available", "Кэш недоступен"), s->error.left(4096),
                                         QStringLiteral("cache"), stack_);
            // Inserting before removing keeps the indexes right: loading, old, content becomes
            // loading, fresh, old, content and then loading, fresh, content, so contentPage is 2
            // again.
            stack_->insertWidget(unavailablePage, fresh);
            stack_->removeWidget(unavailable_);
            unavailable_->deleteLater();
            unavailable_ = fresh;
        }
    }
    // Set after the swap above, since inserting and removing pages can move the current index.
    stack_->setCurrentIndex(page);
    owners_->setVisible(s != nullptr);
    refreshOwners();
    if (!s)
        return;
    total_->setText(ByteSize::format(model_->folderTotal()));
    // The number is put in after translation, so each language can place it where its grammar
    // needs it.
    count_->setText(L10n::tr("{1} files in cache", "{1} файлов в кэше").replace(QStringLiteral("{1}"),
                                                                             QString::number(s->total)));
    date_->setText(QLocale().toString(s->date.toLocalTime().time(), QLocale::ShortFormat));

    // Chips and folder cards are a handful: made again with each snapshot.
    qDeleteAll(chips());
    const auto addChip = [this](const QString& title, const QString& detail, const QColor& color, bool active,
                                std::function<void()> action) {
        auto* chip = new CacheChip(title, detail, color, active, chips_);
        // Queued because a click can lead to refresh(), which deletes the chips: the action runs
        // after the chip has finished emitting its signal.
        connect(chip, &QAbstractButton::clicked, this, std::move(action), Qt::QueuedConnection);
        chipRow_->addWidget(chip);
    };
    addChip(L10n::tr("All", "Все"), ByteSize::format(model_->barTotal()), Theme::accent(), model_->kind().isEmpty(),
            [this] { model_->setKind(QString()); });
    for (const CacheModel::Bucket& b : model_->buckets()) {
        // Copied for the click handler, which runs long after the loop's bucket reference is gone.
        const QString kind = b.kind;
        addChip(CacheKind::title(kind), ByteSize::format(b.size) + QStringLiteral(" · ") + QString::number(b.count),
                CacheKind::color(kind), model_->kind() == kind, [this, kind] { model_->toggleKind(kind); });
    }
    // From the second snapshot on, the row reads old stretch, new chips, new stretch. The loop
    // below removes the first and stops at the chip for all kinds, which is always there.
    chipRow_->addStretch(1);
    // The stretch of the last chips went to the front: drop it.
    while (chipRow_->count() > 0 && !chipRow_->itemAt(0)->widget())
        delete chipRow_->takeAt(0);
    // Takes items until the layout returns null. Deleting a card deletes the labels and the button
    // inside it.
    while (QLayoutItem* item = folderRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CacheRoot& root : s->roots) {
        auto* card = new Card(10, folders_);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new QLabel(card);
        icon->setPixmap(Symbols::pixmap(Symbols::name("folder"), 18, Theme::accent(), devicePixelRatioF()));
        row->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = new ThemedLabel(root.name.left(256), ThemedLabel::primary(),
                                     [] { return Theme::systemFont(12, QFont::DemiBold); }, card);
        // QLabel otherwise guesses the format, and a folder name that looks like markup would be
        // rendered instead of shown as written.
        name->setTextFormat(Qt::PlainText);
        // Cut to a fixed 220 pixels when the card is made, so it does not follow later resizing;
        // the tooltip has the longer path.
        auto* path = new ThemedLabel(QFontMetrics(Theme::monoFont(10)).elidedText(root.path.left(4096), Qt::ElideMiddle, 220),
                                     ThemedLabel::secondary(), [] { return Theme::monoFont(10); }, card);
        path->setTextFormat(Qt::PlainText);
        path->setToolTip(root.path.left(4096));
        names->addWidget(name);
        names->addWidget(path);
        row->addLayout(names, 1);
        auto* sizes = new QVBoxLayout;
        sizes->setSpacing(2);
        auto* size = new ThemedLabel(ByteSize::format(CacheModel::bytes(root.size)), ThemedLabel::primary(),
                                     [] { return Theme::monoFont(12, QFont::DemiBold); }, card);
        size->setAlignment(Qt::AlignRight);
        auto* files = new ThemedLabel(L10n::tr("{1} files", "{1} файлов").replace(QStringLiteral("{1}"),
                                                                               QString::number(root.count)),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, card);
        files->setAlignment(Qt::AlignRight);
        sizes->addWidget(size);
        sizes->addWidget(files);
        row->addLayout(sizes);
        auto* clear = new StyledButton(QString(), Symbols::name("trash"), GlassIconButtonStyle{24}, card);
        clear->setObjectName(QStringLiteral("clear"));
        clear->setToolTip(L10n::tr("Clear folder", "Очистить папку"));
        clear->setEnabled(root.count != 0);
        // The handler keeps its own root, as the snapshot this one belongs to may be replaced
        // before the click or while the question is open. The connection is queued because a
        // refresh deletes the button.
        const CacheRoot copy = root;
        connect(clear, &QAbstractButton::clicked, this, [this, copy] { askToClear(copy); }, Qt::QueuedConnection);
        row->addWidget(clear);
        card->setContent(row);
        folderRow_->addWidget(card, 1);
    }
    caption_->setText(model_->caption());
    caption_->setVisible(!model_->caption().isEmpty());
    refreshSelection();
}

void CacheView::refreshOwners()
{
    // Clearing and filling the box changes its current index; its signals stay blocked until the
    // function returns so that this does not look like a choice.
    QSignalBlocker block(owners_);
    owners_->clear();
    owners_->addItem(L10n::tr("All sources", "Все источники"), QString());
    // Only the label is cut to 256 characters. The data stays whole, so owners with the same long
    // beginning remain distinct and findData() can match them.
    for (const QString& owner : model_->owners())
        owners_->addItem(owner.left(256), owner);
    // findData() gives -1 for an owner that is no longer listed, which becomes entry 0.
    const int chosen = model_->owner().isEmpty() ? 0 : owners_->findData(model_->owner());
    owners_->setCurrentIndex(std::max(0, chosen));
}

// Goes from the model's id to a row each time, as sorting and filtering move rows. With nothing
// selected, or a selected file that has no row now, an invalid index is passed.
void CacheView::refreshSelection()
{
    const std::optional<int> row = model_->selection() ? model_->rowOfId(*model_->selection()) : std::nullopt;
    PanelLists::showSelection(table_, row ? model_->index(*row, 0) : QModelIndex());
}

} // namespace mirelto
