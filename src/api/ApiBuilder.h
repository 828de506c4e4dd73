#pragma once

#include "api/ApiRequest.h"
#include "api/ApiVariables.h"
#include "platform/HTTPEngine.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace mirelto {

// A request with its variables resolved, its authentication and default
// content type added: what is sent, before it becomes bytes.
struct ApiPrepared {
    // The request's method upper-cased (not trimmed).
    QString method;
    QString url;
    // The request's own headers, then authentication, then Content-Type.
    std::vector<std::pair<QString, QString>> headers;
    // For json, text, xml and form bodies.
    std::optional<QByteArray> body;
    QString bodyText;
    // The multipart fields, names and values resolved.
    std::vector<ApiPair> parts;
};

// Why a request cannot be built.
struct ApiBuildError {
    enum class Kind { badURL, file, method, header };
    Kind kind;
    // The URL text, file path, method or header name at fault.
    QString subject;

    // "Invalid URL: {1}", "Cannot read file: {1}", "Invalid method: {1}",
    // "Invalid header: {1}", in the interface language.
    QString description() const;
    bool operator==(const ApiBuildError&) const = default;
};

namespace ApiBuilder {

ApiPrepared prepare(const ApiRequest& request, const ApiVariables& vars);

// The request as the HTTP engine sends it (method, URL, headers with a
// repeated name joined into one, body, timeout in seconds), multipart bodies
// included; or the first reason it cannot be sent.
std::variant<HTTPEngineRequest, ApiBuildError> urlRequest(const ApiRequest& request, const ApiVariables& vars,
                                                    double timeout);

// The headers as they go on the wire: a repeated name (in any case) becomes
// one header in its first spelling, the values joined by ",".
std::vector<std::pair<QString, QString>> wireHeaders(const std::vector<std::pair<QString, QString>>& headers);

// The content type a file is announced with, by its extension.
QString mime(const QString& path);

// Percent-encoding (UTF-8 bytes as %XX) of everything but the letters, marks
// and digits of any script and "-._~"; a text with a lone surrogate is
// returned as it is.
QString encode(const QString& text);

} // namespace ApiBuilder
} // namespace mirelto
