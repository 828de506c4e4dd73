/*
 * Shows the application's name, version and update status, with buttons and links that lead out of
 * the window. The AboutView constructor builds the whole content once: the icon on the left and a
 * column of rows on the right. Addresses outside the program go through AboutView::open(), which
 * lets only web addresses reach the desktop, while the release notes and the feature list open
 * inside the program. The name and the link rows paint themselves and read the theme's colours at
 * each paint.
 */
#include "guide/views/AboutView.h"

#include "app/views/AuxWindows.h"
#include "guide/Links.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/CopyButton.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "updater/Updater.h"
#include "updater/views/UpdateStatusViews.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#ifndef MIRELTO_BUILD_NUMBER
// Keeps the file compiling when the build defines no number. A definition has to be a string
// literal, because build() passes it to QStringLiteral.
#define MIRELTO_BUILD_NUMBER ""
#endif

namespace mirelto {

namespace {

// "MirelTo" in large type, filled top to bottom from the text colour to the
// text colour at 78 %.
class GradientName : public QWidget {
public:
    // The size is measured once and fixed, with 4 pixels beyond the text's advance. The static
    // font() hides QWidget::font(), so measuring and painting use the same 52-point bold face;
    // setFont() on this widget would change neither.
    explicit GradientName(QWidget* parent) : QWidget(parent)
    {
        const QFontMetrics m(font());
        setFixedSize(m.horizontalAdvance(name()) + 4, m.height());
    }

    static QString name() { return QStringLiteral("MirelTo"); }
    static QFont font() { return Theme::systemFont(52, QFont::Bold); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QFontMetrics m(font());
        // addText() takes the baseline, not the top edge, so the ascent as y places the top of the
        // line at 0. The gradient then spans the same height as the widget.
        path.addText(0, m.ascent(), font(), name());
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, Theme::text());
        fill.setColorAt(1, GlassPaint::alpha(Theme::text(), 0.78));
        p.fillPath(path, fill);
    }
};

// The button has no text of its own, so the tip also becomes the accessible name; without it a
// screen reader would have nothing to read out. The parent owns the button.
StyledButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent, std::function<void()> action)
{
    auto* b = new StyledButton(QString(), symbol, GlassIconButtonStyle{32, false}, parent);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    QObject::connect(b, &QAbstractButton::clicked, b, std::move(action));
    return b;
}

} // namespace

AboutLink::AboutLink(const QString& icon, const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, std::move(action));
}

// The 14 for the symbol and 8 for the gap add up to the 22 at which paintEvent() starts the title,
// so change them together. A title 100 pixels wide gives 124 by 20, which leaves the title 102
// pixels.
QSize AboutLink::sizeHint() const
{
    return {14 + 8 + QFontMetrics(Theme::systemFont(13)).horizontalAdvance(text()) + 2, 20};
}

void AboutLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    GlassPaint::symbol(p, QRectF(0, 0, 14, height()), icon_, 11.5, Theme::secondaryText());
    QFont f = Theme::systemFont(13);
    f.setUnderline(hover_);
    p.setFont(f);
    p.setPen(hover_ ? Theme::text() : GlassPaint::alpha(Theme::text(), 0.85));
    p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(text(), p.layoutDirection()));
}

// The flag is read only while painting, so each change needs an update() to show.
void AboutLink::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hover_ = true;
    update();
}

void AboutLink::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    update();
}

// Trimming makes a number of nothing but blanks count as unset: " 42 " gives "42", and blanks
// alone give "1".
QString AboutView::build()
{
    const QString number = QStringLiteral(MIRELTO_BUILD_NUMBER).trimmed();
    return number.isEmpty() ? QStringLiteral("1") : number;
}

// Version "2.0" and build "7" give "MirelTo 2.0 (7)".
QString AboutView::copyText(const QString& version, const QString& build)
{
    return QStringLiteral("MirelTo ") + version + QStringLiteral(" (") + build + u')';
}

// Strict parsing refuses malformed text instead of repairing it. The host test drops addresses
// such as a bare path, and the scheme test drops the likes of "file" and "ftp". The result is
// false for a refused address, otherwise what the desktop's opener reports.
bool AboutView::open(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

AboutView::AboutView(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater)
{
    setObjectName(QStringLiteral("aboutView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(60, 14, 30, 0);
    row->setSpacing(44);
    row->addWidget(new AppIconView(150, true, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Pairs with the stretch at the end of the column; the two share the spare height and keep the
    // rows centred.
    column->addStretch(1);
    column->addWidget(new GradientName(this));

    auto* version = new QHBoxLayout;
    version->setContentsMargins(0, 2, 0, 0);
    version->setSpacing(10);
    auto* versionText = new ThemedLabel(L10n::tr(L10nText::of("Version {1}", updater_.current()),
                                                 L10nText::of("Версия {1}", updater_.current())),
                                        ThemedLabel::secondary(), [] { return Theme::systemFont(15); }, this);
    versionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->addWidget(versionText);
    copy_ = new CopyButton(copyText(updater_.current(), build()), this);
    copy_->setObjectName(QStringLiteral("copyVersion"));
    copy_->setToolTip(L10n::tr("Copy version", "Скопировать версию"));
    copy_->setFocusPolicy(Qt::NoFocus);
    version->addWidget(copy_);
    capsule_ = new UpdateStatusCapsule(updater_, this);
    version->addWidget(capsule_);
    version->addStretch(1);
    column->addLayout(version);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 16, 0, 0);
    buttons->setSpacing(8);
    // The order matters twice: iconButtons() promises it to its callers, and the loop below lays
    // the buttons out by it.
    buttons_ = {
        iconButton(Symbols::name("chevron.left.forwardslash.chevron.right"), QStringLiteral("GitHub"), this,
                   [] { open(Links::github()); }),
        iconButton(Symbols::name("book"), L10n::tr("Documentation", "Документация"), this,
                   [] { open(Links::docs()); }),
        iconButton(Symbols::name("sparkles"), L10n::tr("What's New", "Что нового"), this,
                   [this] { updater_.showCurrentNotes(); }),
        iconButton(Symbols::name("info.circle"), L10n::tr("Everything MirelTo does", "Все возможности MirelTo"), this,
                   [] { AuxWindows::showFeatures(); }),
    };
    for (StyledButton* b : buttons_)
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* links = new QVBoxLayout;
    links->setContentsMargins(0, 18, 0, 0);
    links->setSpacing(6);
    links_ = {
        new AboutLink(Symbols::name("heart"), L10n::tr("About the author", "Об авторе"), [] { open(Links::author()); },
                      this),
        new AboutLink(Symbols::name("shippingbox"),
                      L10n::tr("Acknowledgments & licenses", "Благодарности и лицензии"),
                      [] { open(Links::license()); }, this),
    };
    // Left alignment holds each link to its hinted width. Without it the link would fill the
    // column, and hover and clicks would work far beyond the title.
    for (AboutLink* l : links_)
        links->addWidget(l, 0, Qt::AlignLeft);
    column->addLayout(links);

    auto* notice = new ThemedLabel(L10n::tr("Made for developers of mobile and web apps. Free and open source.",
                                            "Сделано для разработчиков мобильных и веб-приложений. Бесплатно и с "
                                            "открытым кодом."),
                                   [] { return GlassPaint::alpha(Theme::secondaryText(), 0.8); },
                                   [] { return Theme::systemFont(11.5); }, this);
    notice->setContentsMargins(0, 10, 0, 0);
    notice->setWordWrap(true);
    column->addWidget(notice);
    column->addStretch(1);
    row->addLayout(column, 1);
}

} // namespace mirelto
