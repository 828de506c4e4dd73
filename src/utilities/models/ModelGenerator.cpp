/*
 * Turns a typed JSON document into an ordered class list and hands it to a renderer. rootShape
 * finds the object to start from; registerShape and collect then call each other down the tree,
 * the first making a class for a shape, the second walking a field's type and recording the class
 * names of the objects it meets. Shapes with equal signatures share one class. The recorded names
 * are keyed by array depth, "" for a direct object and "[]" for one level down, which is the path
 * the renderers look up. A Builder serves a single run, as its name tables would carry over.
 */
#include "utilities/models/ModelGenerator.h"

#include "utilities/models/ModelRenderers.h"
#include "utilities/models/Naming.h"

namespace mirelto {

std::shared_ptr<const ModelShape> ModelGenerator::rootShape(const ModelType& type)
{
    const ModelType* t = &type;
    // Arrays of arrays lead to their objects; the reader bounds how deep.
    while (t->kind == ModelType::Kind::array && t->element)
        t = t->element.get();
    // Null means that there is no object to start from, as with a document of [1, 2].
    return t->kind == ModelType::Kind::object ? t->shape : nullptr;
}

QString ModelGenerator::Builder::freeClassName(const QString& preferred)
{
    const auto taken = [&](const QString& name) {
        return classNames_.contains(name) || Naming::reservedTypes().contains(name);
    };
    if (!taken(preferred))
        return preferred;
    // Names are only ever added, so a candidate found taken stays taken and
    // the search can go on where it stopped last time.
    int& n = nextSuffix_[preferred];
    // Numbering starts at 2: if Item is taken, the next names tried are Item2, then Item3.
    if (n < 2)
        n = 2;
    while (taken(preferred + QString::number(n)))
        ++n;
    return preferred + QString::number(n);
}

QString ModelGenerator::Builder::registerShape(const ModelShape& shape, const QString& preferred, bool root)
{
    const QString& sig = shape.signature();
    // A nested object of a known signature reuses its class whatever key it was found under, so
    // the first key met decides the name.
    if (!root) {
        if (auto it = names_.constFind(sig); it != names_.constEnd())
            return *it;
    }
    const QString name = freeClassName(preferred);
    // Name and place are claimed before the fields are visited. Nested classes then cannot take
    // this name, and they land behind this one in the list.
    names_.insert(sig, name);
    classNames_.insert(name);
    // Nested calls append to classes and may move its storage, so the entry is found again by
    // index; a reference would not survive.
    const qsizetype index = classes.size();
    classes.append(ModelClass{name, {}});

    QList<ModelField> fields;
    fields.reserve(shape.keys.size());
    QSet<QString> used;
    QHash<QString, int> nextProperty;
    for (qsizetype i = 0; i < shape.keys.size(); ++i) {
        const QString& k = shape.keys[i];
        QString p = Naming::propertyName(k);
        // Different keys can give the same property name. The suffixed name is recorded too: after
        // userId and userId2, a further key that maps to userId2 becomes userId22.
        if (used.contains(p)) {
            int& n = nextProperty[p];
            if (n < 2)
                n = 2;
            while (used.contains(p + QString::number(n)))
                ++n;
            p += QString::number(n);
        }
        used.insert(p);
        const ModelType& type = shape.types[size_t(i)];
        QMap<QString, QString> typeNames;
        collect(type, k, typeNames, QString());
        ModelField f;
        f.key = k;
        f.name = p;
        f.type = type;
        // A key seen in 2 of 3 merged objects has count 2 below samples 3 and is missing. A key
        // that is present but sometimes null is optional without being missing, a difference
        // TypeScript writes out.
        f.missing = allOptional_ || shape.counts[size_t(i)] < shape.samples;
        f.optional = f.missing || type.nullable;
        f.typeNames = std::move(typeNames);
        fields.append(std::move(f));
    }
    classes[index].fields = std::move(fields);
    return name;
}

void ModelGenerator::Builder::collect(const ModelType& type, const QString& key, QMap<QString, QString>& names,
                                      const QString& path)
{
    switch (type.kind) {
    case ModelType::Kind::integer:
    case ModelType::Kind::boolean:
    case ModelType::Kind::floating:
    case ModelType::Kind::string:
        return;
    case ModelType::Kind::unknown:
    case ModelType::Kind::any:
        uses.any = true;
        return;
    case ModelType::Kind::object:
        names.insert(path, registerShape(*type.shape, Naming::typeName(key), false));
        return;
    case ModelType::Kind::array:
        uses.list = true;
        // Only the outermost array turns the key into its singular; deeper levels keep the word
        // they were given, or it would be put through singular twice.
        collect(*type.element, path.endsWith(QStringLiteral("[]")) ? key : Naming::singular(key), names,
                path + QStringLiteral("[]"));
        return;
    }
}

std::variant<ModelGenerator::Model, ModelGenerator::Failure> ModelGenerator::model(QByteArrayView utf8,
                                                                                   const Options& options)
{
    return model(ModelType::read(utf8), options);
}

std::variant<ModelGenerator::Model, ModelGenerator::Failure> ModelGenerator::model(
    const std::optional<ModelType>& document, const Options& options)
{
    if (!document)
        return Failure::invalidJSON;
    const auto shape = rootShape(*document);
    if (!shape)
        return Failure::noObjectRoot;
    Builder builder(options.allOptional);
    // A name of blanks is kept and becomes "Item".
    builder.registerShape(*shape, Naming::typeName(options.rootName.isEmpty() ? QStringLiteral("Root") : options.rootName),
                          true);
    return Model{std::move(builder.classes), builder.uses};
}

std::variant<ModelGenerator::Model, ModelGenerator::Failure> ModelGenerator::model(const QString& json,
                                                                                   const Options& options)
{
    return model(QByteArrayView(json.toUtf8()), options);
}

std::variant<QString, ModelGenerator::Failure> ModelGenerator::generate(const QString& json, const Options& options,
                                                                        const Renderer& renderer)
{
    return generate(ModelType::read(QByteArrayView(json.toUtf8())), options, renderer);
}

std::variant<QString, ModelGenerator::Failure> ModelGenerator::generate(const std::optional<ModelType>& document,
                                                                        const Options& options, const Renderer& renderer)
{
    auto m = model(document, options);
    if (auto* failure = std::get_if<Failure>(&m))
        return *failure;
    const Model& built = std::get<Model>(m);
    RenderFlags flags;
    // A style that does not belong to the language sets no flag, so Kotlin with the pojo style is
    // written in its kotlinx form.
    flags.gson = options.language == ModelLanguage::kotlin && options.style == ModelStyle::gson;
    flags.record = options.language == ModelLanguage::java && options.style == ModelStyle::record;
    flags.typeAlias = options.language == ModelLanguage::typescript && options.style == ModelStyle::typeAlias;
    return renderer(options.language, built.classes, flags, built.uses);
}

const ModelGenerator::Renderer& ModelGenerator::defaultRenderer()
{
    static const Renderer renderers = [](ModelLanguage language, const QList<ModelClass>& classes,
                                         const RenderFlags& flags, const Uses& uses) {
        switch (language) {
        case ModelLanguage::kotlin:
            return Kotlin::render(classes, flags.gson, uses);
        case ModelLanguage::swift:
            return SwiftCode::render(classes, uses);
        case ModelLanguage::java:
            return Java::render(classes, flags.record, uses);
        case ModelLanguage::typescript:
            return TypeScript::render(classes, flags.typeAlias);
        }
        return QString();
    };
    return renderers;
}

} // namespace mirelto
