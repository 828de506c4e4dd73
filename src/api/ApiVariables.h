#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace mirelto {

// "{{name}}" substitution with the user's variables, a few built-in dynamic
// names and the test-data generators.
struct ApiVariables {
    // Longest text a resolve builds (64 MiB of UTF-16): values can come from
    // a server through captures, so expansion stops there and the rest stays
    // as written.
    static constexpr qsizetype maxLength = qsizetype(32) << 20;

    QHash<QString, QString> values;

    // The text with its placeholders replaced, up to four levels deep; names
    // without a value stay as written.
    QString resolve(const QString& text) const;
    // "{{", a run of characters other than braces, "}}": one placeholder.
    static const QRegularExpression& placeholder();
    // The names of the text's placeholders in order of appearance, each
    // without the blanks around it, repeats kept.
    static QStringList references(const QString& text);

    // A user value first, then "$timestamp", "$isoTimestamp", the UUID names
    // and the test data; a fresh value on every call.
    std::optional<QString> value(const QString& name) const;
};

} // namespace mirelto
