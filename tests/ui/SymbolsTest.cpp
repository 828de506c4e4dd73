/*
 * Checks the symbol table from three sides: the names the code asks for, the files embedded as Qt
 * resources, and the pixels that get drawn. The first test scans the sources under
 * MIRELTO_SOURCE_DIR, so that tree must be present when the test runs. The drawing tests render
 * icons with Symbols::image() and judge them by the alpha of their pixels, which holds whatever
 * the tint.
 */
#include "ui/Symbols.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

using namespace mirelto;

namespace {

// Collects the string literals passed as first argument to a symbol function, either bare, with a
// u prefix or inside QStringLiteral. A name that reaches the call through a variable is not seen.
QStringList namesIn(const QString& text)
{
    // Static, so the pattern is compiled once and not for each file. The closing quote is written
    // \" because a parenthesis directly followed by a quote would end the raw string; to the
    // expression it is a plain quote. The other groups do not capture, so the name is captured(1).
    // A new symbol function has to be added to the list here.
    static const QRegularExpression call(
        QStringLiteral(R"(Symbols::(?:icon|pixmap|image|name|resourcePath|resolves)\(\s*(?:QStringLiteral\(|u)?"([^"]*)\")"));
    QStringList names;
    for (auto m = call.globalMatch(text); m.hasNext();)
        names.append(m.next().captured(1));
    return names;
}

// Every symbol name written at a call site of the symbol functions in src/.
QMap<QString, QString> symbolsUsedInCode()
{
    // Maps a name to a file that uses it. insert() replaces the value, so a name used in several
    // files keeps the last one visited, which is enough for the failure message.
    QMap<QString, QString> used;
    QDirIterator it(QStringLiteral(MIRELTO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& name : namesIn(QString::fromUtf8(f.readAll())))
            used.insert(name, QDir(QStringLiteral(MIRELTO_SOURCE_DIR)).relativeFilePath(path));
    }
    return used;
}

// Counts pixels more than half opaque, so the faint edge of an antialiased shape does not count as
// drawing. Each comparison adds 0 or 1.
int opaquePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}

} // namespace

TEST(Symbols, EveryNameUsedInTheCodeResolves)
{
    // The scan sees every way the code names a symbol.
    EXPECT_EQ(namesIn(R"(Symbols::icon(QStringLiteral("doc.on.doc"), tint); Symbols::pixmap( u"trash", 16, c);
                         {"storage", Symbols::name("externaldrive")}, Symbols::image("xmark", 12, c))"),
              QStringList({"doc.on.doc", "trash", "externaldrive", "xmark"}));
    const auto used = symbolsUsedInCode();
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        EXPECT_TRUE(Symbols::resolves(it.key())) << "\"" << it.key().toStdString() << "\" in " << it.value().toStdString();
}

TEST(Symbols, EveryTableEntryIsAnEmbeddedIconThatDraws)
{
    const QStringList names = Symbols::names();
    // A set drops duplicates, so the sizes differ as soon as one name appears twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a symbol is listed twice";
    for (const QString& name : names) {
        ASSERT_TRUE(Symbols::resolves(name)) << name.toStdString() << " has no embedded icon";
        const QImage img = Symbols::image(name, 32, Qt::black);
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        EXPECT_GT(opaquePixels(img), 8) << name.toStdString() << " draws (almost) nothing";
    }
    // The copied files and the table agree, with no file name used twice.
    QSet<QString> files;
    // Only the last part of each source path is kept. Sources "a/x" and "b/x" would both become
    // "x.svg", leaving one file for two sources, which the size check below reports.
    for (const QString& source : Symbols::sources())
        files.insert(QFileInfo(source).fileName() + QStringLiteral(".svg"));
    EXPECT_EQ(files.size(), Symbols::sources().size());
    const QStringList embedded = QDir(QStringLiteral(":/ui/icons")).entryList(QDir::Files);
    // Comparing sets finds both a file that is missing and one left over after its entry was
    // removed, in whatever order the directory is listed.
    EXPECT_EQ(QSet<QString>(embedded.begin(), embedded.end()), files) << "run scripts/update-icons.sh";
    QSet<QString> own;
    for (const QString& name : Symbols::ownIcons())
        own.insert(name + QStringLiteral(".svg"));
    const QStringList drawn = QDir(QStringLiteral(":/ui/symbols")).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()), own) << "every drawn icon is in the table, and only those";
}

