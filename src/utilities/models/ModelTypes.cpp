/*
 * Infers types from JSON and merges them into one description that fits the samples seen. There
 * are two ways in: infer walks a finished OrderedJSON tree, while read lets the JSON reader drive
 * TypeSink and builds types without a tree. Both fold the elements of an array into one type and
 * join objects key by key in a ModelShape. A shape holds keys, types and counts as parallel lists
 * plus the number of samples, so a count below samples marks a key that was absent somewhere.
 * Signatures write the result as a short text by which equal shapes are recognised.
 */
#include "utilities/models/ModelTypes.h"

#include "utilities/models/JSONReader.h"
#include "utilities/models/OrderedJSON.h"

namespace mirelto {

namespace {

// Finds a value by comparing the text with the raw name of each listed one, so the names stand in
// one switch and both directions agree. Unknown text gives nullopt, and case matters.
template <typename E, size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, QString (*raw)(E), const QString& text)
{
    for (E e : all)
        if (raw(e) == text)
            return e;
    return std::nullopt;
}

// Whether an integer literal reads as a signed 32-bit value.
template <typename Char>
bool fitsInt32(const Char* p, qsizetype n)
{
    bool negative = false;
    qsizetype i = 0;
    if (n > 0 && (p[0] == '+' || p[0] == '-')) {
        negative = p[0] == '-';
        i = 1;
    }
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        // Before this step v is at most 2147483648, so ten times that plus a digit stays far
        // inside 64 bits however long the literal is.
        v = v * 10 + (p[i] - '0');
        if (v > 2147483648LL)
            return false; // leading zeros aside, no 64-bit value is needed to tell
    }
    // The negative side reaches one further: -2147483648 fits, while 2147483648 does not and is
    // marked long.
    return negative ? v <= 2147483648LL : v <= 2147483647LL;
}

} // namespace

QString ModelLanguages::rawValue(ModelLanguage language)
{
    switch (language) {
    case ModelLanguage::kotlin:
        return QStringLiteral("kotlin");
    case ModelLanguage::swift:
        return QStringLiteral("swift");
    case ModelLanguage::java:
        return QStringLiteral("java");
    case ModelLanguage::typescript:
        break;
    }
    return QStringLiteral("typescript");
}

std::optional<ModelLanguage> ModelLanguages::fromRawValue(const QString& raw)
{
    return fromRaw(allCases, rawValue, raw);
}

QList<ModelStyle> ModelLanguages::styles(ModelLanguage language)
{
    switch (language) {
    case ModelLanguage::kotlin:
        return {ModelStyle::kotlinx, ModelStyle::gson};
    case ModelLanguage::swift:
        return {ModelStyle::codable};
    case ModelLanguage::java:
        return {ModelStyle::pojo, ModelStyle::record};
    case ModelLanguage::typescript:
        break;
    }
    return {ModelStyle::interface, ModelStyle::typeAlias};
}

QString ModelStyles::rawValue(ModelStyle style)
{
    switch (style) {
    case ModelStyle::kotlinx:
        return QStringLiteral("kotlinx");
    case ModelStyle::gson:
        return QStringLiteral("gson");
    case ModelStyle::codable:
        return QStringLiteral("codable");
    case ModelStyle::pojo:
        return QStringLiteral("pojo");
    case ModelStyle::record:
        return QStringLiteral("record");
    case ModelStyle::interface:
        return QStringLiteral("interface");
    case ModelStyle::typeAlias:
        break;
    }
    return QStringLiteral("typeAlias");
}

std::optional<ModelStyle> ModelStyles::fromRawValue(const QString& raw)
{
    return fromRaw(allCases, rawValue, raw);
}

