#pragma once

#include "api/ApiRecords.h"
#include "api/ApiResponse.h"

#include <QString>

#include <utility>
#include <vector>

namespace mirelto {

// The checks and captures of a request, evaluated against one response.
// Pure functions of their arguments; nothing is kept or stored.
namespace ApiEvaluator {

using Captured = std::vector<std::pair<QString, QString>>;

// One result per enabled check, in order; disabled checks give none.
std::vector<ApiCheckResult> run(const std::vector<ApiCheck>& checks, const ApiResponse& response);

// (variable, value) for each enabled capture with a name that found a value,
// in order; strings without quotes, arrays and objects as compact JSON.
Captured captures(const std::vector<ApiCapture>& captures, const ApiResponse& response);

struct Evaluation {
    std::vector<ApiCheckResult> results;
    Captured captured;
};

// run and captures over one decoding and at most one parse of the body.
Evaluation evaluate(const std::vector<ApiCheck>& checks, const std::vector<ApiCapture>& captures,
                    const ApiResponse& response);

// The status comparison: the expected text trimmed of blanks; "contains"
// with a value ending in "xx" is a class test ("2xx").
bool compare(CheckOp op, const QString& expected, const QString& actual);

} // namespace ApiEvaluator
} // namespace mirelto