TEST(Symbols, IconsAreTintedAndTheirWhiteDetailsAreHoles)
{
    // Every drawn pixel has the tint's colour, whatever the icon's own.
    for (const char* name : {"checkmark", "exclamationmark.triangle.fill", "record.circle", "plus.circle"}) {
        const QImage img = Symbols::image(QString::fromLatin1(name), 48, QColor(0xEF, 0x44, 0x44));
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb px = img.pixel(x, y);
                // Partly transparent edge pixels are left out, since rounding in premultiplied
                // colour can shift their channels slightly.
                if (qAlpha(px) == 255) {
                    ++drawn;
                    EXPECT_EQ(qRgb(qRed(px), qGreen(px), qBlue(px)), qRgb(0xEF, 0x44, 0x44)) << name;
                }
            }
        }
        // Without this an icon that drew nothing would pass, as the colour check above would never
        // run.
        EXPECT_GT(drawn, 20) << name;
    }

    // The check inside a filled circle is cut out; a plain disc has no hole.
    auto innerHoles = [](const char* name) {
        // Looks only at the middle third each way, pixels 16 to 31 of 48, or 256 pixels. That
        // keeps the empty corners around a round icon from counting as holes.
        const QImage img = Symbols::image(QString::fromLatin1(name), 48, QColor(0xE6, 0xE8, 0xEB));
        int holes = 0;
        for (int y = 16; y < 32; ++y)
            for (int x = 16; x < 32; ++x)
                holes += qAlpha(img.pixel(x, y)) == 0;
        return holes;
    };
    EXPECT_GT(innerHoles("checkmark.circle.fill"), 10);
    EXPECT_GT(innerHoles("xmark.circle.fill"), 10);
    EXPECT_EQ(innerHoles("circle"), 0);
    EXPECT_EQ(innerHoles("stop.fill"), 0);

    // A translucent tint makes a translucent icon.
    const QImage faint = Symbols::image(QStringLiteral("checkmark"), 48, QColor(0, 0, 0, 100));
    // Edge pixels are fainter than the tint, so the strongest pixel is the one to compare. The
    // tolerance of 2 leaves room for rounding.
    int maxAlpha = 0;
    for (int y = 0; y < faint.height(); ++y)
        for (int x = 0; x < faint.width(); ++x)
            maxAlpha = qMax(maxAlpha, qAlpha(faint.pixel(x, y)));
    EXPECT_NEAR(maxAlpha, 100, 2);
}

TEST(Symbols, UnknownNamesGiveNothingAndIconsDrawAtAnySize)
{
    EXPECT_FALSE(Symbols::resolves(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Symbols::image(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    EXPECT_TRUE(Symbols::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    // A known name with no size gives a null image, the same answer as an unknown name.
    EXPECT_TRUE(Symbols::image(QStringLiteral("trash"), 0, Qt::black).isNull());

    const QIcon icon = Symbols::icon(QStringLiteral("doc.on.doc"), Qt::blue);
    ASSERT_FALSE(icon.isNull());
    const QPixmap pm = icon.pixmap(QSize(24, 24));
    EXPECT_EQ(pm.size(), QSize(24, 24));
    EXPECT_GT(opaquePixels(pm.toImage()), 8);

    // The size is in logical pixels: 16 at a ratio of 2.0 makes 32 by 32 device pixels, and
    // QPixmap::size() reports the latter.
    const QPixmap hi = Symbols::pixmap(QStringLiteral("paintpalette"), 16, Qt::white, 2.0);
    EXPECT_EQ(hi.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(hi.devicePixelRatio(), 2.0);
}
