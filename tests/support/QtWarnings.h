#pragma once

#include <QStringList>
#include <QtGlobal>

namespace mirelto::test {

// Collects every Qt warning, critical and fatal message sent while it lives
// (from any thread), instead of letting them pass unnoticed on the console.
// One at a time.
class QtWarnings {
public:
    QtWarnings();
    ~QtWarnings();
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    QStringList messages() const;

private:
    QtMessageHandler previous_;
};

// Fails the running test on every warning of the painting machinery (a
// second painter on one device, unbalanced save and restore, a painter left
// active, a recursive repaint), which would otherwise only reach the
// console. The views test executables install it for all their tests.
void failOnPainterWarnings();

// Whether a message is one of those warnings.
bool isPainterWarning(const QString& message);

} // namespace mirelto::test
