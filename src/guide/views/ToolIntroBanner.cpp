/*
 * Paints a tinted strip with a tool's summary and two buttons that dismiss it, and hides itself
 * according to GuideCenter. The buttons only change the guide center; its signals lead back to
 * refresh(), the single place here that decides visibility. The center therefore has to outlive
 * the banner, and an intro marked as seen elsewhere hides the banner just the same.
 */
#include "guide/views/ToolIntroBanner.h"

#include "guide/GuideCenter.h"
#include "guide/ToolGuides.h"
#include "guide/views/GuideGlyphs.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RichTextView.h"
#include "ui/views/StyledButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace mirelto {

ToolIntroBanner::ToolIntroBanner(Tool tool, GuideCenter& guide, QWidget* parent)
    : QWidget(parent), tool_(tool), guide_(guide)
{
    setObjectName(QStringLiteral("toolIntroBanner"));
    auto* row = new QHBoxLayout(this);
    // The divider along the bottom edge takes the last point.
    row->setContentsMargins(14, 9, 14, 10);
    row->setSpacing(10);
    row->addWidget(new GlyphBadge(Symbols::name("sparkles"), 12, 16, GlyphBadge::Plate::none, &GuideGlyphs::accent,
                                  this),
                   0, Qt::AlignVCenter);
    summary_ = new RichTextView(ToolGuides::guide(tool_).summary, 12, this);
    summary_->setMaximumLines(2);
    summary_->setColor([] {
        QColor c = Theme::text();
        c.setAlphaF(c.alphaF() * 0.9f);
        return c;
    });
    row->addWidget(summary_, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    how_ = new StyledButton(L10n::tr("How it works", "Как это работает"), QString(), AccentGlassButtonStyle{24}, this);
    how_->setObjectName(QStringLiteral("introHow"));
    how_->setFocusPolicy(Qt::NoFocus);
    connect(how_, &QAbstractButton::clicked, this, [this] {
        // The tool is chosen before the guide opens, so the guide is not opened for the tool
        // chosen earlier. Marking the intro comes last, as it can hide this banner.
        guide_.setCurrentTool(tool_);
        guide_.setGuideOpen(true);
        guide_.markIntro(Tools::rawValue(tool_));
    });
    row->addWidget(how_, 0, Qt::AlignVCenter);
    close_ = GuideGlyphs::closeButton(L10n::tr("Hide", "Скрыть"), this);
    close_->setObjectName(QStringLiteral("introClose"));
    connect(close_, &QAbstractButton::clicked, this, [this] { guide_.markIntro(Tools::rawValue(tool_)); });
    row->addWidget(close_, 0, Qt::AlignVCenter);

    connect(&guide_, &GuideCenter::introsEnabledChanged, this, &ToolIntroBanner::refresh);
    connect(&guide_, &GuideCenter::seenIntrosChanged, this, &ToolIntroBanner::refresh);
    // The signals report later changes only, so the first state has to be set here.
    refresh();
}

void ToolIntroBanner::refresh()
{
    setVisible(guide_.introsEnabled() && !guide_.seenIntros().contains(Tools::rawValue(tool_)));
}

void ToolIntroBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor wash = Theme::accent();
    wash.setAlphaF(0.07f);
    p.fillRect(rect(), wash);
    // A line one point high on the bottom edge: at a height of 40 it fills from 39 to 40.
    p.fillRect(QRectF(0, height() - 1, width(), 1), GlassPaint::dark() ? GlassPaint::white(0.08) : GlassPaint::black(0.08));
}

} // namespace mirelto
