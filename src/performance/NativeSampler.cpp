#include "performance/NativeSampler.h"

namespace mirelto {

NativeSampler::NativeSampler(QObject* parent) : QObject(parent), queue_(new QThread(this))
{
    queue_->setObjectName(QStringLiteral("mirelto.sampler"));
}

NativeSampler::~NativeSampler()
{
    if (queue_->isRunning()) {
        queue_->quit();
        queue_->wait();
    }
}

} // namespace mirelto
