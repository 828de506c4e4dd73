/*
 * Builds a fixed-size panel with a strip of exclusive tab buttons over a stack of pages, both made
 * from tabs(). The entries of tabs_, buttons_, pages_ and the stack share one order, so an index
 * means the same tab in each. A click goes to select(), which stores the id; construction and each
 * show go through followDefaults(), which reads it back. Both paths check the id with shownTab()
 * and end in showTab(), which emits tabChanged when the page really changes.
 */
#include "app/views/SettingsView.h"

#include "account/views/AccountSettingsView.h"
#include "guide/GuideCenter.h"
#include "guide/views/GuideSettingsView.h"
#include "localisation/L10n.h"
#include "mcp/McpService.h"
#include "mcp/views/McpSettingsView.h"
#include "platform/Defaults.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/AppearanceSettingsView.h"
#include "ui/views/GlassDivider.h"
#include "updater/Telemetry.h"
#include "updater/Updater.h"
#include "updater/views/UpdatesSettingsView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Also the fallback that shownTab() returns.
const QString appearanceId = QStringLiteral("appearance");

// A tab of the strip: the symbol over the title, on an accent plate while
// chosen.
class TabButton : public QToolButton {
public:
    TabButton(const SettingsView::Tab& tab, QWidget* parent) : QToolButton(parent), icon_(tab.icon)
    {
        setText(tab.title);
        // The exclusive group and paintEvent() both work from the checked state.
        setCheckable(true);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::systemFont(11));
        setMinimumWidth(84);
        setFixedHeight(54);
    }

protected:
    // The base class is not called, so the style draws nothing. Checked outweighs pressed: the
    // chosen tab keeps its 0.16 plate while held down.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        if (on || isDown()) {
            QColor plate = Theme::accent();
            plate.setAlphaF(on ? 0.16 : 0.08);
            QPainterPath path;
            // An inset of 2 on each side gives a button of 84 by 54 a plate of 80 by 50.
            path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 9, 9);
            p.fillPath(path, plate);
        }
        const QColor tint = on ? Theme::accent() : Theme::secondaryText();
        const QPixmap glyph = Symbols::pixmap(icon_, 20, tint, devicePixelRatioF());
        const QSizeF size = glyph.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2, 8), glyph);
        p.setPen(on ? Theme::text() : Theme::secondaryText());
        p.setFont(font());
        // With a glyph 20 high the text starts at 8 + 20 + 3 = 31 and has 54 - 20 - 11 = 23 left,
        // which ends exactly at the button's lower edge.
        p.drawText(QRectF(0, 8 + size.height() + 3, width(), height() - size.height() - 11),
                   Qt::AlignHCenter | Qt::AlignTop, BidiText::shown(text(), p.layoutDirection()));
    }

private:
    QString icon_;
};

// The ids must match those in tabs(): a new tab needs an entry there and a branch here, or its
// page stays blank.
QWidget* pageFor(const SettingsView::Tab& tab, QWidget* parent)
{
    if (tab.id == appearanceId)
        return new AppearanceSettingsView(AppearanceSettings::shared(), 5, parent);
    if (tab.id == u"mcp")
        return new McpSettingsView(McpService::shared(), parent);
    if (tab.id == u"account")
        return new AccountSettingsView(parent);
    if (tab.id == u"guide")
        return new GuideSettingsView(GuideCenter::shared(), parent);
    if (tab.id == u"updates")
        return new UpdatesSettingsView(Updater::shared(), Telemetry::shared(), parent);
    // Every listed tab is handled above; an unknown id shows nothing.
    return new QWidget(parent);
}

} // namespace

// The order here is the order of the strip. An id is also the stored value and part of the object
// names, so renaming one sends users who had chosen that tab back to the fallback.
std::vector<SettingsView::Tab> SettingsView::tabs()
{
    return {
        {appearanceId, L10n::tr("Appearance", "Оформление"), Symbols::name("paintpalette")},
        {QStringLiteral("account"), L10n::tr("Account", "Аккаунт"), Symbols::name("person.crop.circle")},
        {QStringLiteral("mcp"), L10n::tr("AI agents", "ИИ-агенты"), Symbols::name("sparkles")},
        {QStringLiteral("updates"), L10n::tr("Updates", "Обновления"), Symbols::name("arrow.down.circle")},
        {QStringLiteral("guide"), L10n::tr("Tips", "Подсказки"), Symbols::name("lightbulb")},
    };
}

// Accepts a stored id only if a tab has it: "mcp" comes back as it is, while an id that was never
// listed, or no value at all, gives "appearance".
QString SettingsView::shownTab(const std::optional<QString>& stored)
{
    if (stored) {
        for (const Tab& t : tabs()) {
            if (t.id == *stored)
                return t.id;
        }
    }
    return appearanceId;
}

SettingsView::SettingsView(Defaults& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults), tabs_(tabs())
{
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(16, 0, 16, 8);
    strip->setSpacing(4);
    // This stretch and the equal one after the loop centre the buttons.
    strip->addStretch(1);
    group_ = new QButtonGroup(this);
    // Checking one button unchecks the previous one, so showTab() only has to check the new one.
    group_->setExclusive(true);
    stack_ = new QStackedWidget(this);
    // Pages are all made now rather than on first use, so switching tabs keeps the state of each.
    for (const Tab& tab : tabs_) {
        auto* button = new TabButton(tab, this);
        button->setObjectName(QStringLiteral("tab.") + tab.id);
        group_->addButton(button);
        strip->addWidget(button);
        buttons_.push_back(button);
        QWidget* p = pageFor(tab, stack_);
        p->setObjectName(QStringLiteral("page.") + tab.id);
        stack_->addWidget(p);
        pages_.push_back(p);
        // Uses clicked, which setChecked() does not emit, so showing a tab from showTab() does not
        // write it back to the defaults. The id is copied because the lambda outlives the loop.
        connect(button, &QAbstractButton::clicked, this, [this, id = tab.id] { select(id); });
    }
    strip->addStretch(1);
    column->addLayout(strip);
    column->addWidget(new GlassDivider(this));
    column->addWidget(stack_, 1);
    followDefaults();
}

QString SettingsView::currentTab() const
{
    const int i = stack_->currentIndex();
    // An empty stack has index -1, which gives an empty id.
    return i >= 0 && size_t(i) < tabs_.size() ? tabs_[size_t(i)].id : QString();
}

// An unknown id matches nothing and leaves the current tab as it is.
void SettingsView::showTab(const QString& id)
{
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].id != id)
            continue;
        // Stays outside the condition below: the stack stands at index 0 as soon as it has a page,
        // so on the first call the first tab still needs its button checked although no page
        // changes.
        buttons_[i]->setChecked(true);
        if (stack_->currentIndex() != int(i)) {
            stack_->setCurrentIndex(int(i));
            Q_EMIT tabChanged(id);
        }
        return;
    }
}

void SettingsView::select(const QString& id)
{
    // Stored before the switch, so a listener of tabChanged already finds the new id in the
    // defaults.
    defaults_.setString(QString::fromLatin1(key), id);
    showTab(shownTab(id));
}

void SettingsView::followDefaults()
{
    showTab(shownTab(defaults_.string(QString::fromLatin1(key))));
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The stored tab may have changed while the view was hidden.
    followDefaults();
}

// Returns null for an id that no tab has.
QAbstractButton* SettingsView::tabButton(const QString& id) const
{
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].id == id)
            return buttons_[i];
    }
    return nullptr;
}

QWidget* SettingsView::page(const QString& id) const
{
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].id == id)
            return pages_[i];
    }
    return nullptr;
}

} // namespace mirelto