// Inference and merging. A merge changes its left side in place when nothing
// else holds it, so an array of many objects (or an object of many keys) is
// merged in linear time rather than copying the growing shape each time.
class ModelInference {
public:
    static ModelType infer(const OrderedJSON& v)
    {
        ModelType t;
        switch (v.kind()) {
        case OrderedJSON::Kind::Bool:
            t.kind = ModelType::Kind::boolean;
            break;
        case OrderedJSON::Kind::String:
            t.kind = ModelType::Kind::string;
            break;
        case OrderedJSON::Kind::Double:
            t.kind = ModelType::Kind::floating;
            break;
        case OrderedJSON::Kind::Int:
            t.kind = ModelType::Kind::integer;
            t.isLong = !fitsInt32(v.text().utf16(), v.text().size());
            break;
        case OrderedJSON::Kind::Null:
            t.nullable = true;
            break;
        case OrderedJSON::Kind::Array: {
            t.kind = ModelType::Kind::array;
            ModelType e;
            bool first = true;
            for (const OrderedJSON& item : v.items()) {
                // The first item becomes the element type as it is; later ones are merged into it.
                // An empty array keeps the type as constructed.
                if (first)
                    e = infer(item);
                else
                    mergeValue(e, item);
                first = false;
            }
            t.element = std::make_shared<const ModelType>(std::move(e));
            break;
        }
        case OrderedJSON::Kind::Object: {
            auto shape = std::make_shared<ModelShape>();
            // One object is one sample with each key counted once, so no key looks absent until
            // another object is merged in.
            shape->samples = 1;
            shape->keys.reserve(qsizetype(v.members().size()));
            shape->types.reserve(v.members().size());
            shape->counts.reserve(v.members().size());
            // The reader already made the keys unique.
            for (const auto& [key, value] : v.members()) {
                shape->keys.append(key);
                shape->types.push_back(infer(value));
                shape->counts.push_back(1);
            }
            t.kind = ModelType::Kind::object;
            t.shape = std::move(shape);
            break;
        }
        }
        return t;
    }

    static ModelType merge(ModelType a, const ModelType& b)
    {
        using K = ModelType::Kind;
        ModelType out;
        out.nullable = a.nullable || b.nullable;
        // An unknown side gives way to the other: unknown and nullable merged with an integer
        // gives a nullable integer.
        if (a.kind == K::unknown) {
            ModelType r = b;
            r.nullable = out.nullable;
            return r;
        }
        if (b.kind == K::unknown) {
            a.nullable = out.nullable;
            return a;
        }
        const auto isNumber = [](K k) { return k == K::integer || k == K::floating; };
        if (a.kind == K::integer && b.kind == K::integer) {
            out.kind = K::integer;
            out.isLong = a.isLong || b.isLong;
        } else if (isNumber(a.kind) && isNumber(b.kind)) {
            out.kind = K::floating;
        } else if (a.kind == b.kind && (a.kind == K::boolean || a.kind == K::string)) {
            out.kind = a.kind;
        } else if (a.kind == K::array && b.kind == K::array) {
            out.kind = K::array;
            out.element = std::make_shared<const ModelType>(merge(take(std::move(a.element)), *b.element));
        } else if (a.kind == K::object && b.kind == K::object) {
            out.kind = K::object;
            out.shape = mergeShapes(std::move(a.shape), *b.shape);
        } else {
            // Kinds with nothing in common, such as a string and an integer, end in any. That is
            // final: merging any with a further kind leads here again, and merging it with unknown
            // keeps the kind.
            out.kind = K::any;
        }
        return out;
    }

    // t = t merged with infer(v), without building v's type first when both
    // are objects: long arrays of records are merged member by member.
    static void mergeValue(ModelType& t, const OrderedJSON& v)
    {
        if (t.kind != ModelType::Kind::object || v.kind() != OrderedJSON::Kind::Object) {
            t = merge(std::move(t), infer(v));
            return;
        }
        // With a single owner the shape is moved out and changed in place. Another holder would
        // see the change, so a shared shape is copied first.
        std::shared_ptr<ModelShape> m = t.shape.use_count() == 1
            ? std::const_pointer_cast<ModelShape>(std::move(t.shape))
            : std::make_shared<ModelShape>(*t.shape);
        // The cached signature covers types and counts, which are changed directly below, so it
        // has to be dropped here.
        m->signature_.reset();
        // Position where the next key is expected. With keys a, b, c the record's b sets it to 2,
        // and c is then found there without a lookup.
        qsizetype expected = 0;
        for (const auto& [k, x] : v.members()) {
            // Records of a list mostly repeat the keys in the same order.
            qsizetype i = expected < m->keys.size() && m->keys[expected] == k ? expected : m->indexOf(k);
            if (i >= 0) {
                mergeValue(m->types[size_t(i)], x);
                ++m->counts[size_t(i)];
            } else {
                // A late key starts at count 1 while samples also covers the records before it, so
                // {a} followed by {a, b} leaves b at 1 of 2 and thus optional.
                i = m->keys.size();
                m->append(k, infer(x), 1);
            }
            expected = i + 1;
        }
        m->samples += 1;
        t.shape = std::move(m);
    }

