/*
 * Builds the flat list of sidebar rows from the store and the current page, and keeps a view in
 * step with it through the narrowest model signals it can. Store signals go through one scheduler:
 * changes to the lists behind the badges wait for a frame update that recounts tool badges, while
 * changes that can alter the rows wait for a zero-interval timer that builds everything again. A
 * full build is compared with the rows on show by key, so unchanged rows survive. Choosing a page
 * row only reports its target; the new page has to come back through setPage to be marked
 * selected.
 */
#include "app/SidebarModel.h"

#include "backend/Backend.h"
#include "realtime/RealtimeClient.h"
#include "e2e/TestCenter.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/FrameClock.h"
#include "ui/Symbols.h"

#include <QSet>
#include <QTimer>

namespace mirelto {

namespace {

// The key comes from the shown title, so a section whose title differs counts as another row in
// replaceRows and is swapped, not updated in place.
SidebarItem section(const QString& title)
{
    SidebarItem item;
    item.kind = SidebarItem::Kind::section;
    item.key = QStringLiteral("section:") + title;
    item.title = title;
    return item;
}

// Zero gives no badge at all instead of a "0", and callers also read the missing value as "no
// alert".
std::optional<QString> count(qsizetype n)
{
    if (n <= 0)
        return std::nullopt;
    return QString::number(n);
}

} // namespace

SidebarModel::SidebarModel(AppStore& store, QObject* parent) : QAbstractListModel(parent), store_(store)
{
    // Both kinds of change end in schedule; the flag tells whether rows may come, go or look
    // different, or whether only counted numbers moved.
    const auto rows = [this] { schedule(true); };
    const auto badges = [this] { schedule(false); };
    connect(&store_, &AppStore::devicesChanged, this, rows);
    connect(&store_, &AppStore::selectedDeviceChanged, this, rows);
    connect(&store_, &AppStore::scopeChanged, this, rows);
    connect(&store_, &AppStore::pluginsChanged, this, rows);
    connect(&store_, &AppStore::rulesChanged, this, badges);
    connect(store_.logs().feed(), &ListFeed::changed, this, badges);
    connect(store_.requests().feed(), &ListFeed::changed, this, badges);
    connect(store_.errors().feed(), &ListFeed::changed, this, badges);
    // Only a whole run's change can finish it; a step's change cannot.
    connect(store_.tests(), &TestCenter::runsChanged, this, badges);
    // Single shot with interval 0 means the timeout comes once control is back in the event loop,
    // so several store signals sent in one go lead to one rebuild.
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    connect(&flush_, &QTimer::timeout, this, &SidebarModel::refresh);
    // A flood moves the badges: they take in a frame's changes at once.
    badgesLater_ = new FrameUpdate([this] { refreshBadges(); }, this);
    // No view can be attached during construction, so the first rows are set without any begin or
    // end signals.
    items_ = build(store_, page_);
    refreshes_ = 1;
    watchRealtime();
}

// The connection is made at most once and is never undone, so Backend::shared() is not touched
// from here until a backend page is shown.
void SidebarModel::watchRealtime()
{
    if (watchingRealtime_ || modeOf(page_) != AppMode::backend)
        return;
    watchingRealtime_ = true;
    // The badge follows the connection state, never the log.
    connect(&Backend::shared().realtime(), &RealtimeClient::stateChanged, this, [this] {
        // The connection outlives the backend page, and in the other modes no row depends on the
        // connection state.
        if (modeOf(page_) == AppMode::backend)
            schedule(true);
    });
}

void SidebarModel::setPage(const std::optional<Page>& page)
{
    if (page == page_)
        return;
    page_ = page;
    // Refreshing at once, not through schedule, means the rows already fit the new page when this
    // returns.
    refresh();
}

// A row rebuild outranks a badge update, because build works out the badges too. At most one of
// the two is left pending after this.
void SidebarModel::schedule(bool rows)
{
    if (!rows) {
        // A pending rebuild will count the lists as they are when it runs, so the badge request
        // can be dropped.
        if (!flush_.isActive())
            badgesLater_->request();
        return;
    }
    badgesLater_->cancel();
    // An active timer is not started again, so further changes join the rebuild already due.
    if (!flush_.isActive())
        flush_.start();
}

void SidebarModel::refresh()
{
    // This may be called directly while work is pending; clearing both keeps the same changes from
    // being applied a second time later.
    flush_.stop();
    badgesLater_->cancel();
    ++refreshes_;
    replaceRows(build(store_, page_));
    // setPage arrives here as well, so this is where a first switch to backend mode gets its
    // connection.
    watchRealtime();
}

void SidebarModel::refreshBadges()
{
    ++refreshes_;
    // A flood of lines changes nothing but these few rows, however many
    // devices are listed.
    const Counts now = counts(store_, matchingDevices(store_));
    for (size_t i = 0; i < items_.size(); ++i) {
        SidebarItem& item = items_[i];
        const std::optional<Tool> tool = item.kind == SidebarItem::Kind::tool && item.target
            ? item.target->toolValue() : std::nullopt;
        if (!tool)
            continue;
        // The old values are kept because setBadge writes into the row itself; comparing
        // afterwards limits the signal to rows whose badge or alert really changed.
        const auto badge = item.badge;
        const bool alert = item.alert;
        setBadge(item, *tool, now);
        if (item.badge == badge && item.alert == alert)
            continue;
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at);
    }
}

