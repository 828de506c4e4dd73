#pragma once

#include "utilities/models/ModelGenerator.h"

#include <QMap>
#include <QString>

// The four writers of generated model source. Each is a pure function of the
// class list; lines end with a single line feed.
namespace mirelto {

namespace ModelRendering {
// A key written inside a string literal: backslashes doubled first, then a
// backslash before every quotation mark.
QString escapedKey(const QString& key);
} // namespace ModelRendering

namespace Kotlin {
QString render(const QList<ModelClass>& classes, bool gson, const ModelGenerator::Uses& uses);
QString type(const ModelType& type, const QMap<QString, QString>& typeNames, const QString& path, bool gson);
} // namespace Kotlin

namespace SwiftCode {
QString render(const QList<ModelClass>& classes, const ModelGenerator::Uses& uses);
QString type(const ModelType& type, const QMap<QString, QString>& typeNames, const QString& path);
// The Codable enumeration that stands for values of unknown or mixed kind.
const QString& anyHelper();
} // namespace SwiftCode

namespace Java {
QString render(const QList<ModelClass>& classes, bool record, const ModelGenerator::Uses& uses);
QString type(const ModelType& type, const QMap<QString, QString>& typeNames, const QString& path, bool boxed);
} // namespace Java

namespace TypeScript {
QString render(const QList<ModelClass>& classes, bool typeAlias);
QString type(const ModelType& type, const QMap<QString, QString>& typeNames, const QString& path);
} // namespace TypeScript

} // namespace mirelto
