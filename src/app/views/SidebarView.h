#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QListView;

namespace mirelto {

class AppStore;
class ModePicker;
class PageRouter;
class SidebarModel;
class StatusDot;
class ThemedLabel;

// The left column of the main window: brand, mode picker, the navigation
// list of the current mode, and the footer with the debug link's status.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    // The width it starts with; dragging its right edge widens it up to
    // `maxWidth`, remembered under `widthKey`.
    static constexpr int defaultWidth = 236;
    static constexpr int maxWidth = 420;
    static constexpr const char* widthKey = "app.sidebar.width";

    SidebarView(AppStore& store, PageRouter& router, QWidget* parent = nullptr);

    SidebarModel* model() const { return model_; }
    // The tools (or the backend's list) and the plugins.
    QListView* list() const { return list_; }
    // The devices' section below them: its caption and the devices.
    QListView* deviceList() const { return devices_; }
    ModePicker* modePicker() const { return picker_; }
    // The footer row after the status; the settings button goes here.
    QHBoxLayout* footer() const { return footer_; }
    QString statusText() const;
    // The footer's status line.
    ThemedLabel* statusLabel() const { return status_; }

    // The application's version as the brand shows it.
    static QString version();

    // The edge that widens the sidebar when dragged.
    QWidget* widthGrip() const { return grip_; }
    // Sets the width, kept between `defaultWidth` and `maxWidth`; `remember` stores it.
    void setSidebarWidth(int pixels, bool remember);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateStatus();
    void splitRows();
    void fitDevices();

    AppStore& store_;
    PageRouter& router_;
    SidebarModel* model_;
    QListView* list_;
    QListView* devices_;
    // The model's row where the devices' section starts; its row count
    // when there is none.
    int devicesFrom_ = 0;
    ModePicker* picker_;
    StatusDot* dot_;
    ThemedLabel* status_;
    QHBoxLayout* footer_;
    QWidget* grip_;
};

} // namespace mirelto
