#include "app/views/ModePicker.h"

#include "app/PageRouter.h"
#include "localisation/FeatureStrings.h"
#include "ui/views/SegmentedPills.h"

#include <QHBoxLayout>

namespace mirelto {

QString ModePicker::tooltipText()
{
    // The translations name the Command key; this desktop's key is Ctrl.
    QString text = WL::t("Switch mode: ⌘1 Frontend, ⌘2 Backend, ⌘3 Web",
                         "Переключить режим: ⌘1 Фронтенд, ⌘2 Бэкенд, ⌘3 Веб");
    return text.replace(QStringLiteral("⌘"), QStringLiteral("Ctrl+"));
}

ModePicker::ModePicker(PageRouter& router, QWidget* parent) : QWidget(parent), router_(router)
{
    std::vector<SegmentedPills::Item> items;
    for (AppMode mode : AppModes::allCases)
        items.emplace_back(static_cast<int>(mode), AppModes::title(mode));
    pills_ = new SegmentedPills(std::move(items), static_cast<int>(router_.mode()), this);
    // The sidebar is narrow: smaller titles keep room around each, and the
    // pills share the whole width, shrinking alike where a language needs it.
    pills_->setTextSize(11);
    pills_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pills_, 1);
    setToolTip(tooltipText());

    connect(pills_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& value) { router_.switchMode(static_cast<AppMode>(value.toInt())); });
    connect(&router_, &PageRouter::pageChanged, this,
            [this] { pills_->setSelection(static_cast<int>(router_.mode())); });
}

} // namespace mirelto
