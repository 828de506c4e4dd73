#include "ui/PanelClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace mirelto::PanelClipboard {

void copy(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    // setText would be enough today, but a mime object says exactly which
    // forms go on: one, plain text.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text.toUtf8());
    clipboard->setMimeData(data);
}

} // namespace mirelto::PanelClipboard
