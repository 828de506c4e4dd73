/*
 * Builds push buttons from a shared base, then adds what the role asks for: a red icon and title,
 * or an Escape shortcut that clicks the button and so runs the same action.
 */
#include "ui/views/TitledButtons.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"

#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace mirelto::TitledButtons {

namespace {
QPushButton* make(const QString& title, const QIcon& icon, QWidget* parent)
{
    auto* b = new QPushButton(icon, title, parent);
    b->setAccessibleName(title);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // one.
    b->setAutoDefault(false);
    return b;
}
} // namespace

QPushButton* button(const QString& title, const QString& icon, ButtonRole role, std::function<void()> action,
                    QWidget* parent)
{
    auto* b = make(title, role == ButtonRole::destructive ? Symbols::icon(icon, Theme::red()) : ApplicationTheme::textIcon(icon),
                   parent);
    if (role == ButtonRole::destructive) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, Theme::red());
        b->setPalette(pal);
    }
    if (role == ButtonRole::cancel) {
        // Two enabled cancel buttons in one window would make Escape ambiguous, and activated
        // would fire for neither.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), b);
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, b, &QPushButton::click);
    }
    if (action)
        QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

QPushButton* menu(const QString& title, const QString& icon, QMenu* menu, QWidget* parent)
{
    auto* b = make(title, ApplicationTheme::textIcon(icon), parent);
    // setMenu does not take ownership, so the menu's lifetime stays with the caller.
    b->setMenu(menu);
    return b;
}

} // namespace mirelto::TitledButtons