    // Joins two shapes that may each stand for many objects, so counts and samples are added. A
    // key at 3 of 3 merged with two objects that lack it ends at 3 of 5. Known keys keep their
    // place and new ones go to the end.
    static std::shared_ptr<const ModelShape> mergeShapes(std::shared_ptr<const ModelShape> s, const ModelShape& r)
    {
        std::shared_ptr<ModelShape> m = s.use_count() == 1 ? std::const_pointer_cast<ModelShape>(std::move(s))
                                                           : std::make_shared<ModelShape>(*s);
        m->signature_.reset();
        for (qsizetype j = 0; j < r.keys.size(); ++j) {
            const qsizetype i = m->indexOf(r.keys[j]);
            if (i >= 0) {
                m->types[size_t(i)] = merge(std::move(m->types[size_t(i)]), r.types[size_t(j)]);
                m->counts[size_t(i)] += r.counts[size_t(j)];
            } else {
                m->append(r.keys[j], r.types[size_t(j)], r.counts[size_t(j)]);
            }
        }
        m->samples += r.samples;
        return m;
    }

    // Writes keys and types in stored order, so the same keys in another order give another
    // signature. A question mark before the colon stands for a key absent somewhere, one after the
    // type for null: {a?:i?,b:s}. Counts enter by that comparison alone, so 1 of 2 and 3 of 4 read
    // the same.
    static QString signature(const ModelShape& s)
    {
        QString out = QStringLiteral("{");
        for (qsizetype i = 0; i < s.keys.size(); ++i) {
            if (i)
                out += u',';
            out += s.keys[i];
            if (s.counts[size_t(i)] < s.samples)
                out += u'?';
            out += u':';
            out += s.types[size_t(i)].signature();
        }
        out += u'}';
        return out;
    }

private:
    // The value of a type no one else holds is moved out; a shared one copied.
    static ModelType take(std::shared_ptr<const ModelType> p)
    {
        if (p.use_count() == 1)
            return std::move(*std::const_pointer_cast<ModelType>(p));
        return *p;
    }
};

ModelType ModelType::infer(const OrderedJSON& value)
{
    return ModelInference::infer(value);
}

namespace {

// What the shared reader builds for the generator: types, never the values,
// so a large document costs no tree of strings and numbers.
struct TypeSink {
    using Value = ModelType;
    static constexpr bool keepsStrings = false;

    static ModelType of(ModelType::Kind kind)
    {
        ModelType t;
        t.kind = kind;
        return t;
    }
    Value string(QString) { return of(ModelType::Kind::string); }
    Value boolean(bool) { return of(ModelType::Kind::boolean); }
    Value null()
    {
        ModelType t;
        t.nullable = true;
        return t;
    }
    Value number(const char* p, qsizetype n, bool fractional)
    {
        ModelType t = of(fractional ? ModelType::Kind::floating : ModelType::Kind::integer);
        t.isLong = !fractional && !fitsInt32(p, n);
        return t;
    }

