#include "support/QtWarnings.h"

#include <QMutex>

namespace mirelto::test {

namespace {

QMutex mutex;
QStringList* collected = nullptr;
QtMessageHandler passOn = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&mutex);
        if (collected)
            collected->append(message);
    }
    if (passOn)
        passOn(type, context, message);
}

} // namespace

QtWarnings::QtWarnings()
{
    QMutexLocker lock(&mutex);
    Q_ASSERT(!collected);
    collected = new QStringList;
    previous_ = qInstallMessageHandler(handler);
    passOn = previous_;
}

QtWarnings::~QtWarnings()
{
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&mutex);
    delete collected;
    collected = nullptr;
    passOn = nullptr;
}

QStringList QtWarnings::messages() const
{
    QMutexLocker lock(&mutex);
    return collected ? *collected : QStringList();
}

} // namespace mirelto::test
