/*
 * Turns a list of inferred classes into Java or TypeScript source, appended piece by piece to one
 * string. A render function walks the classes and their fields and asks its type function to spell
 * a field's type, starting from an empty path. Arrays recurse with "[]" added to the path and
 * objects look that path up in the field's typeNames, so it has to grow here exactly as it did
 * when the names were collected. Java renames a field that collides with a keyword and annotates
 * it with its JSON key; TypeScript writes the key itself.
 */
#include "utilities/models/ModelRenderers.h"

#include "utilities/models/Naming.h"

namespace mirelto {

using Kind = ModelType::Kind;

// boxed picks the wrapper class over the primitive, for places that need null or a type argument.
// It changes nothing for String, Object, lists and class names, which are references already.
QString Java::type(const ModelType& t, const QMap<QString, QString>& typeNames, const QString& path, bool boxed)
{
    switch (t.kind) {
    case Kind::integer:
        if (t.isLong)
            return boxed ? QStringLiteral("Long") : QStringLiteral("long");
        return boxed ? QStringLiteral("Integer") : QStringLiteral("int");
    case Kind::floating:
        return boxed ? QStringLiteral("Double") : QStringLiteral("double");
    case Kind::boolean:
        return boxed ? QStringLiteral("Boolean") : QStringLiteral("boolean");
    case Kind::string:
        return QStringLiteral("String");
    case Kind::unknown:
    case Kind::any:
        return QStringLiteral("Object");
    case Kind::object:
        return typeNames.value(path, QStringLiteral("Object"));
    case Kind::array:
        // Type arguments cannot be primitives, so elements are boxed whatever the caller asked
        // for. A field holding arrays of arrays of objects looks its class up under "[][]" and
        // gives List<List<Name>>.
        return QStringLiteral("List<") + type(*t.element, typeNames, path + QStringLiteral("[]"), true) + u'>';
    }
    return {};
}

namespace {

QString javaName(const QString& name)
{
    return Java::keywords().contains(name) ? name + u'_' : name;
}

QString capitalised(const QString& name)
{
    if (name.isEmpty())
        return name;
    // The first character may take two UTF-16 units, so it is read as a code point and the rest
    // starts after its full width. Upper-casing goes through a string because the result can be
    // longer than the input, as with ß, which becomes SS.
    const char32_t first = QStringView(name).toUcs4().value(0);
    const qsizetype width = QChar::requiresSurrogates(first) ? 2 : 1;
    return QString::fromUcs4(&first, 1).toUpper() + name.mid(width);
}

bool startsWithIsWord(const QString& name)
{
    // At least one character has to follow "is", and it must be upper case: isActive counts,
    // island and a bare is do not.
    if (!name.startsWith(QStringLiteral("is")) || name.size() < 3)
        return false;
    const char32_t next = QStringView(name).mid(2).toUcs4().value(0);
    return QChar::isUpper(next);
}

QString quoted(const QString& key)
{
    return u'"' + ModelRendering::escapedKey(key) + u'"';
}

} // namespace

QString Java::render(const QList<ModelClass>& classes, bool record, const ModelGenerator::Uses& uses)
{
    // The import is needed as soon as one field is annotated. A keyword counts even when key and
    // name agree, because javaName then changes the written name.
    bool annotated = false;
    for (const ModelClass& c : classes) {
        for (const ModelField& f : c.fields)
            annotated = annotated || f.key != f.name || keywords().contains(f.name);
    }
    QString out;
    if (annotated)
        out += QStringLiteral("import com.fasterxml.jackson.annotation.JsonProperty;\n");
    if (uses.list)
        out += QStringLiteral("import java.util.List;\n");
    bool first = true;
    for (const ModelClass& c : classes) {
        if (!out.isEmpty())
            out += u'\n';
        // One public type per file: the root, which names the file.
        const QString prefix = first ? QStringLiteral("public ") : QString();
        first = false;
        if (record) {
            if (c.fields.isEmpty()) {
                out += prefix + QStringLiteral("record ") + c.name + QStringLiteral("() {}\n");
                continue;
            }
            out += prefix + QStringLiteral("record ") + c.name + QStringLiteral("(\n");
            for (qsizetype i = 0; i < c.fields.size(); ++i) {
                const ModelField& f = c.fields[i];
                const QString name = javaName(f.name);
                // A record header allows no trailing comma, so the separator goes before each
                // component but the first.
                out += i ? QStringLiteral(",\n    ") : QStringLiteral("    ");
                if (f.key != name)
                    out += QStringLiteral("@JsonProperty(") + quoted(f.key) + QStringLiteral(") ");
                out += type(f.type, f.typeNames, QString(), f.optional) + u' ' + name;
            }
            out += QStringLiteral("\n) {}\n");
            continue;
        }
        out += prefix + QStringLiteral("class ") + c.name + QStringLiteral(" {\n");
        for (const ModelField& f : c.fields) {
            const QString name = javaName(f.name);
            if (f.key != name)
                out += QStringLiteral("    @JsonProperty(") + quoted(f.key) + QStringLiteral(")\n");
            out += QStringLiteral("    private ") + type(f.type, f.typeNames, QString(), f.optional) + u' ' + name
                   + QStringLiteral(";\n");
        }
        for (const ModelField& f : c.fields) {
            const QString name = javaName(f.name);
            const QString t = type(f.type, f.typeNames, QString(), f.optional);
            const QString cap = capitalised(name);
            // The is prefix belongs to the primitive alone; a boxed Boolean gets get. A boolean
            // active is read by isActive(), while a boolean isActive is read by getIsActive()
            // rather than isIsActive().
            const bool is = t == QStringLiteral("boolean") && !startsWithIsWord(name);
            out += QStringLiteral("\n    public ") + t + u' ' + (is ? QStringLiteral("is") : QStringLiteral("get")) + cap
                   + QStringLiteral("() {\n        return ") + name + QStringLiteral(";\n    }\n");
            out += QStringLiteral("\n    public void set") + cap + u'(' + t + u' ' + name
                   + QStringLiteral(") {\n        this.") + name + QStringLiteral(" = ") + name
                   + QStringLiteral(";\n    }\n");
        }
        out += QStringLiteral("}\n");
    }
    return out;
}

QString TypeScript::type(const ModelType& t, const QMap<QString, QString>& typeNames, const QString& path)
{
    switch (t.kind) {
    case Kind::integer:
    case Kind::floating:
        return QStringLiteral("number");
    case Kind::boolean:
        return QStringLiteral("boolean");
    case Kind::string:
        return QStringLiteral("string");
    case Kind::unknown:
    case Kind::any:
        return QStringLiteral("unknown");
    case Kind::object:
        return typeNames.value(path, QStringLiteral("unknown"));
    case Kind::array: {
        const ModelType& e = *t.element;
        const QString inner = type(e, typeNames, path + QStringLiteral("[]"));
        // Without the parentheses, string | null[] would mean a string or an array of nulls.
        // unknown already admits null and stays bare.
        if (e.nullable && inner != QStringLiteral("unknown"))
            return u'(' + inner + QStringLiteral(" | null)[]");
        return inner + QStringLiteral("[]");
    }
    }
    return {};
}

QString TypeScript::render(const QList<ModelClass>& classes, bool typeAlias)
{
    QString out;
    bool first = true;
    for (const ModelClass& c : classes) {
        if (!first)
            out += u'\n';
        first = false;
        out += typeAlias ? QStringLiteral("export type ") + c.name + QStringLiteral(" = {\n")
                         : QStringLiteral("export interface ") + c.name + QStringLiteral(" {\n");
        for (const ModelField& f : c.fields) {
            const QString t = type(f.type, f.typeNames, QString());
            // An absent key and a null value are kept apart here: missing gives "?:" and nullable
            // gives " | null". A string field that was absent once and null once comes out as
            // name?: string | null;.
            out += QStringLiteral("  ") + (Naming::needsQuotes(f.key) ? quoted(f.key) : f.key)
                   + (f.missing ? QStringLiteral("?: ") : QStringLiteral(": ")) + t
                   + (f.type.nullable && t != QStringLiteral("unknown") ? QStringLiteral(" | null;\n")
                                                                        : QStringLiteral(";\n"));
        }
        out += typeAlias ? QStringLiteral("};\n") : QStringLiteral("}\n");
    }
    return out;
}

} // namespace mirelto
