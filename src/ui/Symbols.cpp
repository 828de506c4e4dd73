/*
 * Turns symbol names into tinted images, pixmaps and icons drawn from SVG files embedded as Qt
 * resources. A name is looked up in a fixed table that gives a resource path; the SVG is rendered
 * at the wanted pixel size, recoloured pixel by pixel and kept in a process-wide cache guarded by
 * one mutex. Pixmaps and the icon engine both go through image(), so they share its size limits
 * and its null result for a name it can't draw. Icons hold just the name and a tint function, and
 * fetch their picture when Qt asks for one.
 */
#include "ui/Symbols.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace mirelto::Symbols {

namespace {

// Both strings are read as Latin-1. Several symbols may share one source, as "bolt" and
// "bolt.fill" do, so code that lists sources has to drop repeats.
struct Entry {
    const char* symbol;
    // Context, size folder and file name in the Breeze icon set, or "own/"
    // and the name of an icon drawn for this application where Breeze has
    // none that says the same.
    const char* source;
};

// One entry per system symbol name the interface uses.
const Entry kTable[] = {
    {"archivebox", "actions/16/archive-insert"},
    {"arrow.clockwise", "actions/16/view-refresh"},
    {"arrow.counterclockwise", "actions/16/edit-undo"},
    {"arrow.down", "actions/16/arrow-down"},
    {"arrow.down.circle", "actions/16/download"},
    {"arrow.down.doc", "actions/16/document-import"},
    {"arrow.left.arrow.right", "actions/16/transform-move-horizontal"},
    {"arrow.right", "actions/16/arrow-right"},
    {"arrow.right.circle", "actions/16/arrow-right"},
    {"arrow.triangle.2.circlepath", "actions/16/media-playlist-repeat"},
    {"arrow.turn.down.right", "actions/16/go-jump"},
    {"arrow.up", "actions/16/arrow-up"},
    {"arrow.up.arrow.down", "own/arrows-up-down"},
    {"arrow.up.forward.square", "actions/16/gnumeric-link-external"},
    {"arrow.up.right.square", "actions/16/window-new"},
    {"bell.badge", "actions/16/notifications"},
    {"bolt", "own/bolt"},
    {"bolt.fill", "own/bolt"},
    {"bolt.horizontal", "actions/16/network-connect"},
    {"bolt.horizontal.circle", "actions/16/gtk-connect"},
    {"bolt.slash", "actions/16/network-disconnect"},
    {"book", "actions/16/help-contents"},
    {"cable.connector", "devices/16/network-wired"},
    {"calendar.badge.clock", "actions/16/view-calendar-time-spent"},
    {"candybarphone", "devices/16/phone"},
    {"chart.bar", "actions/16/office-chart-bar"},
    {"chart.bar.doc.horizontal", "actions/16/office-report"},
    {"chart.bar.xaxis", "actions/16/view-statistics"},
    {"checklist", "actions/16/view-pim-tasks"},
    {"checkmark", "actions/16/checkmark"},
    {"checkmark.circle", "actions/16/dialog-ok-apply"},
    {"checkmark.circle.fill", "emblems/16/emblem-success"},
    {"checkmark.seal", "actions/16/approved"},
    {"checkmark.shield", "status/16/security-high"},
    {"chevron.down", "actions/16/go-down"},
    {"chevron.left", "actions/16/go-previous"},
    {"chevron.left.forwardslash.chevron.right", "actions/16/format-text-code"},
    {"chevron.right", "actions/16/go-next"},
    {"chevron.up", "actions/16/go-up"},
    {"circle", "actions/16/draw-circle"},
    {"circle.grid.2x2", "actions/symbolic/view-app-grid-symbolic"},
    {"clock", "actions/16/clock"},
    {"cursorarrow.click.2", "actions/16/input-mouse-click-right"},
    {"cursorarrow.rays", "actions/16/followmouse"},
    {"curlybraces", "actions/16/code-context"},
    {"curlybraces.square", "actions/16/code-context"},
    {"cylinder", "places/16/server-database"},
    {"cylinder.split.1x2", "places/16/network-server-database"},
    {"desktopcomputer", "devices/16/computer"},
    {"doc", "actions/16/document-new"},
    {"doc.fill", "actions/16/document-single"},
    {"doc.on.doc", "actions/16/edit-copy"},
    {"doc.richtext", "mimetypes/16/x-office-document"},
    {"doc.text", "mimetypes/16/text-plain"},
    {"doc.text.magnifyingglass", "actions/16/document-preview"},
    {"doc.zipper", "actions/16/archive-extract"},
    {"dot.radiowaves.left.and.right", "devices/symbolic/network-wireless-symbolic"},
    {"ellipsis", "actions/16/overflow-menu"},
    {"envelope", "actions/16/mail-message"},
    {"eraser", "actions/16/draw-eraser"},
    {"exclamationmark.triangle", "status/16/data-warning"},
    {"exclamationmark.triangle.fill", "status/16/data-warning"},
    {"externaldrive", "devices/16/drive-harddisk"},
    {"eye", "actions/16/view-visible"},
    {"eye.slash", "actions/16/view-hidden"},
    {"film", "actions/16/kdenlive-show-video"},
    {"flask", "actions/16/formula"},
    {"folder", "places/16/folder"},
    {"folder.badge.plus", "actions/16/folder-new"},
    {"gauge.with.dots.needle.67percent", "actions/16/speedometer"},
    {"gearshape", "own/gear"},
    {"gift", "actions/16/games-achievements"},
    {"globe", "actions/16/globe"},
    {"graduationcap", "actions/16/help-whatsthis"},
    {"hand.tap", "devices/16/input-touchscreen"},
    {"heart", "actions/16/love"},
    {"hourglass", "actions/16/chronometer-start"},
    {"info.circle", "actions/16/help-about"},
    {"iphone", "devices/16/smartphone"},
    {"iphone.slash", "devices/16/network-wireless-disconnected"},
    {"key", "actions/16/password-copy"},
    {"key.horizontal", "actions/16/password-copy"},
    {"keyboard", "devices/16/input-keyboard"},
    {"lightbulb", "actions/16/games-hint"},
    {"line.3.horizontal", "actions/16/application-menu"},
    {"line.3.horizontal.decrease", "actions/16/view-filter"},
    {"line.3.horizontal.decrease.circle", "actions/16/view-filter"},
    {"line.3.horizontal.decrease.circle.fill", "actions/16/view-filter"},
    {"link", "actions/16/link"},
    {"list.bullet", "actions/16/format-list-unordered"},
    {"list.bullet.rectangle", "actions/16/view-list-details"},
    {"list.number", "actions/16/format-list-ordered"},
    {"lock.fill", "actions/16/lock"},
    {"lock.open", "actions/16/unlock"},
    {"lock.shield", "status/16/security-medium"},
    {"lock.shield.fill", "actions/16/document-encrypted"},
    {"lock.trianglebadge.exclamationmark", "status/16/security-low"},
    {"magnifyingglass", "actions/16/search"},
    {"map", "own/map"},
    {"minus.circle", "emblems/16/emblem-remove"},
    {"network", "places/16/network-workgroup"},
    {"number", "actions/16/enumerate"},
    {"number.square", "actions/16/format-number-percent"},
    {"paintpalette", "actions/symbolic/palette-symbolic"},
    {"paperplane", "actions/16/mail-send"},
    {"paperplane.fill", "actions/16/document-send"},
    {"pause", "actions/16/media-playback-pause"},
    {"pause.circle", "actions/16/chronometer-pause"},
    {"pause.fill", "actions/16/media-playback-pause"},
    {"pencil", "actions/16/document-edit"},
    {"person", "actions/16/user"},
    {"person.2", "actions/16/system-users"},
    {"person.crop.circle", "actions/16/user-identity"},
    {"person.crop.circle.badge.checkmark", "actions/16/meeting-attending"},
    {"phone", "actions/16/call-start"},
    {"photo", "actions/16/photo"},
    {"photo.on.rectangle", "actions/16/insert-image"},
    {"photo.stack", "actions/16/view-preview"},
    {"play", "actions/16/media-playback-start"},
    {"play.fill", "actions/16/media-playback-start"},
    {"plus", "actions/16/list-add"},
    {"plus.circle", "emblems/16/emblem-added"},
    {"plus.square.on.square", "actions/16/edit-duplicate"},
    {"point.3.connected.trianglepath.dotted", "actions/16/format-connect-node"},
    {"point.3.filled.connected.trianglepath.dotted", "actions/16/node-join"},
    {"point.topleft.down.curvedto.point.bottomright.up", "actions/16/draw-bezier-curves"},
    {"puzzlepiece.extension", "actions/symbolic/extension-symbolic"},
    {"questionmark", "emblems/16/emblem-question"},
    {"questionmark.circle", "emblems/16/emblem-question"},
    {"record.circle", "actions/16/media-record"},
    {"rectangle.stack", "actions/16/document-multiple"},
    {"shippingbox", "actions/16/package"},
    {"sidebar.right", "actions/16/sidebar-expand-right"},
    {"slider.horizontal.3", "actions/16/view-media-equalizer"},
    {"sparkles", "own/sparkles"},
    {"speedometer", "actions/16/chronometer"},
    {"square.3.layers.3d", "actions/16/dialog-layers"},
    {"square.and.arrow.down", "actions/16/document-save"},
    {"square.and.arrow.up", "actions/16/document-export"},
    {"square.stack.3d.up", "actions/16/layer-top"},
    {"star", "actions/16/draw-star"},
    {"stop.circle", "actions/16/process-stop"},
    {"stop.fill", "actions/16/media-playback-stop"},
    {"tablecells", "actions/16/table"},
    {"terminal", "actions/16/dialog-scripts"},
    {"text.alignleft", "actions/16/format-justify-left"},
    {"text.badge.plus", "actions/16/list-add"},
    {"text.badge.star", "actions/16/draw-star"},
    {"text.bubble", "actions/16/view-conversation-balloon"},
    {"text.line.first.and.arrowtriangle.forward", "actions/16/format-indent-more"},
    {"text.magnifyingglass", "actions/16/edit-find-replace"},
    {"textformat", "actions/16/draw-text"},
    {"textformat.abc", "actions/16/tools-check-spelling"},
    {"theatermasks", "actions/16/edit-image-face-show"},
    {"timer", "actions/16/player-time"},
    {"tray", "actions/symbolic/mail-inbox-symbolic"},
    {"tray.and.arrow.down", "actions/16/mail-receive"},
    {"trash", "actions/16/edit-delete"},
    {"wand.and.stars", "actions/16/tools-wizard"},
    {"water.waves", "actions/16/view-media-visualization"},
    {"waveform", "actions/16/player-volume"},
    {"waveform.path.ecg", "actions/16/office-chart-line"},
    {"wrench.and.screwdriver", "actions/16/tools"},
    {"xmark", "actions/16/edit-delete-remove"},
    {"xmark.circle.fill", "actions/16/window-close"},
    {"xmark.octagon.fill", "emblems/16/emblem-error"},
};

// Built from kTable on first use and not changed afterwards. Each call returns the same hash,
// which is why callers may compare an iterator from one call with constEnd() from another. If a
// symbol were listed twice, the later entry would win, because insert() replaces the value.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto& e : kTable)
            m.insert(QString::fromLatin1(e.symbol), QString::fromLatin1(e.source));
        return m;
    }();
    return map;
}

