#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace mirelto {

class Account;
class AppStore;
class AppearanceSettings;
class GuideCenter;

// What runs each time a main window's content is shown: the application
// icon, the background services in their order, bringing the window to the
// front, and the capture store's start. Services that keep a started mark
// act on their first call only.
class LaunchSequence {
public:
    LaunchSequence(AppStore& store, AppearanceSettings& appearance, Account& account, GuideCenter& guide,
                   std::function<void()> activate);

    void run();

    // The step names of every run so far, in order.
    const QStringList& trace() const { return trace_; }

    // Sets the application's icon from the chosen icon's picture; without
    // a picture the icon stays as it is. True when one was set.
    static bool applyIcon(const QString& iconName);

private:
    void step(const char* name, const std::function<void()>& work);

    AppStore& store_;
    AppearanceSettings& appearance_;
    Account& account_;
    GuideCenter& guide_;
    std::function<void()> activate_;
    QStringList trace_;
};

} // namespace mirelto
