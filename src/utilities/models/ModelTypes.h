#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

enum class ModelLanguage { kotlin, swift, java, typescript };
enum class ModelStyle { kotlinx, gson, codable, pojo, record, interface, typeAlias };

namespace ModelLanguages {
inline constexpr std::array<ModelLanguage, 4> allCases{ModelLanguage::kotlin, ModelLanguage::swift,
                                                       ModelLanguage::java, ModelLanguage::typescript};
QString rawValue(ModelLanguage language);
std::optional<ModelLanguage> fromRawValue(const QString& raw);
// The styles of a language, its default first.
QList<ModelStyle> styles(ModelLanguage language);
} // namespace ModelLanguages

namespace ModelStyles {
inline constexpr std::array<ModelStyle, 7> allCases{ModelStyle::kotlinx, ModelStyle::gson,   ModelStyle::codable,
                                                    ModelStyle::pojo,    ModelStyle::record, ModelStyle::interface,
                                                    ModelStyle::typeAlias};
QString rawValue(ModelStyle style);
std::optional<ModelStyle> fromRawValue(const QString& raw);
} // namespace ModelStyles

struct ModelShape;
class OrderedJSON;

// The inferred type of one value. Nested types are shared and never changed
// once another type holds them, so copies are cheap.
struct ModelType {
    enum class Kind { integer, array, object, unknown, boolean, floating, string, any };

    Kind kind = Kind::unknown;
    // integer: the value does not fit in 32 bits.
    bool isLong = false;
    bool nullable = false;
    // array: the element type.
    std::shared_ptr<const ModelType> element;
    // object: what is known of it.
    std::shared_ptr<const ModelShape> shape;

    // The canonical text that tells identical shapes apart ("i", "[s]", "{id:i}", "?" when nullable).
    QString signature() const;

    static ModelType infer(const OrderedJSON& value);
    // The type of a document read straight from its text, as infer() of the
    // OrderedJSON it reads as; none when the text is not valid JSON.
    static std::optional<ModelType> read(QByteArrayView utf8);
    // This type (what was known so far) combined with a newcomer seen at the same place.
    ModelType merged(const ModelType& newcomer) const;

    friend bool operator==(const ModelType& a, const ModelType& b);
};

// What is known of an object, possibly merged from several samples.
struct ModelShape {
    // Every key seen, in first-seen order; types[i] is the merged type of
    // keys[i] and counts[i] the number of samples it was present in.
    QStringList keys;
    std::vector<ModelType> types;
    std::vector<int> counts;
    int samples = 0;

    // The position of a key, or -1.
    qsizetype indexOf(const QString& key) const;
    // Appends a key not yet in the shape.
    void append(const QString& key, ModelType type, int count);

    // Computed once: a shape does not change after it is built.
    const QString& signature() const;

    ModelShape merged(const ModelShape& newcomer) const;

    friend bool operator==(const ModelShape& a, const ModelShape& b)
    {
        return a.keys == b.keys && a.types == b.types && a.counts == b.counts && a.samples == b.samples;
    }

private:
    friend class ModelInference;
    mutable std::optional<QString> signature_;
    // Built once a shape has more keys than a scan handles well.
    mutable QHash<QString, qsizetype> index_;
};

struct ModelField {
    // As it arrived.
    QString key;
    QString name;
    ModelType type;
    bool optional = false;
    bool missing = false;
    // For each nested object below the field: its path ("" for the value
    // itself, "[]" for array elements, "[][]" …) and its class name.
    QMap<QString, QString> typeNames;

    bool operator==(const ModelField&) const = default;
};

struct ModelClass {
    QString name;
    QList<ModelField> fields;
    bool operator==(const ModelClass&) const = default;
};

} // namespace mirelto
