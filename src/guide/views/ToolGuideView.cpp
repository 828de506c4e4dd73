/*
 * Lays out the how-to guide of one tool in a scroll area of fixed width. The constructor does
 * nearly all the work: it reads the tool's texts from ToolGuides, keeps copies for the accessors
 * and the Docs click, and stacks header, summary, steps, optional tips and buttons in one content
 * widget. Nothing is rebuilt later, so a view keeps the tool it was made with. The Tutorial button
 * acts through the shared GuideCenter, which must outlive the view. sizeHint() measures the
 * finished column to give the view its height.
 */
#include "guide/views/ToolGuideView.h"

#include "guide/GuideCenter.h"
#include "guide/ToolGuides.h"
#include "guide/views/GuideGlyphs.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RichTextView.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The step number in a tinted circle.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::accent();
        // The tint applies to the disc only; the number gets its own pen below.
        fill.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        p.setPen(GuideGlyphs::accent());
        p.setFont(Theme::monoFont(10.5, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, BidiText::shown(QString::number(number_), p.layoutDirection()));
    }

private:
    int number_;
};

QColor mainText90()
{
    QColor c = Theme::text();
    // The opacity is scaled, not set, so a text colour that is already translucent stays in
    // proportion: an alpha of 0.8 becomes 0.72.
    c.setAlphaF(c.alphaF() * 0.9f);
    return c;
}

} // namespace

ToolGuideView::ToolGuideView(Tool tool, GuideCenter& guide, QWidget* parent)
    : QScrollArea(parent), tool_(tool), guide_(guide)
{
    setObjectName(QStringLiteral("toolGuide"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);
    viewport()->setAutoFillBackground(false);

    const ToolGuide g = ToolGuides::guide(tool_);
    steps_ = g.steps;
    tips_ = g.tips;
    docsUrl_ = g.docs;

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new GlyphBadge(Tools::icon(tool_), 14, 30, GlyphBadge::Plate::roundedSquare,
                                     &GuideGlyphs::accent, content));
    header->addWidget(new ThemedLabel(Tools::title(tool_), ThemedLabel::primary(),
                                      [] { return Theme::systemFont(15, QFont::DemiBold); }, content));
    header->addStretch(1);
    column->addLayout(header);

    auto* summary = new RichTextView(g.summary, 12.5, content);
    summary->setColor(&mainText90);
    column->addWidget(summary);

    // Adds a caption and one row per item to the column. It captures the constructor's locals by
    // reference, so it must not be stored or called after the constructor returns.
    auto section = [&](const QString& caption, const QStringList& items, bool numbered) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(new SectionLabel(caption, content));
        int n = 0;
        for (const QString& item : items) {
            auto* row = new QHBoxLayout;
            row->setSpacing(9);
            if (numbered) {
                // The counter is raised before use, so the first step reads 1.
                row->addWidget(new StepNumber(++n, content), 0, Qt::AlignTop);
            } else {
                auto* bulb = new GlyphBadge(Symbols::name("lightbulb"), 11, 18, GlyphBadge::Plate::none,
                                            [] { return Theme::orange(); }, content);
                row->addWidget(bulb, 0, Qt::AlignTop);
            }
            auto* text = new RichTextView(item, 12, content);
            // Tips take the dimmed text colour; steps keep the default colour of RichTextView.
            if (!numbered)
                text->setColor(&mainText90);
            row->addWidget(text, 1);
            box->addLayout(row);
        }
        column->addLayout(box);
    };
    section(L10n::tr("How to use", "Как пользоваться"), g.steps, true);
    // A tool without tips gets no empty heading, while the steps caption is there even for an
    // empty list.
    if (!g.tips.isEmpty())
        section(L10n::tr("Tips and approaches", "Советы и подходы"), g.tips, false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    docs_ = new StyledButton(L10n::tr("Docs", "Документация"), Symbols::name("book"), GlassButtonStyle{26}, content);
    docs_->setObjectName(QStringLiteral("guideDocs"));
    connect(docs_, &QAbstractButton::clicked, this, [this] {
        // The address is parsed at the click. Strict mode rejects malformed text instead of
        // correcting it, and the address also needs a scheme and a host: "docs/page" has no
        // scheme, so the click does nothing.
        const QUrl url(docsUrl_, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            QDesktopServices::openUrl(url);
    });
    tutorial_ = new StyledButton(L10n::tr("Tutorial", "Обучение"), Symbols::name("graduationcap"),
                                 GlassButtonStyle{26}, content);
    tutorial_->setObjectName(QStringLiteral("guideTutorial"));
    connect(tutorial_, &QAbstractButton::clicked, this, [this] {
        // The guide is closed before the tour is asked for, so the two are not requested open at
        // once.
        guide_.setGuideOpen(false);
        guide_.setShowTour(true);
    });
    buttons->addWidget(docs_);
    buttons->addWidget(tutorial_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Spare height goes here, below the buttons, which keeps the rows above packed at the top.
    column->addStretch(1);
    setWidget(content);
    // setWidget turns the filling on; the popover's card shows through.
    content->setAutoFillBackground(false);
    ThemeFollow::styleSheet(verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
}

QSize ToolGuideView::sizeHint() const
{
    // The wrapped texts make the height depend on the width, so the column is asked for its height
    // at kWidth. The result is held between 100 and kMaxHeight: 60 gives 100, 300 stays 300, and
    // 700 gives 520 with the rest reached by scrolling. Without a content widget the height is
    // 100.
    const int inner = widget() ? widget()->layout()->heightForWidth(kWidth) : 0;
    return {kWidth, std::min(kMaxHeight, std::max(inner, 100))};
}

} // namespace mirelto