void SidebarModel::replaceRows(std::vector<SidebarItem> next)
{
    // The rows that keep their identity at the head and the tail stay; only
    // those between them are removed and inserted, so a device coming or
    // going does not make the view lay out every row again.
    const size_t shorter = std::min(next.size(), items_.size());
    // Example: old keys A B C D and new keys A X Y C D give head 1 and tail 2, so one row (B) is
    // removed and two (X, Y) are inserted at position 1.
    size_t head = 0;
    while (head < shorter && next[head].key == items_[head].key)
        ++head;
    size_t tail = 0;
    // The bound keeps tail from counting rows that head already took. Without it, head plus tail
    // could exceed the shorter list and the unsigned subtractions below would wrap round.
    while (tail < shorter - head && next[next.size() - 1 - tail].key == items_[items_.size() - 1 - tail].key)
        ++tail;
    const size_t removed = items_.size() - head - tail;
    const size_t added = next.size() - head - tail;
    if (removed > 0) {
        // Qt takes the last row inclusively, hence the minus one, and an empty range cannot be
        // expressed, hence the check above. The vector may change only between the begin and end
        // calls.
        beginRemoveRows({}, int(head), int(head + removed - 1));
        items_.erase(items_.begin() + qsizetype(head), items_.begin() + qsizetype(head + removed));
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        items_.insert(items_.begin() + qsizetype(head), std::make_move_iterator(next.begin() + qsizetype(head)),
                      std::make_move_iterator(next.begin() + qsizetype(head + added)));
        endInsertRows();
    }
    // By now items_ has the length and key order of next, so index i means the same row in both.
    // The inserted range is skipped because its entries in next have been moved from.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i >= head && i < head + added)
            continue;
        if (next[i] == items_[i])
            continue;
        items_[i] = std::move(next[i]);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at);
    }
}

// Gathered once per pass so that counting entries needs a set lookup for each instead of another
// question to the store.
QSet<QUuid> SidebarModel::matchingDevices(const AppStore& store)
{
    QSet<QUuid> matching;
    for (const Device& device : store.devices()) {
        if (store.matches(device.id))
            matching.insert(device.id);
    }
    return matching;
}

SidebarModel::Counts SidebarModel::counts(const AppStore& store, const QSet<QUuid>& matching)
{
    Counts c;
    for (const LogEntry& entry : store.logs()) {
        if (entry.level == u"error" && matching.contains(entry.device))
            ++c.errorLogs;
    }
    for (const NetEntry& entry : store.requests()) {
        if (matching.contains(entry.device))
            ++c.requests;
    }
    for (const ErrorEntry& entry : store.errors()) {
        if (matching.contains(entry.device))
            ++c.errors;
    }
    for (const NetRule& rule : store.rules()) {
        if (rule.enabled)
            ++c.enabledRules;
    }
    for (const auto& [id, run] : store.tests()->runs()) {
        if (run.status() == StepStatus::failed)
            ++c.failedRuns;
    }
    return c;
}

