#pragma once

#include "api/ApiRequest.h"
#include "api/ApiVariables.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto {

// cURL command lines in and out: a practical subset of a POSIX shell line
// and of the options that describe a request; options that only tune the
// transfer are skipped.
namespace ApiCurl {

// The words of a shell line: quotes ('…', "…", $'…'), backslash escapes and
// line continuations, walked by user-perceived characters. Never fails: an
// unclosed quote runs to the end.
QStringList tokenize(const QString& text);

// The request a command describes; none when the text is not a curl command
// or names no URL.
std::optional<ApiRequest> parse(const QString& text);

// A command that makes curl send what the engine sends for the request, one
// option per line, every value in single quotes.
QString exportCommand(const ApiRequest& request, const ApiVariables& vars);

} // namespace ApiCurl
} // namespace mirelto
