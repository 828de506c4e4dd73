/*
 * Builds a vertically centred column of a picture or icon, a title and an optional hint, all in
 * the constructor. The art name and the title together resolve to an illustration name, which
 * selects the picture and its width and also the tighter spacing and lighter title of the compact
 * form. The picture comes from a maker function shared by all instances. It is consulted only
 * during construction, so it has to be set before the first instance that should show a picture.
 */
#include "ui/views/EmptyState.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemedLabel.h"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Held in a function so that it exists by its first use, whatever the order in which static
// objects are initialised. It starts empty, which the constructor tests before calling it.
EmptyState::PictureMaker& pictureMaker()
{
    static EmptyState::PictureMaker maker;
    return maker;
}

const QHash<QString, QString>& pictureByArt()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("errors"), QStringLiteral("crashes")},   {QStringLiteral("database"), QStringLiteral("databases")},
        {QStringLiteral("plugin"), QStringLiteral("plugins")},   {QStringLiteral("search"), QStringLiteral("notfound")},
        {QStringLiteral("charts"), QStringLiteral("overview")},
    };
    return map;
}

// The icon on its soft accent disc.
class EmptyIcon : public QWidget {
public:
    EmptyIcon(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon)
    {
        setFixedSize(64, 64);
        setAccessibleName(icon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(GlassPaint::alpha(Theme::accent(), 0.08));
        p.drawEllipse(QRectF(rect()));
        GlassPaint::symbol(p, QRectF(rect()), icon_, 30, GlassPaint::alpha(Theme::accent(), 0.8));
    }

private:
    QString icon_;
};

// A wrapped line as wide as its maximum width where there is room, and
// narrower where there is not. Its height follows the width it is really
// given: a centring layout asks for the height at the whole row's width.
class WrappedLabel : public ThemedLabel {
public:
    WrappedLabel(const QString& text, ColorRole color, FontRole font, int widest, QWidget* parent)
        : ThemedLabel(text, std::move(color), std::move(font), parent)
    {
        setAlignment(Qt::AlignHCenter);
        setWordWrap(true);
        setMaximumWidth(widest);
    }

    // Measured at no more than the maximum width. In a row 800 wide, a label limited to 460 is
    // wrapped at 460; measuring at 800 could give too few lines and cut the text off.
    int heightForWidth(int width) const override
    {
        return ThemedLabel::heightForWidth(std::min(width, maximumWidth()));
    }
    QSize sizeHint() const override
    {
        if (!wordWrap())
            return ThemedLabel::sizeHint();
        // Asks for the full maximum width even for a short text; the centred alignment keeps such
        // a text in the middle.
        return {maximumWidth(), heightForWidth(maximumWidth())};
    }
    QSize minimumSizeHint() const override
    {
        if (!wordWrap())
            return ThemedLabel::minimumSizeHint();
        // The height belongs to the narrowest width, where the text wraps into the most lines, so
        // the minimum leaves room for them.
        const int narrowest = std::min(maximumWidth(), ThemedLabel::minimumSizeHint().width());
        return {narrowest, heightForWidth(narrowest)};
    }
};

} // namespace

// An art name that is given wins over the title: "errors" becomes "crashes", and a name missing
// from the map is used as it is. An empty name means no illustration, even for a title such as
// "Select a row". Only when no art is given does the title decide, by a case-sensitive prefix.
std::optional<QString> EmptyState::resolvedArt(const std::optional<QString>& art, const QString& title)
{
    if (art) {
        if (art->isEmpty())
            return std::nullopt;
        return pictureByArt().value(*art, *art);
    }
    for (const char* prefix : {"Select", "Pick", "Выберите"}) {
        if (title.startsWith(QString::fromUtf8(prefix)))
            return QStringLiteral("select");
    }
    return std::nullopt;
}

void EmptyState::setPictureMaker(PictureMaker maker)
{
    pictureMaker() = std::move(maker);
}

double EmptyState::pictureWidth(const QString& picture)
{
    if (picture == QLatin1String("select"))
        return 140;
    if (picture == QLatin1String("notfound") || picture == QLatin1String("loading"))
        return 160;
    return 200;
}

// Depends on the resolved name alone, so the layout stays compact even when the icon stands in for
// a missing picture.
bool EmptyState::compact() const
{
    return resolvedArt() == QStringLiteral("select");
}

int EmptyState::spacing() const
{
    return compact() ? 6 : 10;
}

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& hint, std::optional<QString> art,
                       QWidget* parent)
    : QWidget(parent), icon_(icon), title_(title), hint_(hint), art_(std::move(art))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing());
    column->addStretch(1);

    const auto picture = resolvedArt();
    // The maker may be unset or may return null; either way illustration_ stays null and the icon
    // is added below.
    if (picture && pictureMaker())
        illustration_ = pictureMaker()(*picture, pictureWidth(*picture), this);
    if (illustration_) {
        column->addWidget(illustration_, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new EmptyIcon(icon_, this), 0, Qt::AlignHCenter);
    }

    const bool small = compact();
    titleLabel_ = new WrappedLabel(
        title_, ThemedLabel::primary(),
        // The headline font is the bold one.
        [small] { return Theme::systemFont(13, small ? QFont::DemiBold : QFont::Bold); }, 460, this);
    column->addWidget(titleLabel_, 0, Qt::AlignHCenter);

    // Without a hint no label is made, so hintLabel() returns null and callers have to check it.
    if (!hint_.isEmpty()) {
        hintLabel_ = new WrappedLabel(hint_, ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, 420, this);
        hintLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(hintLabel_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

EmptyNote::EmptyNote(const QString& text, const QString& icon, std::optional<QString> art, QWidget* parent)
    : EmptyState(icon, text, QString(), std::move(art), parent)
{
}

} // namespace mirelto
