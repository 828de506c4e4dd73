#pragma once

#include "navigation/Page.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace mirelto {

class AppStore;
class Defaults;
class GuideCenter;
class Telemetry;

// What the detail pane of the main window shows for the current page.
struct PageDetail {
    enum class Kind {
        connectHelp, // no app of the current mode yet
        plugin,
        backend,
        network, // builds its own header
        tool,
    };
    Kind kind = Kind::tool;
    // The page the detail stands for (no page shows the Logs page).
    Page page = Page::tool(Tool::logs);
    QString title;
    QString icon;
    // The connection help of a web page is the web one.
    bool webHelp = false;

    bool operator==(const PageDetail&) const = default;
};

// The current page of one main window and everything that follows a page
// change: the store's device scope, the guide, the usage event and the
// remembered page. Other parts of the application change the page only
// through the store values it watches.
class PageRouter : public QObject {
    Q_OBJECT
public:
    PageRouter(AppStore& store, GuideCenter& guide, Telemetry& telemetry, Defaults& defaults,
               QObject* parent = nullptr);

    const std::optional<Page>& page() const { return page_; }
    void setPage(const std::optional<Page>& page);
    AppMode mode() const { return modeOf(page_); }

    // Nothing when the page is already of that mode, else that mode's last page.
    void switchMode(AppMode mode);
    // The tour's way of opening a tool: always in frontend mode.
    void openFromTour(Tool tool);
    // The window's content became visible.
    void shown();

    const PageDetail& detail() const { return detail_; }
    static PageDetail detailFor(const std::optional<Page>& page, const AppStore& store);
    static QString title(const Page& page, const AppStore& store);
    static QString icon(const Page& page, const AppStore& store);

Q_SIGNALS:
    void pageChanged();
    // The detail pane must show something else (not on every store change).
    void detailChanged();

private:
    void pageChangeSteps();
    void refreshDetail();
    void scheduleDetail();

    AppStore& store_;
    GuideCenter& guide_;
    Telemetry& telemetry_;
    Defaults& defaults_;
    std::optional<Page> page_;
    PageDetail detail_;
    QTimer detailFlush_;
};

} // namespace mirelto