    struct Object {
        std::shared_ptr<ModelShape> shape;
        // Has to run before the first append and again after finish, which gives the shape away
        // and leaves the pointer empty.
        void clear() { shape = std::make_shared<ModelShape>(); }
        size_t size() const { return size_t(shape->keys.size()); }
        const QString& key(size_t i) const { return shape->keys[qsizetype(i)]; }
        void append(QString k, Value v) { shape->append(k, std::move(v), 1); }
        void replace(size_t i, Value v) { shape->types[i] = std::move(v); }
        Value finish()
        {
            ModelType t = of(ModelType::Kind::object);
            shape->samples = 1;
            t.shape = std::move(shape);
            return t;
        }
    };
    // Elements are merged as they arrive, as infer() merges them in order.
    struct Array {
        ModelType element;
        bool first = true;
        void clear()
        {
            element = ModelType();
            first = true;
        }
        void append(Value v)
        {
            element = first ? std::move(v) : ModelInference::merge(std::move(element), v);
            first = false;
        }
        Value finish()
        {
            ModelType t = of(ModelType::Kind::array);
            t.element = std::make_shared<const ModelType>(std::move(element));
            element = ModelType();
            return t;
        }
    };
};

} // namespace

std::optional<ModelType> ModelType::read(QByteArrayView utf8)
{
    return detail::JSONReader<TypeSink>(utf8).document();
}

ModelType ModelType::merged(const ModelType& newcomer) const
{
    // The copy passed here shares its shape or element with this object, so merge sees two holders
    // and copies before it changes anything. This object stays as it was.
    return ModelInference::merge(*this, newcomer);
}

ModelShape ModelShape::merged(const ModelShape& newcomer) const
{
    return *ModelInference::mergeShapes(std::make_shared<const ModelShape>(*this), newcomer);
}

QString ModelType::signature() const
{
    QString s;
    switch (kind) {
    case Kind::integer:
        s = isLong ? QStringLiteral("l") : QStringLiteral("i");
        break;
    case Kind::floating:
        s = QStringLiteral("d");
        break;
    case Kind::boolean:
        s = QStringLiteral("b");
        break;
    case Kind::string:
        s = QStringLiteral("s");
        break;
    case Kind::unknown:
        s = QStringLiteral("u");
        break;
    case Kind::any:
        s = QStringLiteral("a");
        break;
    case Kind::array:
        // An array without an element type reads as [u] and, below, an object without a shape as
        // {}, so neither pointer needs to be set. A nullable array of longs gives [l]?.
        s = u'[' + (element ? element->signature() : QStringLiteral("u")) + u']';
        break;
    case Kind::object:
        s = shape ? shape->signature() : QStringLiteral("{}");
        break;
    }
    if (nullable)
        s += u'?';
    return s;
}

qsizetype ModelShape::indexOf(const QString& key) const
{
    // Up to 8 keys are searched directly; beyond that a hash is built on first use and rebuilt
    // when its size no longer matches the key list. -1 means not found.
    if (keys.size() <= 8) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return i;
        return -1;
    }
    if (index_.size() != keys.size()) {
        index_.clear();
        index_.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            index_.insert(keys[i], i);
    }
    return index_.value(key, -1);
}

void ModelShape::append(const QString& key, ModelType type, int count)
{
    // A built index is extended, and an empty one is left for indexOf to build. The insertion
    // comes before keys grows because the old size is the new key's position.
    if (!index_.isEmpty())
        index_.insert(key, keys.size());
    keys.append(key);
    types.push_back(std::move(type));
    counts.push_back(count);
    signature_.reset();
}

const QString& ModelShape::signature() const
{
    // Computed on first use and kept. Code that writes to types, counts or samples directly has to
    // reset it afterwards, or a stale text is returned.
    if (!signature_)
        signature_ = ModelInference::signature(*this);
    return *signature_;
}

bool operator==(const ModelType& a, const ModelType& b)
{
    if (a.kind != b.kind || a.isLong != b.isLong || a.nullable != b.nullable)
        return false;
    // The same pointer on both sides is equal without a look inside. Two nulls count as equal, a
    // null and a set pointer do not.
    if (a.kind == ModelType::Kind::array)
        return a.element == b.element || (a.element && b.element && *a.element == *b.element);
    if (a.kind == ModelType::Kind::object)
        return a.shape == b.shape || (a.shape && b.shape && *a.shape == *b.shape);
    return true;
}

} // namespace mirelto
