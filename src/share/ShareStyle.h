#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

namespace mirelto {

// One piece of a coloured body line.
struct ShareRun {
    QString text;
    QColor color;
    QFont::Weight weight = QFont::Normal;

    bool operator==(const ShareRun&) const = default;
};

// The request card's fixed dark look, whatever the application's theme.
namespace ShareStyle {

QColor text();
QColor secondary();
QColor faint();
QColor key();
QColor string();
QColor number();
QColor literal();
QColor punctuation();
QColor secret();

// The card's outer width in points.
constexpr double width = 960;

// One body line as coloured runs that spell it exactly: JSON syntax colours
// when `json` is set, else one run.
std::vector<ShareRun> highlight(const QString& line, bool json);

// The card's monospaced font, of an installed family.
QFont font(double size, QFont::Weight weight);
// The card's interface font, of an installed family.
QFont sansFont(double size, QFont::Weight weight);

} // namespace ShareStyle

} // namespace mirelto
