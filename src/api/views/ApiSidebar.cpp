/*
 * Builds the API client's left column and keeps its two pages in step with the client. Text typed
 * in the filter goes to both models, whichever page is up. The history footer follows the client's
 * history and the filtered rows through historyCountChanged. A rename request from the collections
 * list opens a dialog whose result comes back to commitRename or cancelRename, and both end in
 * closeRename. The pages must be built before the constructor's connections and its closing
 * historyCountChanged call, since these use widgets the page builders create.
 */
#include "api/views/ApiSidebar.h"

#include "api/ApiClient.h"
#include "api/ApiHistoryModel.h"
#include "api/ApiSidebarModel.h"
#include "api/views/ApiRenameDialog.h"
#include "api/views/ApiSidebarLists.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Where the collections are kept, "~" for the home folder, cut at its head
// when too long; a click saves and shows the folder.
class StoragePath : public QWidget {
public:
    StoragePath(ApiClient& client, QWidget* parent) : QWidget(parent), client_(client)
    {
        text_ = ApiSidebarRules::storagePath(ApiClient::folder(), QDir::homePath());
        setToolTip(L10n::tr("Collections are saved here. Click to open.",
                            "Коллекции сохраняются здесь. Нажмите, чтобы открыть."));
        setAccessibleName(text_);
        setCursor(Qt::PointingHandCursor);
        // An ignored width lets the sidebar squeeze a long path down to the 24 pixel minimum set
        // below instead of being widened by it; paintEvent then shortens the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(24);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        return QSize(int(std::ceil(fm.horizontalAdvance(text_))), int(std::ceil(fm.height())));
    }

protected:
    // Hides QWidget::font() so that sizeHint and paintEvent measure with the same font; changing
    // the font in one place alone would make the hint wrong.
    QFont font() const { return Theme::monoFont(9.5); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont f = font();
        p.setFont(f);
        QColor ink = Theme::secondaryText();
        ink.setAlphaF(ink.alphaF() * 0.8f);
        p.setPen(ink);
        // Cutting at the head keeps the last folders of the path readable, and the right alignment
        // holds them against the edge.
        const QString shown = QFontMetricsF(f).elidedText(text_, Qt::ElideLeft, width());
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(shown, p.layoutDirection()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must happen inside the widget, so dragging off before letting go cancels the
        // click.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // Saving comes first, so that the save has been asked for before the folder is shown.
        client_.save();
        FilePanels::shared().reveal(ApiClient::folder());
    }

private:
    ApiClient& client_;
    QString text_;
};

// Makes the row under a list. A negative spacing keeps the layout's default gap: the collections
// page passes 6, the history page -1. The row has no parent until the caller adds it to the page's
// layout, which then owns it.
QHBoxLayout* bottomBar(QWidget* page, int spacing)
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 7, 10, 7);
    if (spacing >= 0)
        bar->setSpacing(spacing);
    Q_UNUSED(page);
    return bar;
}

} // namespace

ApiSidebar::ApiSidebar(ApiClient& client, Account& account, QWidget* parent)
    : QWidget(parent),
      client_(client),
      account_(account),
      collections_(new ApiSidebarModel(client, this)),
      history_(new ApiHistoryModel(client, this))
{
    setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(10, 10, 10, 6);
    top->setSpacing(8);
    pills_ = new SegmentedPills({{0, L10n::tr("Collections", "Коллекции")}, {1, L10n::tr("History", "История")}}, 0,
                                this);
    search_ = new GlassSearchField(L10n::tr("Filter", "Фильтр"), QStringLiteral("line.3.horizontal.decrease"), this);
    top->addWidget(pills_);
    top->addWidget(search_);
    column->addLayout(top);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeCollectionsPage());
    pages_->addWidget(makeHistoryPage());
    column->addWidget(pages_, 1);

    connect(pills_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) { setMode(v.toInt()); });
    connect(search_, &GlassSearchField::textChanged, this, [this](const QString& text) {
        collections_->setQuery(text);
        history_->setQuery(text);
        // Called directly as well, because a new filter can empty or refill the list, and the
        // choice between list and empty note should not depend on how the model reports that.
        historyCountChanged();
    });
    connect(collectionsList_, &ApiCollectionsList::renameRequested, this, &ApiSidebar::startRename);
    connect(&client_, &ApiClient::historyChanged, this, &ApiSidebar::historyCountChanged);
    connect(history_, &QAbstractItemModel::rowsInserted, this, &ApiSidebar::historyCountChanged);
    connect(history_, &QAbstractItemModel::rowsRemoved, this, &ApiSidebar::historyCountChanged);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] { update(); });
    // Gives the count label its first text, sets Clear and picks the list or the empty note before
    // any signal has arrived.
    historyCountChanged();
}

ApiSidebar::~ApiSidebar() = default;

