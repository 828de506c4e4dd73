#include "app/views/RootView.h"

#include "app/PageRouter.h"
#include "app/views/PageFrame.h"
#include "app/views/SidebarView.h"
#include "guide/Links.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassBackdrop.h"
#include "ui/views/StyledButton.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// What a page shows until its panel exists.
QWidget* placeholder(const PageDetail& detail, const AppStore& store)
{
    if (detail.kind == PageDetail::Kind::connectHelp) {
        const QString hint =
            detail.webHelp
                ? L10n::tr(L10nText::of("Add the MirelTo SDK to your web app; it connects to port {1}.", store.port()),
                           L10nText::of("Добавьте MirelTo SDK в веб-приложение; оно подключится к порту {1}.",
                                        store.port()))
                : L10n::tr(L10nText::of("Start an app with the MirelTo SDK; it connects to port {1}.", store.port()),
                           L10nText::of("Запустите приложение с MirelTo SDK; оно подключится к порту {1}.",
                                        store.port()));
        return new EmptyState(Symbols::name("cable.connector"),
                              L10n::tr("No app connected", "Нет подключённых приложений"), hint);
    }
    return new EmptyState(detail.icon, detail.title,
                          L10n::tr("This page is not available yet.", "Эта страница пока недоступна."));
}

} // namespace

RootView::RootView(AppStore& store, PageRouter& router, QWidget* parent)
    : QWidget(parent), store_(store), router_(router)
{
    backdrop_ = new GlassBackdrop(GlassMaterial::underWindowBackground, true, this);
    backdrop_->lower();
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    AppearanceSettings& appearance = AppearanceSettings::shared();
    revision_ = appearance.revision();
    // A burst of appearance changes (a reset) rebuilds once.
    auto* rebuildLater = new QTimer(this);
    rebuildLater->setSingleShot(true);
    rebuildLater->setInterval(0);
    connect(rebuildLater, &QTimer::timeout, this, [this] {
        const QString now = AppearanceSettings::shared().revision();
        if (now == revision_)
            return;
        revision_ = now;
        rebuild();
    });
    connect(&appearance, &AppearanceSettings::changed, rebuildLater, qOverload<>(&QTimer::start));
    connect(&router_, &PageRouter::detailChanged, this, &RootView::buildDetail);
    rebuild();
}

void RootView::rebuild()
{
    if (sidebar_) {
        row_->removeWidget(sidebar_);
        sidebar_->deleteLater();
    }
    sidebar_ = new SidebarView(store_, router_, this);
    row_->insertWidget(0, sidebar_);
    buildDetail();
    backdrop_->update();
}

void RootView::buildDetail()
{
    if (detail_) {
        row_->removeWidget(detail_);
        detail_->deleteLater();
    }
    const PageDetail& detail = router_.detail();
    detail_ = new QWidget(this);
    auto* pad = new QVBoxLayout(detail_);
    pad->setContentsMargins(0, 0, 10, 10);
    page_ = new PageFrame(detail.title, detail.icon, detail_);
    page_->setContent(placeholder(detail, store_));
    if (detail.kind == PageDetail::Kind::connectHelp) {
        auto* docs = new StyledButton(L10n::tr("Docs", "Документация"), Symbols::name("book"), GlassButtonStyle{30},
                                      page_);
        connect(docs, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(Links::docs())); });
        page_->actions()->addWidget(docs);
    }
    pad->addWidget(page_);
    row_->addWidget(detail_, 1);
    Q_EMIT pageBuilt(page_);
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    router_.shown();
}

} // namespace mirelto