// The prefix decides the resource folder, and also whether an entry is listed by sources() or by
// ownIcons().
bool isOwn(const QString& source)
{
    return source.startsWith(QLatin1String("own/"));
}

// Keeps just the part after the last slash: "actions/16/edit-copy" becomes
// ":/ui/icons/edit-copy.svg" and "own/bolt" becomes ":/ui/symbols/bolt.svg". Context and size are
// lost, so two Breeze sources with the same file name would end up at the same path.
QString fileOf(const QString& source)
{
    return (isOwn(source) ? QStringLiteral(":/ui/symbols/") : QStringLiteral(":/ui/icons/"))
        + source.section(QLatin1Char('/'), -1) + QStringLiteral(".svg");
}

// Draws the symbol anew for every size and state, so icons stay sharp on any
// screen and follow the tint, which is asked at every draw.
class TintedEngine : public QIconEngine {
public:
    TintedEngine(QString symbol, Tint tint) : symbol_(std::move(symbol)), tint_(std::move(tint)) { }

    // Fits the largest centred square into the rectangle, as the symbols are drawn square. For a
    // 40×20 rectangle at ratio 1.5 the side is 20, the image is 30 pixels wide and the target
    // starts 10 units in from the left. The on/off state is ignored; just the mode reaches the
    // tint.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        // The side is raised to at least 1 because image() answers 0 pixels with a null image.
        QImage img = image(symbol_, qMax(1, int(side * dpr)), tint_(mode));
        // The image shares its data with the cached copy; setting the ratio detaches it, so the
        // cache entry keeps its own.
        img.setDevicePixelRatio(dpr);
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(target, img);
    }

    // Takes the size as pixels, with no device ratio applied, and returns a square of the shorter
    // side: 24×16 gives 16×16.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return QPixmap::fromImage(image(symbol_, qMax(1, qMin(size.width(), size.height())), tint_(mode)));
    }

    // The new engine belongs to the caller. It copies the tint function, so whatever that function
    // refers to must outlive the copies too.
    QIconEngine* clone() const override { return new TintedEngine(symbol_, tint_); }

