#pragma once

#include "e2e/E2ETest.h"
#include "json/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace mirelto {

// The file of one test ("format" "mirelto-test"): what the test store saves
// and what export and import exchange. Hand-written over JSONValue so that
// the omission rules per kind and the lenient defaults hold exactly.
namespace TestFile {

// Larger files are not read at all, so no file can stall the start.
inline constexpr qint64 maxBytes = qint64(16) << 20;

// Only the keys the step's kind uses, and no ids.
JSONValue toJSON(const E2ETest& test);
// Pretty, keys sorted, "/" as it is. Never fails.
QByteArray encode(const E2ETest& test);

// Fails only when the data is not a JSON object, "steps" is missing or not
// an array, or a step is not an object with a known "kind". Every other
// irregularity gives the field's default. Steps and checks get new ids.
std::optional<E2ETest> fromJSON(const JSONValue& value);
std::optional<E2ETest> decode(QByteArrayView bytes);

} // namespace TestFile
} // namespace mirelto