QWidget* ApiSidebar::makeCollectionsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    collectionsList_ = new ApiCollectionsList(*collections_, account_, page);
    layout->addWidget(collectionsList_, 1);
    layout->addWidget(new GlassDivider(page));
    auto* bar = bottomBar(page, 6);
    newCollection_ = new StyledButton(L10n::tr("Collection", "Коллекция"), QStringLiteral("folder.badge.plus"),
                                      GlassButtonStyle{26}, page);
    connect(newCollection_, &QAbstractButton::clicked, this, [this] { client_.newCollection(); });
    bar->addWidget(newCollection_);
    bar->addStretch(1);
    path_ = new StoragePath(client_, page);
    // The path takes 100 parts of the spare width against 1 for the stretch before it, so it gets
    // nearly all the room beside the button.
    bar->addWidget(path_, 100);
    layout->addLayout(bar);
    return page;
}

QWidget* ApiSidebar::makeHistoryPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    historyStack_ = new QStackedWidget(page);
    historyList_ = new ApiHistoryList(*history_, historyStack_);
    historyEmpty_ = new EmptyNote(L10n::tr("Sent requests appear here", "Здесь появятся отправленные запросы"),
                                  QStringLiteral("clock"), std::nullopt, historyStack_);
    historyStack_->addWidget(historyList_);
    historyStack_->addWidget(historyEmpty_);
    layout->addWidget(historyStack_, 1);
    layout->addWidget(new GlassDivider(page));
    auto* bar = bottomBar(page, -1);
    count_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, page);
    bar->addWidget(count_);
    bar->addStretch(1);
    clear_ = new StyledButton(L10n::tr("Clear", "Очистить"), QString(), GlassButtonStyle{26}, page);
    // Empties the client's whole history, including entries the filter is hiding at that moment.
    connect(clear_, &QAbstractButton::clicked, this, [this] { client_.setHistory({}); });
    bar->addWidget(clear_);
    layout->addLayout(bar);
    return page;
}

// Reached from the pills and from callers. mode_ takes the value as given, while the pills and the
// pages get 0 or 1: a 2 leads to the history page.
void ApiSidebar::setMode(int mode)
{
    mode_ = mode;
    pills_->setSelection(mode == 0 ? 0 : 1);
    pages_->setCurrentIndex(mode == 0 ? 0 : 1);
}

QString ApiSidebar::query() const
{
    return search_->text();
}

// Writes the field only; the models take their query from the textChanged connection made in the
// constructor.
void ApiSidebar::setQuery(const QString& query)
{
    search_->setText(query);
}

QWidget* ApiSidebar::currentPage() const
{
    return pages_->currentWidget();
}

bool ApiSidebar::historyListShown() const
{
    return historyStack_->currentWidget() == historyList_;
}

// The label and the Clear button go by the client's full history, the page by the filtered rows.
// With 5 entries and a filter that matches none, the label says 5, Clear stays enabled and the
// empty note is shown.
void ApiSidebar::historyCountChanged()
{
    const qsizetype all = qsizetype(client_.history().size());
    count_->setText(L10n::tr(L10nText::of("{1} requests", all), L10nText::of("Запросов: {1}", all)));
    clear_->setEnabled(all > 0);
    // The two widgets have different classes, so one branch is cast to QWidget* to give the
    // conditional a common type.
    historyStack_->setCurrentWidget(history_->rowCount() > 0 ? static_cast<QWidget*>(historyList_) : historyEmpty_);
}

// MARK: Rename

void ApiSidebar::startRename(const QString& id, const QString& name, bool collection)
{
    // Must come before the new values are stored, because it resets renameID_ as well as closing
    // an earlier dialog.
    closeRename();
    renameCollection_ = collection;
    renameID_ = id;
    rename_ = new ApiRenameDialog(collection, name, this);
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    ApiRenameDialog* dialog = rename_;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // closeRename clears rename_ before it closes a dialog, so a dialog closed from there, or
        // replaced by a newer one, stops here and cannot commit or cancel the current rename.
        if (rename_ != dialog)
            return;
        if (result == QDialog::Accepted)
            commitRename(dialog->text());
        else
            cancelRename();
    });
    // open() returns at once; the answer arrives later through finished.
    dialog->open();
}

void ApiSidebar::commitRename(const QString& text)
{
    if (renameID_) {
        // A copy, so the id stays valid even if something the client call sets off resets
        // renameID_.
        const QString id = *renameID_;
        if (renameCollection_) {
            // The request is fetched as an optional value, renamed and handed back through update.
            // If it was deleted while the dialog was open, the value is empty, nothing is stored
            // and the dialog still closes.
            client_.renameCollection(id, text);
        } else if (std::optional<ApiRequest> request = client_.request(id)) {
            request->name = text;
            client_.update(*request);
        }
    }
    closeRename();
}

void ApiSidebar::cancelRename()
{
    closeRename();
}

void ApiSidebar::closeRename()
{
    renameID_.reset();
    // The pointer is taken out before close(), which emits finished synchronously; the handler
    // then sees another value and returns. It also keeps rename_ from pointing at a dialog that
    // deletes itself on close.
    ApiRenameDialog* dialog = std::exchange(rename_, nullptr);
    // A dialog that is finishing closes (and goes) on its own.
    if (dialog && dialog->isVisible())
        dialog->close();
}

} // namespace mirelto
