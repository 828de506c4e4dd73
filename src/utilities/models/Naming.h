#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace mirelto {

// How the model generator turns JSON keys into class and property names.
// Words are made of user-perceived characters.
namespace Naming {

QStringList words(const QString& key);
// Upper camel case; "Item" without words; "Type" before a leading number.
QString typeName(const QString& key);
// Lower camel case; "field" without words; "_" before a leading number.
QString propertyName(const QString& key);
// The singular of a plural key, or the key with "Item" appended.
QString singular(const QString& key);
// Whether a TypeScript property key must be written in quotation marks.
bool needsQuotes(const QString& key);

// Class names the generator never gives.
const QSet<QString>& reservedTypes();

} // namespace Naming

namespace Kotlin {
const QSet<QString>& keywords();
}
namespace SwiftCode {
const QSet<QString>& keywords();
}
namespace Java {
const QSet<QString>& keywords();
}

} // namespace mirelto
