/*
 * Opens the settings window through AuxWindows under one fixed id and finds the SettingsView
 * inside it. A requested tab travels through Defaults. It is written under the view's key first,
 * and the view then reads it back, so the write has to precede the opening.
 */
#include "app/views/SettingsWindow.h"

#include "app/views/AuxWindows.h"
#include "app/views/SettingsView.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QWidget>

namespace mirelto::SettingsWindow {

namespace {

const QString windowId = QStringLiteral("settings");

} // namespace

SettingsView* view()
{
    QWidget* w = AuxWindows::window(windowId);
    return w ? w->findChild<SettingsView*>() : nullptr;
}

QWidget* show()
{
    QWidget* w = AuxWindows::show(windowId, L10n::tr("Settings", "Настройки"),
                                  QSize(SettingsView::kWidth, SettingsView::kHeight),
                                  [] { return new SettingsView(Defaults::standard()); });
    // Also when it is open already: a writer of the key may have changed it.
    if (SettingsView* v = view())
        v->followDefaults();
    return w;
}

QWidget* showTab(const QString& tab)
{
    Defaults::standard().setString(QString::fromLatin1(SettingsView::key), tab);
    return show();
}

void openOnClick(QAbstractButton* button, const QString& tab)
{
    // The button is also the context object, so the connection ends with it.
    QObject::connect(button, &QAbstractButton::clicked, button, [tab] { showTab(tab); });
}

} // namespace mirelto::SettingsWindow
