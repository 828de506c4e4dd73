#pragma once

#include "utilities/models/ModelTypes.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <variant>

namespace mirelto {

class ModelGenerator {
public:
    struct Options {
        ModelLanguage language = ModelLanguage::kotlin;
        ModelStyle style = ModelStyle::kotlinx;
        // Empty means "Root".
        QString rootName;
        bool allOptional = false;
    };

    enum class Failure { invalidJSON, noObjectRoot };

    // What renderers need for imports and helper types.
    struct Uses {
        bool any = false;
        bool list = false;
        bool operator==(const Uses&) const = default;
    };

    // The classes in emission order: the root first, each nested class after
    // the class that first uses it.
    struct Model {
        QList<ModelClass> classes;
        Uses uses;
    };

    // The flavour a renderer writes: only these three styles change output.
    struct RenderFlags {
        bool gson = false;
        bool record = false;
        bool typeAlias = false;
    };
    // Writes the source text of a model in a language.
    using Renderer = std::function<QString(ModelLanguage, const QList<ModelClass>&, const RenderFlags&, const Uses&)>;

    // Reads the document, infers its model and renders it. Pure.
    static std::variant<QString, Failure> generate(const QString& json, const Options& options,
                                                   const Renderer& renderer = defaultRenderer());
    // The model alone, as generate renders it.
    static std::variant<Model, Failure> model(const QString& json, const Options& options);
    static std::variant<Model, Failure> model(QByteArrayView utf8, const Options& options);
    // The same over a document read once (ModelType::read; none when it was
    // not valid JSON), so that other options cost no second reading.
    static std::variant<Model, Failure> model(const std::optional<ModelType>& document, const Options& options);
    static std::variant<QString, Failure> generate(const std::optional<ModelType>& document, const Options& options,
                                                   const Renderer& renderer = defaultRenderer());

    // The shape that becomes the top class: an object's, or that of the
    // objects an array (of arrays) leads to.
    static std::shared_ptr<const ModelShape> rootShape(const ModelType& type);

    // The renderers of the four languages.
    static const Renderer& defaultRenderer();

    // The working state of one run.
    class Builder {
    public:
        explicit Builder(bool allOptional) : allOptional_(allOptional) { }

        QString registerShape(const ModelShape& shape, const QString& preferred, bool root);
        void collect(const ModelType& type, const QString& key, QMap<QString, QString>& names, const QString& path);

        QList<ModelClass> classes;
        Uses uses;

    private:
        QString freeClassName(const QString& preferred);

        bool allOptional_;
        QHash<QString, QString> names_;
        QSet<QString> classNames_;
        // Where the search for a free "<name>N" goes on from, per preferred name.
        QHash<QString, int> nextSuffix_;
    };
};

} // namespace mirelto
