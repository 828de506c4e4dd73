/*
 * Lays out an icon, a line edit and a clear button in one row over a painted well. The line edit
 * holds the text: text() and setText() go straight to it, and its textChanged signal drives both
 * the visibility of the clear button and the field's own textChanged. A change of the appearance
 * settings runs refreshPalette(), which the constructor also calls once so that the first paint
 * has the right colours.
 */
#include "ui/views/GlassSearchField.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace mirelto {

namespace {

class SearchIcon : public QWidget {
public:
    SearchIcon(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon)
    {
        setFixedSize(GlassPaint::symbolPixels(12), GlassPaint::symbolPixels(12));
        // Clicks on the icon go to the field beneath it instead of stopping here.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        GlassPaint::symbol(p, QRectF(rect()), icon_, 12, Theme::secondaryText());
    }

private:
    QString icon_;
};

class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(16, 16);
        setCursor(Qt::ArrowCursor);
        // Reached with Tab but not focused by a click, so a mouse click leaves the focus where it
        // was until the clicked handler moves it.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(L10n::tr("Clear", "Очистить"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        GlassPaint::symbol(p, QRectF(rect()), QStringLiteral("xmark.circle.fill"), 11, Theme::secondaryText());
        if (hasFocus())
            GlassPaint::focusRing(p, QRectF(rect()), 8);
    }
};

} // namespace

GlassSearchField::GlassSearchField(const QString& placeholder, const QString& icon, QWidget* parent)
    : QWidget(parent), icon_(icon)
{
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(7);
    row->addWidget(new SearchIcon(icon, this));
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    // Under the application's style sheet a line edit paints an opaque
    // panel over the well, dark in every theme; a rule of its own keeps it clear.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    edit_->setPlaceholderText(placeholder);
    edit_->setFont(Theme::systemFont(12.5));
    edit_->setAccessibleName(placeholder);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(edit_, 1);
    clear_ = new ClearButton(this);
    clear_->hide();
    row->addWidget(clear_);
    setFocusProxy(edit_);
    setAccessibleName(placeholder);

    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        clear_->setVisible(!t.isEmpty());
        Q_EMIT textChanged(t);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // Clearing emits textChanged, which hides this button, so the focus is then put into the
        // line edit explicitly.
        edit_->clear();
        edit_->setFocus(Qt::OtherFocusReason);
    });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &GlassSearchField::refreshPalette);
    refreshPalette();
}

QString GlassSearchField::text() const
{
    return edit_->text();
}

void GlassSearchField::setText(const QString& text)
{
    // QLineEdit::setText() moves the cursor to the end and drops the undo history, so setting the
    // same text again is skipped.
    if (text != edit_->text())
        edit_->setText(text);
}

QSize GlassSearchField::sizeHint() const
{
    return {220, 30};
}

int GlassSearchField::leastWidth() const
{
    // The line edit keeps a few pixels of its own around its text.
    const int text = edit_->fontMetrics().horizontalAdvance(edit_->placeholderText()) + 8;
    const QMargins m = layout()->contentsMargins();
    const int icon = GlassPaint::symbolPixels(12) + layout()->spacing();
    // The clear button is left out because it is hidden while the placeholder shows. With a 16
    // pixel icon and a 100 pixel placeholder this gives 10 + (16 + 7) + 108 + 10 = 151; a long
    // placeholder is capped at the 220 of sizeHint().
    return std::min(sizeHint().width(), m.left() + icon + text + m.right());
}

void GlassSearchField::refreshPalette()
{
    // Starts from the current palette so that the roles not set below keep their colours.
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text());
    pal.setColor(QPalette::PlaceholderText, GlassPaint::alpha(Theme::secondaryText(), 0.8));
    pal.setColor(QPalette::Highlight, GlassPaint::alpha(Theme::accent(), 0.35));
    pal.setColor(QPalette::HighlightedText, Theme::text());
    edit_->setPalette(pal);
    update();
}

void GlassSearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    GlassPaint::well(p, QRectF(rect()), 12);
}

} // namespace mirelto
