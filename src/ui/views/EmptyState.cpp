#include "ui/views/EmptyState.h"

#include "guide/views/IllustrationView.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemedLabel.h"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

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

} // namespace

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

double EmptyState::pictureWidth(const QString& picture)
{
    if (picture == QLatin1String("select"))
        return 140;
    if (picture == QLatin1String("notfound") || picture == QLatin1String("loading"))
        return 160;
    return 200;
}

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
    if (picture && IllustrationView::picture(*picture)) {
        illustration_ = new IllustrationView(*picture, pictureWidth(*picture), std::nullopt, this);
        column->addWidget(illustration_, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new EmptyIcon(icon_, this), 0, Qt::AlignHCenter);
    }

    const bool small = compact();
    titleLabel_ = new ThemedLabel(
        title_, ThemedLabel::primary(),
        // The headline font is the bold one.
        [small] { return Theme::systemFont(13, small ? QFont::DemiBold : QFont::Bold); },
        this);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setWordWrap(true);
    titleLabel_->setFixedWidth(460);
    column->addWidget(titleLabel_, 0, Qt::AlignHCenter);

    if (!hint_.isEmpty()) {
        hintLabel_ = new ThemedLabel(hint_, ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, this);
        hintLabel_->setAlignment(Qt::AlignHCenter);
        hintLabel_->setWordWrap(true);
        hintLabel_->setFixedWidth(420);
        hintLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(hintLabel_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

void EmptyState::resizeEvent(QResizeEvent* event)
{
    const int room = std::max(40, width() - 48);
    titleLabel_->setFixedWidth(std::min(460, room));
    if (hintLabel_)
        hintLabel_->setFixedWidth(std::min(420, room));
    QWidget::resizeEvent(event);
}

EmptyNote::EmptyNote(const QString& text, const QString& icon, std::optional<QString> art, QWidget* parent)
    : EmptyState(icon, text, QString(), std::move(art), parent)
{
}

} // namespace mirelto
