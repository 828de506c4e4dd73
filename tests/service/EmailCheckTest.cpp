// The address check of the account forms.

#include "service/EmailCheck.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(EmailCheck, TrimsSpacesAndTabsAndMatchesTheWholeAddress)
{
    // The domain "@example.co.uk" adds 14 characters, so 240 gives exactly 254, the longest
    // accepted length.
    const QString local240(240, u'a');
    // Only spaces and tabs are trimmed, so a line feed at the end is refused. A domain label may
    // hold a hyphen inside but not at either edge, and at most 63 characters; the local part may
    // have dots anywhere.
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {"ada@example.com", true},
        {" \tada@example.com\t ", true},
        {"ada@example.com\n", false},
        {"", false},
        {"   ", false},
        {"ada@example", false},
        {"ada@-example.com", false},
        {"ada@example-.com", false},
        {"ada@ex-ample.com", true},
        {"ada@ex_ample.com", false},
        {".ada.@example.com", true},
        {"a..da@example.com", true},
        {"!#$%&'*+/=?^_`{|}~-@example.com", true},
        {QString::fromUtf8("adä@example.com"), false},
        {"ada@@example.com", false},
        {"ada@" + QString(63, u'b') + ".com", true},
        {"ada@" + QString(64, u'b') + ".com", false},
        // 254 characters, then 255; spaces around do not count.
        {local240 + "@example.co.uk", true},
        {"  " + local240 + "@example.co.uk\t", true},
        {local240 + "a@example.co.uk", false},
        {QString(300, u'a') + "@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validEmail(c.text), c.valid) << c.text.toStdString() << " (" << c.text.size() << ")";
    // Pins the length of the expression, so an edit that changes it fails here even if the table
    // still passes.
    EXPECT_EQ(emailPattern().pattern().size(), 132);
}
