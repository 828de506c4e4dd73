#pragma once

#include "utilities/models/ModelGenerator.h"

#include <QObject>

#include <memory>
#include <optional>
#include <variant>

namespace mirelto {

// Generates the model code of one body for the options asked last. A small
// body is generated at once; a large one on a worker thread, where its
// document is read once and each later request only builds and renders, and
// a request overtaken by a newer one is skipped or its result dropped.
class ModelCodeWorker : public QObject {
    Q_OBJECT
public:
    using Result = std::variant<QString, ModelGenerator::Failure>;
    // Bodies up to this many UTF-16 units are generated on the calling thread.
    static constexpr qsizetype inlineLimit = 64 * 1024;

    explicit ModelCodeWorker(QString json, QObject* parent = nullptr);
    ~ModelCodeWorker() override;

    void request(const ModelGenerator::Options& options);
    // The result of the latest request once it is there.
    const std::optional<Result>& result() const { return result_; }
    bool busy() const { return busy_; }

Q_SIGNALS:
    void resultReady();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::optional<Result> result_;
    bool large_;
    quint64 generation_ = 0;
    bool busy_ = false;
};

} // namespace mirelto
