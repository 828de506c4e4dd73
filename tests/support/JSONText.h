#pragma once

#include "json/JSONValue.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mirelto {

// Failures show the JSON, not the bytes of the tree.
inline void PrintTo(const JSONValue& v, std::ostream* os)
{
    *os << v.compact().toStdString();
}

namespace test {

// JSON text (scalars allowed); the test fails on a typo.
inline JSONValue json(const QByteArray& text)
{
    JSONParseOptions options;
    options.allowScalars = true;
    JSONParseResult r = JSONValue::parseUtf8(text, options);
    EXPECT_TRUE(r) << text.constData() << ": " << r.error.toStdString();
    return r ? *r.value : JSONValue();
}

} // namespace test
} // namespace mirelto
