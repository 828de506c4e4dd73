/*
 * Carries out requests for generated code, either on the spot or as thread pool jobs that share
 * one parsed document. A request takes the next generation number and publishes it in
 * shared_->latest; a job compares it before the work, and again on the application's thread before
 * it touches the worker. Jobs hold the shared state by shared_ptr and the worker by QPointer, so
 * they may outlive the worker.
 */
#include "utilities/models/ModelCodeWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace mirelto {

struct ModelCodeWorker::Shared {
    QString json;
    std::atomic<quint64> latest{0};
    // Jobs take turns; the document is read by the first one that runs.
    std::mutex mutex;
    // The outer optional says whether the text was read, the inner whether it was valid JSON, so a
    // failed reading is not repeated.
    std::optional<std::optional<ModelType>> document;

    const std::optional<ModelType>& read()
    {
        if (!document) {
            document.emplace(ModelType::read(QByteArrayView(json.toUtf8())));
            // Read once; the text is no longer needed here.
            json = QString();
        }
        return *document;
    }
};

ModelCodeWorker::ModelCodeWorker(QString json, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), large_(json.size() > inlineLimit)
{
    shared_->json = std::move(json);
}

ModelCodeWorker::~ModelCodeWorker()
{
    // Jobs still queued see that nobody waits for them.
    shared_->latest = ~quint64(0);
}

void ModelCodeWorker::request(const ModelGenerator::Options& options)
{
    const quint64 generation = ++generation_;
    shared_->latest = generation;
    if (!large_) {
        result_ = ModelGenerator::generate(shared_->read(), options);
        busy_ = false;
        Q_EMIT resultReady();
        return;
    }
    busy_ = true;
    QPointer<ModelCodeWorker> self(this);
    QThreadPool::globalInstance()->start([self, shared = shared_, generation, options] {
        std::lock_guard lock(shared->mutex);
        if (shared->latest != generation)
            return;
        Result result = ModelGenerator::generate(shared->read(), options);
        // Posted to the application object because the worker may be gone by now; the pointer is
        // tested where the result is delivered.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result = std::move(result)]() mutable {
                // A stale result leaves busy_ set, because the newer job is the one to clear it.
                if (!self || self->generation_ != generation)
                    return;
                self->result_ = std::move(result);
                self->busy_ = false;
                Q_EMIT self->resultReady();
            },
            Qt::QueuedConnection);
    });
}

} // namespace mirelto
