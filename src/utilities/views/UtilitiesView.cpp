/*
 * Shows a list of tools beside the one that is open. A click goes to press(), which passes the
 * choice to UtilityKinds::choose, moves the selection and has showTool() swap the widget. current_
 * ties these together: showTool() builds whatever it names, so it must be set before the call. A
 * tool's contents live only in its widget and go away with it when another is chosen.
 */
#include "utilities/views/UtilitiesView.h"

#include "localisation/FeatureStrings.h"
#include "panels/views/SidebarRow.h"
#include "platform/Defaults.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "updater/Telemetry.h"
#include "utilities/views/Base64ToolView.h"
#include "utilities/views/CronToolView.h"
#include "utilities/views/JSONToolView.h"
#include "utilities/views/JWTTool.h"
#include "utilities/views/RegexToolView.h"
#include "utilities/views/TimestampToolView.h"
#include "utilities/views/UUIDToolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

UtilitiesView::UtilitiesView(QWidget* parent) : UtilitiesView(Defaults::standard(), Telemetry::shared(), parent) { }

// Both references are kept for later clicks, so the defaults and the telemetry must outlive the
// view.
UtilitiesView::UtilitiesView(Defaults& defaults, Telemetry& telemetry, QWidget* parent)
    : QWidget(parent), defaults_(defaults), telemetry_(telemetry), current_(UtilityKinds::current(defaults))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* list = new QWidget(this);
    list->setFixedWidth(220);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(10, 10, 10, 10);
    listColumn->setSpacing(2);
    for (UtilityKind k : UtilityKinds::allCases) {
        SidebarRow::Look look;
        look.icon = UtilityKinds::icon(k);
        look.iconColor = [] { return Theme::secondaryText(); };
        look.font = [] { return Theme::systemFont(13); };
        look.textColor = [] { return Theme::text(); };
        auto* r = new SidebarRow(UtilityKinds::title(k), look, list);
        r->setSelected(k == current_);
        // The kind is captured by value, since the loop variable is gone when the click comes.
        connect(r, &QAbstractButton::clicked, this, [this, k] { press(k); });
        listColumn->addWidget(r);
        rows_.push_back(r);
    }
    listColumn->addStretch(1);
    row->addWidget(list);
    row->addWidget(new GlassDivider(Qt::Vertical, 0.5, this));
    auto* host = new QWidget(this);
    toolColumn_ = new QVBoxLayout(host);
    toolColumn_->setContentsMargins(14, 14, 14, 14);
    row->addWidget(host, 1);
    // Needs toolColumn_, which receives the tool, and current_, which names it.
    showTool();
}

// The enum value is the index, so allCases, from which rows_ was filled, has to list the kinds in
// the order of their values, starting at 0 and without gaps.
SidebarRow* UtilitiesView::row(UtilityKind kind) const
{
    return rows_[size_t(kind)];
}

void UtilitiesView::press(UtilityKind kind)
{
    // Called even when the open tool is pressed again; only the rebuild is skipped then.
    UtilityKinds::choose(kind, defaults_, telemetry_);
    // The tool pressed again keeps what it holds.
    if (kind == current_)
        return;
    current_ = kind;
    for (UtilityKind k : UtilityKinds::allCases)
        row(k)->setSelected(k == current_);
    showTool();
}

void UtilitiesView::showTool()
{
    // deleteLater() waits for the event loop, so a handler of the old tool that is still running
    // can finish. Until then the widget remains a child of the page, and it is hidden so that it
    // doesn't show beside the new one.
    if (tool_) {
        toolColumn_->removeWidget(tool_);
        tool_->hide();
        tool_->deleteLater();
    }
    // There is no default, so a compiler that checks enum switches can point out a new kind
    // without a tool. A kind that matched no case would leave tool_ on the widget just discarded.
    switch (current_) {
    case UtilityKind::jwt:
        tool_ = new JWTTool(this);
        break;
    case UtilityKind::base64:
        tool_ = new Base64ToolView(this);
        break;
    case UtilityKind::url:
        tool_ = new URLToolView(this);
        break;
    case UtilityKind::json:
        tool_ = new JSONToolView(this);
        break;
    case UtilityKind::timestamp:
        tool_ = new TimestampToolView(this);
        break;
    case UtilityKind::regex:
        tool_ = new RegexToolView(this);
        break;
    case UtilityKind::uuid:
        tool_ = new UUIDToolView(this);
        break;
    case UtilityKind::hash:
        tool_ = new HashToolView(this);
        break;
    case UtilityKind::cron:
        tool_ = new CronToolView(defaults_, this);
        break;
    }
    toolColumn_->addWidget(tool_, 1);
}

} // namespace mirelto
