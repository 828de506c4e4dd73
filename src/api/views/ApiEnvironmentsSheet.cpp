/*
 * Shows environments and collections in one painted list and edits the selected one in a pane
 * beside it. The client holds the data: its change signals lead to refresh, which rebuilds the
 * list's entries, checks that the selection still names something, and then either remakes the
 * pane or updates it in place. Edits in the pane go straight to the client through callbacks that
 * carry an id. One optional string, selection_, serves both kinds of entry, and
 * ApiSheetRules::collectionOf tells a collection's key from an environment's id.
 */
#include "api/views/ApiEnvironmentsSheet.h"

#include "account/Account.h"
#include "api/ApiBinding.h"
#include "api/ApiClient.h"
#include "api/ApiSheetRules.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiSidebarLists.h"
#include "localisation/Capitals.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirelto {

namespace detail {

// The list of environments and collections, painted: hundreds of entries
// cost one widget.
class ApiEnvironmentList : public QWidget {
public:
    // Painting, hit testing and the content height all step through the entries with these three
    // numbers, so a change here moves them together.
    static constexpr int rowHeight = 28;
    static constexpr int spacing = 2;
    // 12 above the caption, 14 for its line and 4 below: paintEvent trims the same 12 and 4 off
    // the rectangle.
    static constexpr int headerHeight = 12 + 14 + 4;

    std::vector<ApiEnvironmentsSheet::Entry> entries;
    // Key of the highlighted row, or none. The owner sets it before setEntries, whose repaint then
    // shows both.
    std::optional<QString> selected;
    std::function<void(const QString&)> clicked;
    std::function<void(const QString&, const QPoint&)> menu;

    explicit ApiEnvironmentList(QWidget* parent) : QWidget(parent) { setMouseTracking(false); }

    void setEntries(std::vector<ApiEnvironmentsSheet::Entry> next)
    {
        // The height depends on how many entries there are and which are headers, so a rename or a
        // new icon needs a repaint but no layout. The sizes are compared first because std::equal
        // reads as many items from entries as next has.
        const bool reshaped =
            next.size() != entries.size() || !std::equal(next.begin(), next.end(), entries.begin(), same);
        entries = std::move(next);
        if (reshaped)
            setFixedHeight(contentHeight());
        update();
    }

    QSize sizeHint() const override { return {196, contentHeight()}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = Theme::systemFont(12.5);
        const QFontMetrics fm(font);
        int y = 0;
        for (const auto& e : entries) {
            const int h = e.header ? headerHeight : rowHeight;
            const QRect r(0, y, width(), h);
            // y moves on before the visibility test, so skipped rows still take their space and
            // later ones land in the right place.
            y += h + spacing;
            if (!r.intersects(event->rect()))
                continue;
            if (e.header) {
                p.setFont(SectionLabel::captionFont());
                p.setPen(Theme::secondaryText());
                p.drawText(r.adjusted(0, 12, 0, -4), Qt::AlignLeft | Qt::AlignVCenter,
                           BidiText::shown(Capitals::of(e.title), p.layoutDirection()));
                continue;
            }
            SelectionPlate::paint(p, QRectF(r), selected == e.key, false, 8);
            // The icon's name is what marks the active environment here; refresh has to give that
            // row exactly this symbol for it to turn green.
            const bool active = e.icon == u"checkmark.circle.fill";
            const QColor tint = active ? Theme::green() : Theme::secondaryText();
            const QPixmap icon = Symbols::pixmap(e.icon, 13, tint, devicePixelRatioF());
            // Centres a 13 px icon in a 16 px slot that starts at 8, so x is 9.5, and in a 28 px
            // row it sits 7.5 below the top.
            p.drawPixmap(QPointF(8 + (16 - 13) / 2.0, r.top() + (h - 13) / 2.0), icon);
            p.setFont(font);
            p.setPen(Theme::text());
            // Text starts at 32, after the margin, icon slot and gap, and leaves 8 at the far end:
            // a list 196 wide gives it 156.
            const QRect text(8 + 16 + 8, r.top(), width() - 8 - 16 - 8 - 8, h);
            // The title is elided first and given its bidi form last, so the measuring is done on
            // the plain text.
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       BidiText::shown(fm.elidedText(ApiSheetRules::listTitle(e.title), Qt::ElideRight, text.width()),
                                       p.layoutDirection()));
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const ApiEnvironmentsSheet::Entry* e = at(event->pos().y());
        if (e && event->button() == Qt::LeftButton && clicked)
            clicked(e->key);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Headers and gaps give null here, and a collection's key is turned away below, so the
        // menu opens just for environments.
        const ApiEnvironmentsSheet::Entry* e = at(event->pos().y());
        if (e && !ApiSheetRules::collectionOf(e->key) && menu)
            menu(e->key, event->globalPos());
    }

private:
    static bool same(const ApiEnvironmentsSheet::Entry& a, const ApiEnvironmentsSheet::Entry& b)
    {
        return a.header == b.header;
    }

