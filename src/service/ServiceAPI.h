#pragma once

#include <QString>
#include <QUrl>

namespace mirelto {

class Defaults;
struct HTTPEngineRequest;

// The product's service: account, sharing, connection certificates, release
// notes and usage statistics all live under one base address.
namespace ServiceAPI {

// The setting that overrides the base ("service.api").
QString settingKey();
// The base used when the setting is absent.
QString defaultBase();
// The setting's text when present, else the default base.
QString base();
QString base(const Defaults& defaults);
// The base with `path` appended as text (no slash added or removed); an
// empty URL when that is not a valid address.
QUrl endpoint(const QString& path);
QUrl endpoint(const QString& path, const Defaults& defaults);
// Whether secrets and identifiers may go to this address: https, or plain
// http only to exactly 127.0.0.1 or localhost.
bool isSecure(const QUrl& url);
// A POST of a JSON body to the service: no cookies, a limit on the whole
// request and on the reply's size.
HTTPEngineRequest jsonPost(const QUrl& url, QByteArray body, double timeoutSeconds, qint64 maxReplyBytes);

} // namespace ServiceAPI

} // namespace mirelto
