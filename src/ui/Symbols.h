#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

namespace mirelto::Symbols {

// Names of symbols are the system's own ("doc.on.doc", "xmark.circle.fill");
// each one maps onto one embedded monochrome SVG, drawn in a tint.

// Marks a symbol name kept in data (a table of pages or kinds) so that the
// symbol check finds it; returns the name unchanged.
inline QString name(const char* symbol)
{
    return QString::fromLatin1(symbol);
}

bool resolves(const QString& symbol);
// The resource path of the symbol's SVG (":/ui/icons/<file>.svg"), or empty.
QString resourcePath(const QString& symbol);
// Every symbol name of the table.
QStringList names();
// Every distinct Breeze icon of the table as "<context>/<size>/<file>" under
// the icon set's folder; the icon copy script reads the same table.
QStringList sources();
// The names of the icons drawn for this application (":/ui/symbols/").
QStringList ownIcons();

// The symbol drawn in `tint` into a square of `pixels` device pixels. White
// details inside an icon (the check of a filled circle) are left transparent.
// An unknown name gives a null image.
QImage image(const QString& symbol, int pixels, const QColor& tint);
QPixmap pixmap(const QString& symbol, int logicalSize, const QColor& tint, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& symbol, const QColor& tint);
// The tint of an icon state, asked each time the icon is drawn, so an icon
// made once follows a later change of the theme.
using Tint = std::function<QColor(QIcon::Mode)>;
QIcon icon(const QString& symbol, Tint tint);
// The faded form of a tint that disabled icons take.
QColor disabled(QColor tint);

} // namespace mirelto::Symbols