    // Sums the entries and takes off the gap after the last one. Two environments, a header and
    // one collection give 30 + 30 + 32 + 30 - 2 = 120; an empty list would give -2, hence the
    // floor at 0.
    int contentHeight() const
    {
        int h = 0;
        for (const auto& e : entries)
            h += (e.header ? headerHeight : rowHeight) + spacing;
        return std::max(0, h - spacing);
    }

    // Finds the entry under y, or null for a header, for the 2 px gap between rows and for a point
    // past the end. With plain rows, y = 27 is the first, 28 and 29 are gap and 30 is the second.
    // The pointer goes into entries and is good until the next setEntries.
    const ApiEnvironmentsSheet::Entry* at(int y) const
    {
        int top = 0;
        for (const auto& e : entries) {
            const int h = e.header ? headerHeight : rowHeight;
            if (y >= top && y < top + h)
                return e.header ? nullptr : &e;
            top += h + spacing;
        }
        return nullptr;
    }
};

} // namespace detail

ApiEnvironmentsSheet::ApiEnvironmentsSheet(ApiClient& client, Account& account, QWidget* parent)
    : QDialog(parent), client_(client), account_(account)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Environments", "Окружения"));
    setFixedSize(760, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* main = new QHBoxLayout;
    main->setSpacing(0);
    auto* listColumn = new QWidget(this);
    listColumn->setFixedWidth(220);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(12, 12, 12, 12);
    listLayout->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(L10n::tr("Environments", "Окружения"), listColumn));
    header->addStretch(1);
    add_ = new StyledButton(QString(), QStringLiteral("plus"), GlassIconButtonStyle {24, false}, listColumn);
    add_->setAccessibleName(L10n::tr("New environment", "Новое окружение"));
    connect(add_, &QAbstractButton::clicked, this, &ApiEnvironmentsSheet::addEnvironment);
    header->addWidget(add_);
    listLayout->addLayout(header);
    // Scrolls only when the entries do not fit, so hundreds stay reachable.
    listScroll_ = new QScrollArea(listColumn);
    listScroll_->setFrameShape(QFrame::NoFrame);
    listScroll_->setWidgetResizable(true);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->viewport()->setAutoFillBackground(false);
    auto* listHost = new QWidget(listScroll_);
    listHost->setAutoFillBackground(false);
    auto* hostLayout = new QVBoxLayout(listHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new detail::ApiEnvironmentList(listHost);
    // select takes an optional, so the key is copied on the way in. That matters because select
    // runs refresh, which replaces the entries the key came from.
    list_->clicked = [this](const QString& key) { select(key); };
    list_->menu = [this](const QString& id, const QPoint& at) {
        // exec blocks until the menu closes, so the menu can live on the stack.
        QMenu menu(this);
        fillMenu(menu, id);
        menu.exec(at);
    };
    hostLayout->addWidget(list_);
    hostLayout->addStretch(1);
    listScroll_->setWidget(listHost);
    listLayout->addWidget(listScroll_, 1);
    main->addWidget(listColumn);
    auto* divider = new GlassDivider(this);
    divider->setFixedWidth(1);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    main->addWidget(divider);
    paneHost_ = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(paneHost_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    main->addWidget(paneHost_, 1);
    column->addLayout(main, 1);
    column->addWidget(new GlassDivider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->addWidget(new ThemedLabel(L10n::tr("Use {{name}} in URL, params, headers, body and auth. Environment values "
                                               "override collection values.",
                                               "Используйте {{name}} в URL, параметрах, заголовках, теле и авторизации. "
                                               "Значения окружения важнее значений коллекции."),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this),
                      1);
    done_ = new QPushButton(L10n::tr("Done", "Готово"), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done_);
    column->addLayout(footer);

    // Renames, removals, activation and collection changes all take the same path; refresh works
    // out for itself what has to be redrawn.
    connect(&client_, &ApiClient::environmentsChanged, this, &ApiEnvironmentsSheet::refresh);
    connect(&client_, &ApiClient::activeEnvironmentChanged, this, &ApiEnvironmentsSheet::refresh);
    connect(&client_, &ApiClient::collectionsChanged, this, &ApiEnvironmentsSheet::refresh);
    // Set directly rather than through select, which returns early when the key is unchanged: with
    // no initial entry both would be empty and the pane would not be made. refresh comes last
    // because it needs list_ and paneHost_.
    selection_ = ApiSheetRules::initialSelection(client_);
    refresh();
}

ApiEnvironmentsSheet::~ApiEnvironmentsSheet() = default;

// Defined here because turning list_ into a QWidget* needs the full list class, which the header
// just forward-declares.
QWidget* ApiEnvironmentsSheet::list() const { return list_; }

const std::vector<ApiEnvironmentsSheet::Entry>& ApiEnvironmentsSheet::entries() const { return list_->entries; }

void ApiEnvironmentsSheet::select(const std::optional<QString>& key)
{
    // A click on the selected row ends here, so it costs no refresh.
    if (selection_ == key)
        return;
    selection_ = key;
    refresh();
}

void ApiEnvironmentsSheet::addEnvironment()
{
    const ApiEnvironment e = ApiSheetRules::newEnvironment();
    // Works on a copy of the whole list and hands it back. The new entry has to be in the client
    // before select, or refresh would not find its id and would make the empty note in place of
    // its editor.
    std::vector<ApiEnvironment> all = client_.environments();
    all.push_back(e);
    client_.setEnvironments(std::move(all));
    select(e.id);
}

void ApiEnvironmentsSheet::fillMenu(QMenu& menu, const QString& environmentId)
{
    // The callbacks may run after the sheet is gone, so they hold a pointer that turns null with
    // it. The id is captured by value for the same reason.
    QPointer<ApiEnvironmentsSheet> self(this);
    const std::vector<ApiMenuItem> items = ApiSheetRules::environmentMenu(
        client_, account_, environmentId,
        [self] {
            if (self)
                self->accept();
        },
        [self, environmentId] {
            // Clears the selection just when it is still on this environment, so another entry
            // picked in the meantime stays selected.
            if (self && self->selection_ == environmentId)
                self->select(std::nullopt);
        });
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    mirelto::fillMenu(menu, items);
}

// Brings the list and the pane in line with the client. It runs after each change signal and each
// new selection, and it has to leave the pane's widgets alone while the user is typing in them.
void ApiEnvironmentsSheet::refresh()
{
    std::vector<Entry> entries;
    const std::optional<QString>& active = client_.activeEnvironment();
    for (const ApiEnvironment& e : client_.environments())
        entries.push_back({e.id, e.name,
                           active == e.id ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("globe"), false});
    // The caption appears just when there are collections under it. Its key is empty, and the
    // list's hit test does not return headers, so it can't be selected by a click.
    if (!client_.collections().empty()) {
        entries.push_back({QString(), L10n::tr("Collection variables", "Переменные коллекций"), QString(), true});
        for (const ApiCollection& c : client_.collections())
            entries.push_back({ApiSheetRules::collectionKey(c.id), c.name, QStringLiteral("folder"), false});
    }
    // Has to come before setEntries, which schedules the repaint.
    list_->selected = selection_;
    list_->setEntries(std::move(entries));

    // A key can outlive its entry, for example when the selected environment is removed elsewhere,
    // so it is looked up again each time.
    bool found = false;
    if (selection_) {
        if (const std::optional<QString> collection = ApiSheetRules::collectionOf(*selection_)) {
            for (const ApiCollection& c : client_.collections())
                found = found || c.id == *collection;
        } else {
            for (const ApiEnvironment& e : client_.environments())
                found = found || e.id == *selection_;
        }
    }
    // The empty note says something else once there are environments.
    const bool none = client_.environments().empty();
    // Remakes the pane the first time, when the key changes, when its entry goes or comes back,
    // and, with no entry found, when the environment list turns empty or stops being so. If the
    // selected one of two environments goes, found flips and the note asks to select one; if the
    // other goes too, none flips and the note asks to create one. A rename meets none of these, so
    // the name field keeps its cursor.
    if (!paneMade_ || paneKey_ != selection_ || paneFound_ != found || (!found && paneNone_ != none)) {
        paneKey_ = selection_;
        paneFound_ = found;
        paneNone_ = none;
        paneMade_ = true;
        rebuildPane();
    }
    // Needed after a rebuild as well: rebuildPane leaves the title and the name field without
    // text.
    refreshPane();
}

// The pane is made again for each entry, so its pairs editor starts over.
void ApiEnvironmentsSheet::rebuildPane()
{
    if (pane_)
        pane_->deleteLater();
    pane_ = new QWidget(paneHost_);
    paneHost_->layout()->addWidget(pane_);
    // These point into the old pane. refreshPane goes by null to tell which kind of pane it has,
    // so a pointer left over would lead it to a deleted widget.
    name_ = nullptr;
    active_ = nullptr;
    makeActive_ = nullptr;
    pairs_ = nullptr;
    paneTitle_ = nullptr;
    empty_ = nullptr;
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const std::optional<QString> collection = selection_ ? ApiSheetRules::collectionOf(*selection_) : std::nullopt;
    ApiClient* client = &client_;
    // Turns null when the client is destroyed; the callbacks below then read an empty list and
    // write nothing.
    QPointer<ApiClient> store(client);
    // The connections are bound to context, so Qt drops them when that object is destroyed and a
    // discarded editor is not called again.
    auto observe = [store](QObject* context, std::function<void()> slot) {
        if (!store)
            return;
        QObject::connect(store, &ApiClient::environmentsChanged, context, slot);
        QObject::connect(store, &ApiClient::collectionsChanged, context, slot);
    };

    if (collection) {
        // The key names a collection that is gone: the pane stays blank, and paneTitle_ and pairs_
        // stay null.
        if (!paneFound_) {
            column->addStretch(1);
            pane_->show();
            return;
        }
        auto* title = new QLabel(pane_);
        title->setFont(Theme::systemFont(15, QFont::DemiBold));
        title->setContentsMargins(14, 12, 14, 0);
        paneTitle_ = title;
        column->addWidget(title);
        ApiBinding<std::vector<ApiPair>> vars;
        // A copy, so the editor goes on writing to the collection it was made for even after
        // selection_ moves on.
        const QString id = *collection;
        vars.read = [store, id] { return store ? ApiSheetRules::collectionVariables(*store, id) : std::vector<ApiPair> {}; };
        vars.write = [store, id](const std::vector<ApiPair>& v) {
            if (store)
                ApiSheetRules::setCollectionVariables(*store, id, v);
        };
        vars.observe = observe;
        pairs_ = new ApiPairsEditor(vars, L10n::tr("Variable", "Переменная"), L10n::tr("Value", "Значение"), false, pane_);
        column->addWidget(pairs_, 1);
    } else if (paneFound_) {
        const QString id = *selection_;
        auto* header = new QHBoxLayout;
        header->setContentsMargins(14, 12, 14, 0);
        name_ = new QLineEdit(pane_);
        name_->setFrame(false);
        name_->setPlaceholderText(L10n::tr("Environment name", "Название окружения"));
        name_->setFont(Theme::systemFont(15, QFont::DemiBold));
        GlassField::applyPalette(*name_);
        // textEdited comes from the user's typing and not from setText, so refreshPane can fill
        // the field without writing the name back to the client.
        connect(name_, &QLineEdit::textEdited, this, [store, id](const QString& text) {
            if (store)
                ApiSheetRules::renameEnvironment(*store, id, text);
        });
        header->addWidget(name_, 1);
        active_ = new QLabel(pane_);
        active_->setFont(Theme::systemFont(11.5));
        QPalette green = active_->palette();
        green.setColor(QPalette::WindowText, Theme::green());
        active_->setPalette(green);
        active_->setText(L10n::tr("Active", "Активно"));
        header->addWidget(active_);
        makeActive_ = new StyledButton(L10n::tr("Make active", "Сделать активным"), QString(), GlassButtonStyle {26}, pane_);
        connect(makeActive_, &QAbstractButton::clicked, this, [store, id] {
            // A null name is taken to mean that the id no longer names an environment, and then
            // nothing is activated.
            if (store && !ApiSheetRules::environmentName(*store, id).isNull())
                store->setActiveEnvironment(id);
        });
        header->addWidget(makeActive_);
        column->addLayout(header);
        ApiBinding<std::vector<ApiPair>> vars;
        vars.read = [store, id] { return store ? ApiSheetRules::environmentVariables(*store, id) : std::vector<ApiPair> {}; };
        vars.write = [store, id](const std::vector<ApiPair>& v) {
            if (store)
                ApiSheetRules::setEnvironmentVariables(*store, id, v);
        };
        vars.observe = observe;
        pairs_ = new ApiPairsEditor(vars, L10n::tr("Variable", "Переменная"), L10n::tr("Value", "Значение"), false, pane_);
        column->addWidget(pairs_, 1);
    } else {
        // The wording is fixed when the note is made, which is why refresh keeps paneNone_ and
        // remakes the pane when it changes.
        auto* note = new EmptyNote(client_.environments().empty()
                                       ? L10n::tr("Create an environment, for example Local, Staging and Production "
                                                  "with their own baseUrl and token",
                                                  "Создайте окружение, например Local, Staging и Production, "
                                                  "со своими baseUrl и токеном")
                                       : L10n::tr("Select an environment", "Выберите окружение"),
                                   QStringLiteral("globe"), std::nullopt, pane_);
        empty_ = note;
        column->addWidget(note, 1);
    }
    // A child added to a parent that is already on screen starts out hidden.
    pane_->show();
}

// Updates the texts and the active state without replacing widgets. Which pointers are set tells
// the panes apart: paneTitle_ for a collection, name_ for an environment, neither for the empty
// note.
void ApiEnvironmentsSheet::refreshPane()
{
    if (paneTitle_ && selection_) {
        if (const std::optional<QString> collection = ApiSheetRules::collectionOf(*selection_))
            for (const ApiCollection& c : client_.collections())
                if (c.id == *collection && paneTitle_->text() != c.name)
                    paneTitle_->setText(c.name);
    }
    if (name_ && selection_) {
        const QString name = ApiSheetRules::environmentName(client_, *selection_);
        // setText moves the cursor to the end, so it is skipped when the text already matches, as
        // when the change came from typing in this field.
        if (name_->text() != name)
            name_->setText(name);
        // active_ and makeActive_ are made together with name_, so its check covers them. One of
        // the two shows at a time; with no active environment it is the button.
        const bool active = client_.activeEnvironment() == *selection_;
        active_->setVisible(active);
        makeActive_->setVisible(!active);
    }
}

} // namespace mirelto
