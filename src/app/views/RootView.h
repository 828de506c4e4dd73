#pragma once

#include "app/views/AppMenus.h"
#include "app/views/ToolPage.h"

#include <QWidget>

class QHBoxLayout;
class QShortcut;

namespace mirelto {

class AppStore;
class GlassBackdrop;
class PageRouter;
class SidebarView;

// The content of the main window: the sidebar beside the detail pane over
// the window backdrop. The detail pane follows the router's page; the
// sidebar and the pane are built anew when an appearance value changes.
class RootView : public QWidget {
    Q_OBJECT
public:
    // `commands` carry the session items of the pages' toolbar.
    RootView(AppStore& store, PageRouter& router, MenuCommands commands = {}, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    // The frame of the shown page; null for the network page, which has its own.
    ToolPage* page() const { return page_; }
    QWidget* detail() const { return detail_; }

Q_SIGNALS:
    // A new page frame is shown; toolbar actions can be added to it.
    void pageBuilt(ToolPage* frame);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildDetail();

    AppStore& store_;
    PageRouter& router_;
    MenuCommands commands_;
    GlassBackdrop* backdrop_;
    QHBoxLayout* row_;
    SidebarView* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    ToolPage* page_ = nullptr;
    QString revision_;
};

} // namespace mirelto
