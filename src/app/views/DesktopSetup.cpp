#include "app/views/DesktopSetup.h"

#include "app/views/FocusRingSuppressor.h"
#include "app/views/SheetKeys.h"
#include "guide/Tour.h"
#include "guide/views/IllustrationView.h"
#include "localisation/L10n.h"
#include "mcp/McpService.h"
#include "ui/BundledImages.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/DialogStacking.h"
#include "ui/views/EmptyState.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace mirelto::DesktopSetup {

namespace {

// Qt's raster engine hands the pieces of every large fill to the global
// pool, as many as it has threads (one per core), and each thread started
// stays for half a minute, with an allocator cache of its own: two do the
// fills about as fast on a shared machine, and keep the window from holding
// a thread per core for good.
constexpr int fillThreads = 2;

} // namespace

void apply()
{
    QThreadPool::globalInstance()->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, fillThreads));
    // The default icon until the launch sequence applies the chosen one.
    if (auto icon = BundledImages::image(QStringLiteral("Icons"), QStringLiteral("radar")))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    QGuiApplication::setLayoutDirection(L10n::layoutDirection(L10n::lang()));
    ApplicationTheme::install();
    FocusRingSuppressor::install();
    SheetKeys::install();
    DialogStacking::install();
    wire();
}

void wire()
{
    EmptyState::setPictureMaker(&IllustrationView::forEmptyState);
    Tour::setMcpAddress([] { return McpService::shared().url(); });
}

} // namespace mirelto::DesktopSetup