private:
    QString symbol_;
    // Must hold a callable, since it is called without a check at each draw; icon() turns an empty
    // one away before an engine is made.
    Tint tint_;
};

} // namespace

// Needs both a table entry and the embedded file, so a name whose SVG was left out of the
// resources counts as unresolved.
bool resolves(const QString& symbol)
{
    const auto it = table().constFind(symbol);
    return it != table().constEnd() && QFile::exists(fileOf(*it));
}

// Works from the table alone and doesn't check that the file exists; image() relies on the empty
// string to recognise an unknown name.
QString resourcePath(const QString& symbol)
{
    const auto it = table().constFind(symbol);
    return it == table().constEnd() ? QString() : fileOf(*it);
}

QStringList names()
{
    QStringList list;
    for (const auto& e : kTable)
        list.append(QString::fromLatin1(e.symbol));
    return list;
}

// Follows table order and keeps the first of any repeats: "play" and "play.fill" share one source,
// which is listed once.
QStringList sources()
{
    QStringList list;
    for (const auto& e : kTable) {
        const QString s = QString::fromLatin1(e.source);
        if (!isOwn(s) && !list.contains(s))
            list.append(s);
    }
    return list;
}

QStringList ownIcons()
{
    QStringList list;
    for (const auto& e : kTable) {
        const QString s = QString::fromLatin1(e.source);
        // Cutting 4 characters removes "own/", so "own/bolt" is listed as "bolt", and once
        // although two symbols use it.
        if (isOwn(s) && !list.contains(s.mid(4)))
            list.append(s.mid(4));
    }
    return list;
}

