#include "ui/BidiText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Writes the isolates as "<" and ">" so that the cases read at a glance.
QString marked(const QString& text)
{
    QString out = text;
    out.replace(QChar(BidiText::leftToRightIsolate), u'<');
    out.replace(QChar(BidiText::popIsolate), u'>');
    return out;
}

} // namespace

TEST(BidiText, IsolatesEachLeftToRightRunWithTheMarksThatBelongToIt)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Texts without a right-to-left letter are one run.
        {"/v1/checkout", "</v1/checkout>"},
        {"2.40 s", "<2.40 s>"},
        {"2.0 MB", "<2.0 MB>"},
        {"cart:", "<cart:>"},
        {"{\"cart\": 3}", "<{\"cart\": 3}>"},
        {"https://api.shop.example.com/v1/checkout?id=7", "<https://api.shop.example.com/v1/checkout?id=7>"},
        {"$:", "<$:>"},
        // Nothing to keep in order.
        {"", ""},
        {"  ", "  "},
        {"مرحبا", "مرحبا"},
        {"٣ طلبات", "٣ طلبات"},
        // Runs inside right-to-left text take the marks they touch.
        {"المسار /v1/checkout هنا", "المسار </v1/checkout> هنا"},
        {"المدة 2.40 s", "المدة <2.40 s>"},
        {"الحجم (2.0 MB) فقط", "الحجم <(2.0 MB)> فقط"},
        {"الحجم (2.0 MB فقط", "الحجم (<2.0 MB> فقط"},
        {"المفتاح \"cart\" مفقود", "المفتاح <\"cart\"> مفقود"},
        {"يستمع على :9797", "يستمع على <:9797>"},
        {"افتح Settings.", "افتح <Settings>."},
        {"نقل 5 من 12", "نقل <5> من <12>"},
        {"استخدم Use TLS هنا", "استخدم <Use TLS> هنا"},
        {"f(x) هو", "<f(x)> هو"},
        // Each line on its own.
        {"/a\nالمسار /b", "</a>\nالمسار </b>"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(marked(BidiText::isolated(text)), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(BidiText::plain(BidiText::isolated(text)), text) << c.text;
    }
}

TEST(BidiText, ChangesNothingInALeftToRightLayout)
{
    const QString path = QStringLiteral("/v1/checkout");
    EXPECT_EQ(BidiText::shown(path, Qt::LeftToRight), path);
    EXPECT_EQ(marked(BidiText::shown(path, Qt::RightToLeft)), QStringLiteral("</v1/checkout>"));
}

TEST(BidiText, KeepsCharactersBeyondTheBasicPlaneWhole)
{
    // A mathematical letter (left to right) and an emoji (neutral) outside
    // the basic plane, beside Arabic.
    const QString text = QString::fromUtf8("قيمة \U0001D400x \U0001F600");
    const QString shown = BidiText::isolated(text);
    EXPECT_EQ(marked(shown), QString::fromUtf8("قيمة <\U0001D400x> \U0001F600"));
    EXPECT_TRUE(shown.isValidUtf16());
}
