#include "share/ShareCard.h"

#include "share/ShareMask.h"
#include "share/ShareRenderer.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

ShareLook look()
{
    ShareLook l;
    l.accent = QColor(0x29, 0xB8, 0xCC);
    l.iconAccent = QColor(95, 240, 255);
    l.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    l.lang = QStringLiteral("en");
    return l;
}

NetEntry request(const QString& url, std::optional<qint64> status = 200)
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.method = QStringLiteral("GET");
    e.url = url;
    e.status = status;
    e.done = true;
    e.durationMs = 84;
    e.size = 2100;
    e.started = QDateTime(QDate(2026, 12, 19), QTime(14, 5, 9), Qt::UTC);
    e.requestHeaders = {{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    e.responseHeaders = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    e.responseBody = QStringLiteral(R"({"id":42,"name":"Ada","tags":["a","b"],"active":true})");
    return e;
}

// A request whose secrets are `secret` everywhere the masking looks.
NetEntry withSecrets(const QString& secret)
{
    NetEntry e = request(QStringLiteral("https://api.test/users/42?page=2&token=") + secret);
    e.requestHeaders.emplace(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + secret);
    e.requestHeaders.emplace(QStringLiteral("Cookie"), QStringLiteral("sid=") + secret + QStringLiteral("; theme=dark"));
    e.responseHeaders.emplace(QStringLiteral("Set-Cookie"), QStringLiteral("sid=") + secret + QStringLiteral("; Path=/; HttpOnly"));
    e.method = QStringLiteral("POST");
    e.requestBody = QStringLiteral(R"({"user":"ada","password":")") + secret + QStringLiteral(R"("})");
    return e;
}

QByteArray pngOf(const NetEntry& e, const ShareOptions& options)
{
    const QImage image = ShareCard::render(ShareModel::make(e, options, QStringLiteral("Shop · iPhone 15")), look());
    return ShareRenderer::png(image);
}

// Runs an outside program and gives its output; fails the test on a bad exit.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return out.trimmed();
}

// Reads a PNG with Pillow: its size, the colour of a pixel near the bottom
// left corner and how many pixels are close to a colour.
QStringList readBack(const QString& path, const QColor& near)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "w, h = im.size\n"
        "r, g, b = (int(v) for v in sys.argv[2:5])\n"
        "hits = sum(1 for p in im.getdata() if abs(p[0]-r) < 8 and abs(p[1]-g) < 8 and abs(p[2]-b) < 8)\n"
        "c = im.getpixel((10, h - 10))\n"
        "print(w, h, c[0], c[1], c[2], hits)\n");
    return run(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), script, path, QString::number(near.red()), QString::number(near.green()),
                QString::number(near.blue())})
        .split(u' ');
}

TEST(ShareCard, TheCardIsAValidPngOfTwiceItsPointSizeOnTheDarkBackdrop)
{
    QTemporaryDir dir;
    NetEntry e = withSecrets(QStringLiteral("s3cr3t-value"));
    e.method = QStringLiteral("GET");
    const ShareModel model = ShareModel::make(e, {}, QStringLiteral("Shop"));
    const QSizeF points = ShareCard::measure(model, look());
    EXPECT_EQ(points.width(), 960);
    const QString path = dir.filePath(model.fileName());
    EXPECT_EQ(model.fileName(), u"mirelto-get-42-200.png");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ShareRenderer::png(ShareCard::render(model, look())));
    }
    EXPECT_TRUE(run(QStringLiteral("/usr/bin/pngcheck"), {path}).startsWith(u"OK"));
    const QStringList masked = readBack(path, ShareStyle::secret());
    ASSERT_EQ(masked.size(), 6);
    EXPECT_EQ(masked[0], u"1920");
    EXPECT_EQ(masked[1].toInt(), qRound(points.height() * 2));
    // The bottom of the backdrop's gradient, #06080D.
    EXPECT_NEAR(masked[2].toInt(), 6, 3);
    EXPECT_NEAR(masked[3].toInt(), 8, 3);
    EXPECT_NEAR(masked[4].toInt(), 13, 3);
    EXPECT_GT(masked[5].toInt(), 50) << "masked values are drawn in the secret colour";

    QFile::remove(path);
    {
        ShareOptions open;
        open.mask = false;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOf(e, open));
    }
    EXPECT_EQ(readBack(path, ShareStyle::secret()).value(5), u"0") << "nothing is masked with masking off";
}

TEST(ShareCard, MaskedCardsOfRequestsDifferingOnlyInTheirSecretsAreIdentical)
{
    const NetEntry a = withSecrets(QStringLiteral("eyJhbGciOi.first-secret-AAAA"));
    const NetEntry b = withSecrets(QStringLiteral("eyJhbGciOi.other-secret-BBBB"));
    const QByteArray maskedA = pngOf(a, {});
    ASSERT_FALSE(maskedA.isEmpty());
    EXPECT_EQ(maskedA, pngOf(b, {}));
    EXPECT_EQ(ShareModel::make(a, {}, {}).fileName(), ShareModel::make(b, {}, {}).fileName());
    ShareOptions everything;
    everything.full = true;
    EXPECT_EQ(pngOf(a, everything), pngOf(b, everything));

    ShareOptions open;
    open.mask = false;
    EXPECT_NE(pngOf(a, open), pngOf(b, open));
    EXPECT_NE(pngOf(a, open), maskedA);
}