namespace {

// Lists redraw the same few icons over and over; drawing an SVG each time
// would cost more than the rest of the row.
constexpr int kCacheLimit = 512;

// Everything that changes the finished picture has to be part of the key. The tint includes its
// alpha, so the faded form of a colour gets an entry of its own.
struct CacheKey {
    QString symbol;
    int pixels;
    QRgb tint;
    bool operator==(const CacheKey&) const = default;
};

// Must mix in the same fields that operator== compares, or equal keys could hash differently and
// miss their entry. QHash finds it by argument-dependent lookup, so it stays in the namespace of
// CacheKey.
size_t qHash(const CacheKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.symbol, k.pixels, k.tint);
}

// Guards each use of imageCache(). That function doesn't lock by itself, so take the mutex before
// calling it and hold it while an iterator is in use.
QMutex cacheMutex;
QHash<CacheKey, QImage>& imageCache()
{
    static QHash<CacheKey, QImage> cache;
    return cache;
}

// Declared ahead because image() calls it before its definition further down.
QImage draw(const QString& path, int pixels, const QColor& tint);

} // namespace

// Looks in the cache first and draws on a miss. The lock is released while drawing, so a slow SVG
// doesn't hold up other threads; two threads may then draw the same key, and the second insert
// just replaces an equal picture.
QImage image(const QString& symbol, int pixels, const QColor& tint)
{
    const QString path = resourcePath(symbol);
    // The upper bound keeps one request from allocating a huge bitmap: at 4 bytes a pixel, 4096
    // squared already takes 64 MiB.
    if (path.isEmpty() || pixels <= 0 || pixels > 4096)
        return {};
    const CacheKey key{symbol, pixels, tint.rgba()};
    {
        QMutexLocker lock(&cacheMutex);
        if (auto it = imageCache().constFind(key); it != imageCache().constEnd())
            return *it;
    }
    QImage img = draw(path, pixels, tint);
    QMutexLocker lock(&cacheMutex);
    // A full cache is emptied as a whole rather than by age. Images already handed out stay valid,
    // because QImage shares its data by reference count.
    if (imageCache().size() >= kCacheLimit)
        imageCache().clear();
    // A null image from an SVG that failed to load is stored too, so later requests for that key
    // don't parse the file again.
    imageCache().insert(key, img);
    return img;
}