// Rows are reused by refreshBadges, so a count that falls to zero must clear badge and alert here.
// Requests and rules are plain numbers that never raise an alert, and other tools are left
// untouched.
void SidebarModel::setBadge(SidebarItem& item, Tool tool, const Counts& c)
{
    switch (tool) {
    case Tool::logs:
        item.badge = count(c.errorLogs);
        item.alert = item.badge.has_value();
        break;
    case Tool::network:
        item.badge = count(c.requests);
        break;
    case Tool::rules:
        item.badge = count(c.enabledRules);
        break;
    case Tool::errors:
        item.badge = count(c.errors);
        item.alert = item.badge.has_value();
        break;
    case Tool::tests:
        item.badge = count(c.failedRuns);
        item.alert = item.badge.has_value();
        break;
    default:
        break;
    }
}

std::vector<SidebarItem> SidebarModel::build(const AppStore& store, const std::optional<Page>& page)
{
    std::vector<SidebarItem> out;
    const AppMode mode = modeOf(page);

    if (mode == AppMode::backend) {
        out.push_back(section(BL::t("Backend tools", "Инструменты бэкенда")));
        // Only an open connection counts, not one being made.
        const bool live = Backend::shared().realtime().state() == RealtimeClient::State::connected;
        for (BackendTool tool : BackendTools::allCases) {
            SidebarItem item;
            item.kind = SidebarItem::Kind::backend;
            item.key = QStringLiteral("backend:") + BackendTools::rawValue(tool);
            item.icon = BackendTools::icon(tool);
            item.title = BackendTools::title(tool);
            item.target = Page::backend(tool);
            // The target is set, so with no current page this comparison is false and no row is
            // selected.
            item.selected = page == item.target;
            if (tool == BackendTool::realtime && live)
                item.badge = QStringLiteral("\u25CF");
            out.push_back(std::move(item));
        }
        return out;
    }

    const bool web = mode == AppMode::web;
    // Which devices pass the filter, worked out once for all three lists.
    const QSet<QUuid> matching = matchingDevices(store);
    const Counts tally = counts(store, matching);

    out.push_back(section(web ? WL::t("Web tools", "Веб-инструменты") : L10n::tr("Tools", "Инструменты")));
    for (Tool tool : web ? Tools::webTools() : Tools::frontendTools()) {
        SidebarItem item;
        item.kind = SidebarItem::Kind::tool;
        // The prefix keeps the kinds apart: a plugin with the id "logs" gets "plugin:logs" and
        // cannot be taken for a tool row.
        item.key = QStringLiteral("tool:") + Tools::rawValue(tool);
        item.icon = Tools::icon(tool);
        item.title = Tools::title(tool);
        item.target = web ? Page::web(tool) : Page::tool(tool);
        item.selected = page == item.target;
        setBadge(item, tool, tally);
        out.push_back(std::move(item));
    }

    const std::vector<PluginInfo> plugins = store.visiblePlugins();
    if (!plugins.empty()) {
        out.push_back(section(L10n::tr("Plugins", "Плагины")));
        for (const PluginInfo& plugin : plugins) {
            SidebarItem item;
            item.kind = SidebarItem::Kind::plugin;
            item.key = QStringLiteral("plugin:") + plugin.id;
            item.icon = plugin.icon.isEmpty() ? Symbols::name("puzzlepiece.extension") : plugin.icon;
            item.title = plugin.title;
            item.target = Page::plugin(plugin.id);
            item.selected = page == item.target;
            out.push_back(std::move(item));
        }
    }

    out.push_back(section(web ? WL::t("Browser tabs", "Вкладки браузера") : L10n::tr("Devices", "Устройства")));
    const std::vector<Device> devices = store.scopedDevices();
    if (devices.empty()) {
        SidebarItem item;
        item.kind = SidebarItem::Kind::empty;
        item.key = QStringLiteral("empty");
        item.title = web ? WL::t("No web apps yet", "Веб-приложений пока нет")
                         : L10n::tr("No connections", "Нет подключений");
        out.push_back(std::move(item));
    }
    for (const Device& device : devices) {
        SidebarItem item;
        item.kind = SidebarItem::Kind::device;
        item.key = QStringLiteral("device:") + device.id.toString(QUuid::WithoutBraces);
        item.device = device.id;
        item.icon = deviceIcon(device);
        item.title = device.app.isEmpty() ? device.title() : device.app;
        item.detail = deviceDetail(device);
        // The row may cut its two lines; the tooltip has them whole.
        QStringList tip{item.title};
        // Empty and repeated lines are left out: title "Shop", no detail and subtitle "Shop" give
        // a tooltip of one line.
        for (const QString& line : {item.detail, device.subtitle()}) {
            if (!line.isEmpty() && !tip.contains(line))
                tip.append(line);
        }
        item.tooltip = tip.join(u'\n');
        item.selected = store.selectedDevice() == device.id;
        // Devices outside the filter stay in the list and are only dimmed, so they can still be
        // clicked.
        item.dimmed = !matching.contains(device.id);
        item.connected = device.connected;
        item.secure = device.secure;
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<Page> SidebarModel::activate(int row)
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return std::nullopt;
    const SidebarItem& item = items_[static_cast<size_t>(row)];
    if (item.kind == SidebarItem::Kind::device) {
        const QUuid id = item.device;
        // Clicking the chosen device again clears the choice. The row's selected flag is not
        // changed here; it follows from the store's signal and the rebuild.
        store_.setSelectedDevice(store_.selectedDevice() == id ? std::nullopt : std::optional<QUuid>(id));
        return std::nullopt;
    }
    // Section and empty rows were built without a target, so they yield nothing, like a row out of
    // range.
    return item.target;
}

QString SidebarModel::deviceIcon(const Device& device)
{
    const QString p = device.platform.toLower();
    if (p == u"android")
        return Symbols::name("candybarphone");
    if (p == u"macos" || p == u"mac" || p == u"windows" || p == u"linux" || p == u"desktop")
        return Symbols::name("desktopcomputer");
    if (p == u"web")
        return Symbols::name("globe");
    // Any other platform text, an empty one included, ends up with this symbol.
    return Symbols::name("iphone");
}

// Example: model "M1", a platform named "Android" and os "14" give "M1 · Android 14". For a web
// client the platform name is left out and only the os text follows the model. Missing parts leave
// no stray separator.
QString SidebarModel::deviceDetail(const Device& device)
{
    QStringList parts;
    if (!device.model.isEmpty())
        parts.append(device.model);
    const bool web = device.sdk == u"web" || device.platform.toLower() == u"web";
    if (!web) {
        const QString name = Device::platformName(device.platform);
        if (!name.isEmpty())
            parts.append(device.os.isEmpty() ? name : name + u' ' + device.os);
    } else if (!device.os.isEmpty()) {
        parts.append(device.os);
    }
    return parts.join(QStringLiteral(" · "));
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const auto kind = items_[static_cast<size_t>(index.row())].kind;
    // Headings and the placeholder stay enabled but cannot be selected, as they lead nowhere.
    if (kind == SidebarItem::Kind::section || kind == SidebarItem::Kind::empty)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size()))
        return {};
    const SidebarItem& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::ToolTipRole:
        // An invalid variant tells the view there is no tooltip.
        return item.tooltip.isEmpty() ? QVariant() : QVariant(item.tooltip);
    case KindRole:
        return static_cast<int>(item.kind);
    case IconRole:
        return item.icon;
    case DetailRole:
        return item.detail;
    case BadgeRole:
        return item.badge ? QVariant(*item.badge) : QVariant();
    case AlertRole:
        return item.alert;
    case SelectedRole:
        return item.selected;
    case DimmedRole:
        return item.dimmed;
    case ConnectedRole:
        return item.connected;
    case SecureRole:
        return item.secure;
    case KeyRole:
        return item.key;
    default:
        return {};
    }
}

} // namespace mirelto