TEST(ShareCard, HugeUrlsErrorsAndHeaderListsKeepTheCardBounded)
{
    const ShareLook l = look();
    ShareOptions everything;
    everything.full = true;
    auto height = [&](const NetEntry& e) { return ShareCard::measure(ShareModel::make(e, everything, {}), l).height(); };

    // A URL stops at six lines, however long.
    const double longUrl = height(request(QStringLiteral("https://h.test/") + QString(20'000, u'a')));
    EXPECT_EQ(height(request(QStringLiteral("https://h.test/") + QString(1'000'000, u'a'))), longUrl);
    EXPECT_LT(height(request(QStringLiteral("https://h.test/a"))), longUrl);

    // Thousands of headers draw as many rows as a few more than the bound.
    auto headers = [&](int n) {
        NetEntry e = request(QStringLiteral("https://h.test/a"));
        for (int i = 0; i < n; ++i)
            e.responseHeaders.emplace(QStringLiteral("X-H%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("v"));
        return e;
    };
    const double bound = height(headers(int(ShareCard::maxHeaderRows) + 5));
    EXPECT_EQ(height(headers(5000)), bound);
    EXPECT_LT(height(headers(10)), bound);
    EXPECT_LT(bound * ShareCard::scale, 12'000) << "a card of sensible size";

    NetEntry failed = request(QStringLiteral("https://h.test/a"), std::nullopt);
    failed.error = QString(5'000'000, u'e');
    const double e1 = height(failed);
    failed.error = QString(50'000, u'e');
    EXPECT_EQ(height(failed), e1);
}

TEST(ShareCard, UrlRunsColourEachPartAndSpellTheUrl)
{
    struct Case {
        const char* url;
        std::vector<std::pair<const char*, QColor>> runs;
    };
    const QColor text = ShareStyle::text(), faint = ShareStyle::faint(), key = ShareStyle::key(),
                 str = ShareStyle::string(), secret = ShareStyle::secret();
    QColor path = text;
    path.setAlphaF(0.92f);
    const std::string mask = ShareMask::maskText().toStdString();
    const Case cases[] = {
        {"no scheme at all", {{"no scheme at all", text}}},
        {"https://h.test", {{"https://", faint}, {"h.test", text}}},
        {"https://h.test/a?", {{"https://", faint}, {"h.test", text}, {"/a", path}}},
        {"https://h.test/a#", {{"https://", faint}, {"h.test", text}, {"/a", path}, {"#", faint}}},
        {"http://h/p?a=1&&flag&t=x=y#top",
         {{"http://", faint}, {"h", text}, {"/p", path}, {"?", faint}, {"a", key}, {"=", faint}, {"1", str},
          {"&", faint}, {"&", faint}, {"flag", key}, {"&", faint}, {"t", key}, {"=", faint}, {"x=y", str},
          {"#top", faint}}},
    };
    for (const Case& c : cases) {
        const std::vector<ShareRun> runs = ShareCard::urlRuns(QString::fromUtf8(c.url));
        ASSERT_EQ(runs.size(), c.runs.size()) << c.url;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, QString::fromUtf8(c.runs[i].first)) << c.url << " run " << i;
            EXPECT_EQ(runs[i].color, c.runs[i].second) << c.url << " run " << i;
        }
    }
    const std::vector<ShareRun> hostWeight = ShareCard::urlRuns(QStringLiteral("https://h.test/x"));
    EXPECT_EQ(hostWeight[1].weight, QFont::DemiBold);
    const std::vector<ShareRun> masked =
        ShareCard::urlRuns(QStringLiteral("https://h/p?token=") + ShareMask::maskText());
    EXPECT_EQ(masked.back().color, secret);
    EXPECT_EQ(masked.back().text.toStdString(), mask);
}

TEST(ShareCard, TheDateHasAShortMonthAndSecondsInTheLocalesOrder)
{
    const QDateTime at(QDate(2026, 12, 19), QTime(14, 5, 9), Qt::LocalTime);
    const QString en = ShareCard::dateText(at, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(en.startsWith(u"Dec 19, 2026")) << en.toStdString();
    EXPECT_TRUE(en.contains(u"2:05:09")) << en.toStdString();
    const QString ru = ShareCard::dateText(at, QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_TRUE(ru.startsWith(u"19 дек")) << ru.toStdString();
    EXPECT_TRUE(ru.contains(u"14:05:09")) << ru.toStdString();
}

} // namespace
