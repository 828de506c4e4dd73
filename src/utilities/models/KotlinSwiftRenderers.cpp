/*
 * Writes the inferred classes as Kotlin data classes or Swift Codable structs, and holds the key
 * escaping that the Java and TypeScript writers share. In both languages render walks the classes
 * in list order and calls type for a field with an empty path; arrays recurse with "[]" added and
 * objects find their class name under the path reached. A field whose JSON key differs from its
 * name gets a mapping, in Kotlin as an annotation and in Swift through a CodingKeys enumeration.
 * Values of unknown kind need extra support, which the uses flags switch on.
 */
#include "utilities/models/ModelRenderers.h"

#include "utilities/models/Naming.h"

namespace mirelto {

using Kind = ModelType::Kind;

QString ModelRendering::escapedKey(const QString& key)
{
    QString out = key;
    // Doubling has to come first: a"b becomes a\"b, but in the reverse order the new backslash
    // would itself be doubled and the quotation mark would end the literal.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'"', QStringLiteral("\\\""));
    return out;
}

QString Kotlin::type(const ModelType& t, const QMap<QString, QString>& typeNames, const QString& path, bool gson)
{
    switch (t.kind) {
    case Kind::integer:
        return t.isLong ? QStringLiteral("Long") : QStringLiteral("Int");
    case Kind::floating:
        return QStringLiteral("Double");
    case Kind::boolean:
        return QStringLiteral("Boolean");
    case Kind::string:
        return QStringLiteral("String");
    case Kind::unknown:
    case Kind::any:
        return gson ? QStringLiteral("Any?") : QStringLiteral("JsonElement?");
    case Kind::object:
        return typeNames.value(path, QStringLiteral("Any"));
    case Kind::array: {
        const ModelType& e = *t.element;
        const QString inner = type(e, typeNames, path + QStringLiteral("[]"), gson);
        return QStringLiteral("List<") + inner + (e.nullable && !inner.endsWith(u'?') ? QStringLiteral("?") : QString())
               + u'>';
    }
    }
    return {};
}

QString Kotlin::render(const QList<ModelClass>& classes, bool gson, const ModelGenerator::Uses& uses)
{
    QStringList imports;
    if (gson) {
        imports << QStringLiteral("com.google.gson.annotations.SerializedName");
    } else {
        imports << QStringLiteral("kotlinx.serialization.SerialName") << QStringLiteral("kotlinx.serialization.Serializable");
        if (uses.any)
            imports << QStringLiteral("kotlinx.serialization.json.JsonElement");
    }
    QString out;
    for (qsizetype i = 0; i < imports.size(); ++i)
        out += (i ? QStringLiteral("\nimport ") : QStringLiteral("import ")) + imports[i];
    out += u'\n';
    const QString annotation = gson ? QStringLiteral("    @SerializedName(\"") : QStringLiteral("    @SerialName(\"");
    for (const ModelClass& c : classes) {
        out += u'\n';
        if (!gson)
            out += QStringLiteral("@Serializable\n");
        out += QStringLiteral("data class ") + c.name + QStringLiteral("(\n");
        for (const ModelField& f : c.fields) {
            // The mapping compares the key with the name before escaping.
            // A "$" would start a string template in Kotlin.
            if (f.key != f.name)
                out += annotation + ModelRendering::escapedKey(f.key).replace(u'$', QStringLiteral("\\$"))
                       + QStringLiteral("\")\n");
            QString t = type(f.type, f.typeNames, QString(), gson);
            // Backticks are mere syntax and the property keeps its name, so being a keyword calls
            // for no key mapping here, unlike in Java, where the written name changes.
            const QString name = keywords().contains(f.name) ? u'`' + f.name + u'`' : f.name;
            out += QStringLiteral("    val ") + name + QStringLiteral(": ");
            // The null default matters as much as the question mark: kotlinx.serialization treats
            // a nullable property without a default as required and fails when its key is absent.
            if (f.optional) {
                if (!t.endsWith(u'?'))
                    t += u'?';
                out += t + QStringLiteral(" = null,\n");
            } else {
                out += t + QStringLiteral(",\n");
            }
        }
        out += QStringLiteral(")\n");
    }
    return out;
}

QString SwiftCode::type(const ModelType& t, const QMap<QString, QString>& typeNames, const QString& path)
{
    switch (t.kind) {
    case Kind::integer:
        // Int covers long values too, so isLong has no effect here.
        return QStringLiteral("Int");
    case Kind::floating:
        return QStringLiteral("Double");
    case Kind::boolean:
        return QStringLiteral("Bool");
    case Kind::string:
        return QStringLiteral("String");
    case Kind::unknown:
    case Kind::any:
        return QStringLiteral("JSONAny");
    case Kind::object:
        return typeNames.value(path, QStringLiteral("JSONAny"));
    case Kind::array: {
        const ModelType& e = *t.element;
        return u'[' + type(e, typeNames, path + QStringLiteral("[]")) + (e.nullable ? QStringLiteral("?") : QString())
               + u']';
    }
    }
    return {};
}

const QString& SwiftCode::anyHelper()
{
    // The text is built once and handed out by reference. In the generated initialiser the kinds
    // are tried in order, and a failed try? falls through to the next one. The last branch uses a
    // plain try, so a value that fits no case throws. encode writes the bare value without a case
    // name, so a decoded value goes back to the same kind of JSON.
    static const QString text = QStringLiteral(
        "enum JSONAny: Codable {\n"
        "    case null\n"
        "    case bool(Bool)\n"
        "    case number(Double)\n"
        "    case string(String)\n"
        "    case array([JSONAny])\n"
        "    case object([String: JSONAny])\n"
        "\n"
        "    init(from decoder: Decoder) throws {\n"
        "        let container = try decoder.singleValueContainer()\n"
        "        if container.decodeNil() {\n"
        "            self = .null\n"
        "        } else if let value = try? container.decode(Bool.self) {\n"
        "            self = .bool(value)\n"
        "        } else if let value = try? container.decode(Double.self) {\n"
        "            self = .number(value)\n"
        "        } else if let value = try? container.decode(String.self) {\n"
        "            self = .string(value)\n"
        "        } else if let value = try? container.decode([JSONAny].self) {\n"
        "            self = .array(value)\n"
        "        } else {\n"
        "            self = .object(try container.decode([String: JSONAny].self))\n"
        "        }\n"
        "    }\n"
        "\n"
        "    func encode(to encoder: Encoder) throws {\n"
        "        var container = encoder.singleValueContainer()\n"
        "        switch self {\n"
        "        case .null: try container.encodeNil()\n"
        "        case .bool(let value): try container.encode(value)\n"
        "        case .number(let value): try container.encode(value)\n"
        "        case .string(let value): try container.encode(value)\n"
        "        case .array(let value): try container.encode(value)\n"
        "        case .object(let value): try container.encode(value)\n"
        "        }\n"
        "    }\n"
        "}\n");
    return text;
}

QString SwiftCode::render(const QList<ModelClass>& classes, const ModelGenerator::Uses& uses)
{
    QString out = QStringLiteral("import Foundation\n");
    for (const ModelClass& c : classes) {
        out += QStringLiteral("\nstruct ") + c.name + QStringLiteral(": Codable {\n");
        bool mapped = false;
        // Declarations and CodingKeys cases share this spelling, since a case has to match its
        // property by name.
        const auto written = [](const QString& name) {
            return keywords().contains(name) ? u'`' + name + u'`' : name;
        };
        for (const ModelField& f : c.fields) {
            // The synthesised decoder reads an optional property with decodeIfPresent, which
            // accepts both an absent key and a null, so one question mark serves both.
            out += QStringLiteral("    let ") + written(f.name) + QStringLiteral(": ")
                   + type(f.type, f.typeNames, QString()) + (f.optional ? QStringLiteral("?\n") : QStringLiteral("\n"));
            mapped = mapped || f.key != f.name;
        }
        // A declared CodingKeys replaces the synthesised one, and a property left out of it would
        // no longer be decoded. So a single renamed field makes the struct list every field; one
        // with equal key and name needs no raw value, as the case name already is the key.
        if (mapped) {
            out += QStringLiteral("\n    enum CodingKeys: String, CodingKey {\n");
            for (const ModelField& f : c.fields) {
                out += QStringLiteral("        case ") + written(f.name);
                if (f.key != f.name)
                    out += QStringLiteral(" = \"") + ModelRendering::escapedKey(f.key) + u'"';
                out += u'\n';
            }
            out += QStringLiteral("    }\n");
        }
        out += QStringLiteral("}\n");
    }
    if (uses.any)
        out += u'\n' + anyHelper();
    return out;
}

} // namespace mirelto
