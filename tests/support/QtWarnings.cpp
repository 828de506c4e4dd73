/*
 * Hooks Qt's process-wide message handler in two independent ways: one gathers messages for the
 * lifetime of an object, the other turns painter warnings into test failures from its installation
 * on. Both hand each message to the handler they replaced, so they can be stacked. The list is
 * guarded by a mutex and exists just while a collector lives.
 */
#include "support/QtWarnings.h"

#include <gtest/gtest.h>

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

QtMessageHandler beforePainterCheck = nullptr;

void painterCheck(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isPainterWarning(message))
        ADD_FAILURE() << "Qt painting warning: " << message.toStdString();
    if (beforePainterCheck)
        beforePainterCheck(type, context, message);
}

} // namespace

bool isPainterWarning(const QString& message)
{
    return message.startsWith(u"QPainter") || message.startsWith(u"QPaintDevice")
        || message.contains(u"Recursive repaint") || message.contains(u"active painter");
}

void failOnPainterWarnings()
{
    // A second installation would make painterCheck its own predecessor and recurse without end.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    beforePainterCheck = qInstallMessageHandler(painterCheck);
}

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
    // The old handler goes back first; a call already waiting in handler for the lock then finds
    // null, not a freed list.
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
