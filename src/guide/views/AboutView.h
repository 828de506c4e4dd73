#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace mirelto {

class CopyButton;
class StyledButton;
class UpdateStatusCapsule;
class Updater;

// A borderless link row of the About window: a symbol and a title that is
// underlined under the pointer.
class AboutLink : public QAbstractButton {
    Q_OBJECT
public:
    AboutLink(const QString& icon, const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    bool hover() const { return hover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString icon_;
    bool hover_ = false;
};

// What the About window asks of the application around it.
struct AboutActions {
    // Opens the window of everything the program does.
    std::function<void()> showFeatures;
    // Brings forward the main window, where an offered update shows.
    std::function<void()> showMainWindow;
};

// The About window's content: the icon, the name, the version with its copy
// button and the update status, the buttons and the links.
class AboutView : public QWidget {
    Q_OBJECT
public:
    AboutView(Updater& updater, AboutActions actions, QWidget* parent = nullptr);

    // The build number of this program (a build setting; "1" when unset).
    static QString build();
    // What the copy button puts on the clipboard.
    static QString copyText(const QString& version, const QString& build);
    // Opens an outside address with the desktop's opener; a text that is not
    // a valid web address is ignored.
    static bool open(const QString& address);

    CopyButton* copyButton() const { return copy_; }
    UpdateStatusCapsule* capsule() const { return capsule_; }
    // GitHub, documentation, what's new, features: in that order.
    const std::vector<StyledButton*>& iconButtons() const { return buttons_; }
    const std::vector<AboutLink*>& links() const { return links_; }

private:
    Updater& updater_;
    AboutActions actions_;
    CopyButton* copy_;
    UpdateStatusCapsule* capsule_;
    std::vector<StyledButton*> buttons_;
    std::vector<AboutLink*> links_;
};

} // namespace mirelto
