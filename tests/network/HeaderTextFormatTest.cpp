#include "platform/HeaderText.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(HeaderTextFormat, OneLinePerHeaderInNameOrder)
{
    const struct {
        std::map<QString, QString> headers;
        const char* text;
    } cases[] = {
        { {}, "" },
        { { { "Accept", "*/*" } }, "Accept: */*" },
        { { { "b", "2" }, { "B", "1" }, { "a", "" } }, "B: 1\na: \nb: 2" },
        { { { "X", "a: b" }, { "Y", "line\nbreak" } }, "X: a: b\nY: line\nbreak" },
        // Code-point order: U+FF21 before U+1F600, unlike UTF-16 order.
        { { { QString::fromUtf8("\xf0\x9f\x98\x80"), "2" }, { QString::fromUtf8("\xef\xbc\xa1"), "1" } },
          "\xef\xbc\xa1: 1\n\xf0\x9f\x98\x80: 2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderText::format(c.headers), QString::fromUtf8(c.text));
    // Lines read back into the same map where names and values allow it.
    const std::map<QString, QString> plain { { "Content-Type", "application/json" }, { "X-Id", "7" } };
    EXPECT_EQ(HeaderText::parse(HeaderText::format(plain)), plain);
}

TEST(ContentTypeHeader, FirstNameThatLowerCasesToContentType)
{
    EXPECT_EQ(contentTypeHeader({}), std::nullopt);
    EXPECT_EQ(contentTypeHeader({ { "Content-Length", "3" }, { "Content-Typo", "x" } }), std::nullopt);
    EXPECT_EQ(contentTypeHeader({ { "Content-Type ", "x" } }), std::nullopt);
    const auto found = contentTypeHeader({ { "A", "1" }, { "CONTENT-TYPE", " Text/HTML " } });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, "CONTENT-TYPE");
    EXPECT_EQ(found->second, " Text/HTML ");
    // Of names that differ only in case, the map's first wins.
    EXPECT_EQ(contentTypeHeader({ { "content-type", "b" }, { "Content-Type", "a" } })->second, "a");
}