namespace {

// Renders the SVG for its shape, then replaces the colour of each visible pixel with the tint and
// keeps the drawn coverage as alpha. Gives a null image when the SVG can't be loaded.
QImage draw(const QString& path, int pixels, const QColor& tint)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the SVG paints just its own shapes.
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image is converted and its pixels are written.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
    }
    // Lightness has to be measured on plain colour values. In premultiplied form a
    // half-transparent white edge pixel would read as mid grey and not count as white.
    img.convertTo(QImage::Format_ARGB32);
    // The icons are drawn in one dark or signal colour with white details;
    // the details become holes, as in the system's filled symbols, so they
    // show whatever lies beneath in any tint.
    const QRgb tinted = tint.rgb();
    // The tint's alpha is kept apart from its colour because it scales the coverage of each pixel
    // below.
    const double tintAlpha = tint.alphaF();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            const double lightness = 0.299 * qRed(px) + 0.587 * qGreen(px) + 0.114 * qBlue(px);
            // Lightness up to 200 stays solid, 245 and above becomes a full hole, and between them
            // the change is gradual so edges stay smooth. White gives (255 - 200) / 45, about
            // 1.22, which is bound to 1; 222.5 gives 0.5.
            const double hole = qBound(0.0, (lightness - 200.0) / 45.0, 1.0);
            // Adding 0.5 rounds to the nearest value. An opaque dark pixel under a tint of alpha
            // 0.4 gives 255 × 0.4 + 0.5 = 102.5, stored as 102; a half hole under an opaque tint
            // gives 128.
            const int alpha = qBound(0, int(a * (1.0 - hole) * tintAlpha + 0.5), 255);
            line[x] = qRgba(qRed(tinted), qGreen(tinted), qBlue(tinted), alpha);
        }
    }
    // Back to the premultiplied form, which QPainter draws fastest.
    img.convertTo(QImage::Format_ARGB32_Premultiplied);
    return img;
}

} // namespace

// Converts the logical size to device pixels, rounded: 13 at ratio 1.5 is 19.5 and becomes 20. The
// ratio is then set on the pixmap so that it is laid out at about the logical size. A ratio of
// zero or less counts as 1.
QPixmap pixmap(const QString& symbol, int logicalSize, const QColor& tint, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage img = image(symbol, qMax(1, int(logicalSize * dpr + 0.5)), tint);
    if (img.isNull())
        return {};
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// Captures the colour by value, so this icon keeps it through a theme change; pass a Tint to
// follow the theme. Disabled mode alone gets the faded form.
QIcon icon(const QString& symbol, const QColor& tint)
{
    return icon(symbol, [tint](QIcon::Mode mode) { return mode == QIcon::Disabled ? disabled(tint) : tint; });
}

// Gives a null icon for an unresolved symbol or an empty function. QIcon takes ownership of the
// engine.
QIcon icon(const QString& symbol, Tint tint)
{
    if (!resolves(symbol) || !tint)
        return {};
    return QIcon(new TintedEngine(symbol, std::move(tint)));
}

// Scales the alpha the tint already has, so a tint at 0.5 goes to 0.2 and not to 0.4.
QColor disabled(QColor tint)
{
    tint.setAlphaF(tint.alphaF() * 0.4);
    return tint;
}

} // namespace mirelto::Symbols
