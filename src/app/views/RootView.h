#pragma once

#include <QWidget>

class QHBoxLayout;
class QShortcut;

namespace mirelto {

class AppStore;
class GlassBackdrop;
class PageFrame;
class PageRouter;
class SidebarView;

// The content of the main window: the sidebar beside the detail pane over
// the window backdrop. The detail pane follows the router's page; the
// sidebar and the pane are built anew when an appearance value changes.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(AppStore& store, PageRouter& router, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    PageFrame* page() const { return page_; }

Q_SIGNALS:
    // A new page frame is shown; toolbar actions can be added to it.
    void pageBuilt(PageFrame* frame);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildDetail();

    AppStore& store_;
    PageRouter& router_;
    GlassBackdrop* backdrop_;
    QHBoxLayout* row_;
    SidebarView* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    PageFrame* page_ = nullptr;
    QString revision_;
};

} // namespace mirelto
