#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

namespace mirelto {

class Defaults;

// The content of the settings window: one tab per settings page, the chosen
// one remembered under "settings.tab".
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString id;
        QString title;
        QString icon;
    };

    static constexpr const char* key = "settings.tab";
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 680;

    explicit SettingsView(Defaults& defaults, QWidget* parent = nullptr);

    // The tabs in their order, titles in the interface language.
    static std::vector<Tab> tabs();
    // The tab shown for a stored value: an unknown or missing one shows
    // Appearance.
    static QString shownTab(const std::optional<QString>& stored);

    QString currentTab() const;
    // Shows a tab and stores it.
    void select(const QString& id);
    // Shows the tab the store holds now.
    void followDefaults();

    QAbstractButton* tabButton(const QString& id) const;
    QWidget* page(const QString& id) const;

Q_SIGNALS:
    void tabChanged(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTab(const QString& id);

    Defaults& defaults_;
    std::vector<Tab> tabs_;
    QButtonGroup* group_;
    QStackedWidget* stack_;
    std::vector<QAbstractButton*> buttons_;
    std::vector<QWidget*> pages_;
};

} // namespace mirelto
