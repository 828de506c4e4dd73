#pragma once

#include "navigation/Page.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
struct Device;
class FrameUpdate;

// One row of the sidebar's navigation list.
struct SidebarItem {
    enum class Kind { section, tool, plugin, backend, empty, device };
    Kind kind = Kind::tool;
    // Identity of the row across refreshes.
    QString key;
    QString icon;
    QString title;
    // Second line of a device row.
    QString detail;
    QString tooltip;
    std::optional<QString> badge;
    bool alert = false;
    bool selected = false;
    // Device rows: outside the device filter; connected; encrypted channel.
    bool dimmed = false;
    bool connected = false;
    bool secure = false;
    std::optional<Page> target;
    QUuid device;

    bool operator==(const SidebarItem&) const = default;
};

// The navigation list of the sidebar for the current page's mode: tools with
// their badges, app plugins and the devices of the mode (or the backend
// tools). Store changes are gathered and applied once per event-loop turn,
// and a change of the lists alone once per frame of the window's clock,
// touching only the badges of the tool rows;
// otherwise rows whose identity stays put are updated in place and only the
// rows between them are replaced.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        IconRole,
        DetailRole,
        BadgeRole,
        AlertRole,
        SelectedRole,
        DimmedRole,
        ConnectedRole,
        SecureRole,
        KeyRole,
    };

    explicit SidebarModel(AppStore& store, QObject* parent = nullptr);

    void setPage(const std::optional<Page>& page);
    const std::optional<Page>& page() const { return page_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<SidebarItem>& items() const { return items_; }
    // A click on a row: device rows toggle the store's device choice;
    // the page a navigation row leads to is returned.
    std::optional<Page> activate(int row);

    // The rows for a page over the store as it stands.
    static std::vector<SidebarItem> build(const AppStore& store, const std::optional<Page>& page);
    // How many times the rows were worked out; for tests.
    int refreshes() const { return refreshes_; }

    // Second line of a device row and its platform symbol.
    static QString deviceDetail(const Device& device);
    static QString deviceIcon(const Device& device);

public Q_SLOTS:
    // Applies pending store changes now instead of on the next turn.
    void refresh();

private:
    // What the counted badges of the tool rows stand on.
    struct Counts {
        qsizetype errorLogs = 0;
        qsizetype requests = 0;
        qsizetype errors = 0;
        qsizetype enabledRules = 0;
        // Finished runs with a failed step, of every device.
        qsizetype failedRuns = 0;
    };
    static QSet<QUuid> matchingDevices(const AppStore& store);
    static Counts counts(const AppStore& store, const QSet<QUuid>& matching);
    static void setBadge(SidebarItem& item, Tool tool, const Counts& counts);
    // `rows`: devices, plugins, the choice or the scope changed, not only
    // what the badges count.
    void schedule(bool rows);
    void refreshBadges();
    void replaceRows(std::vector<SidebarItem> next);
    // Follows the realtime connection once backend rows have been shown.
    void watchRealtime();

    AppStore& store_;
    std::optional<Page> page_;
    std::vector<SidebarItem> items_;
    // Rows of devices, plugins, the choice or the scope: the next turn.
    QTimer flush_;
    FrameUpdate* badgesLater_;
    bool watchingRealtime_ = false;
    int refreshes_ = 0;
};

} // namespace mirelto
