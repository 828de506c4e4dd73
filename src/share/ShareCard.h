#pragma once

#include "share/ShareModel.h"
#include "share/ShareStyle.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QSizeF>

#include <vector>

namespace mirelto {

// What the card takes from the application besides its model: read on the
// UI thread, so the drawing itself can run on any thread.
struct ShareLook {
    QColor accent;
    // The stat and lock icons: a brighter cyan for the default accent.
    QColor iconAccent;
    QImage appIcon;
    QLocale locale;
    // The interface language the card's texts are in.
    QString lang;

    // The current theme's look.
    static ShareLook current();
};

// The request card drawn from its model: always dark, 960 points wide, as
// high as its content, painted at twice the point size.
namespace ShareCard {

constexpr double scale = 2;
// Rows drawn per header list; the rest count in "+N more", so a request with
// thousands of headers still gives a card of sensible size.
constexpr qsizetype maxHeaderRows = 60;
// Characters of an error drawn; a longer one is cut with "…".
constexpr qsizetype maxErrorChars = 2000;
// The address at the end of the footer.
inline constexpr char webAddress[] = "mirelto.dev";

// The card's size in points.
QSizeF measure(const ShareModel& model, const ShareLook& look);
// The card as a bitmap of twice its point size (device pixel ratio 2).
QImage render(const ShareModel& model, const ShareLook& look);

// The URL as coloured runs: scheme faint, host semibold, query names and
// values, masked values in the secret colour; a "?" with nothing after it
// is dropped.
std::vector<ShareRun> urlRuns(const QString& url);
// The header's date: the locale's date with a short month, and the time with
// seconds.
QString dateText(const QDateTime& date, const QLocale& locale);

} // namespace ShareCard

} // namespace mirelto
