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

} // namespace mirelto::test
