#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace mirelto::test {

// One picture to ship for a test: "Empty/dark/notfound" and its size. Light
// pictures are yellow, the others blue.
struct TestPicture {
    QString path;
    QSize size = {100, 50};
};

// Compiles the pictures into a resource file with rcc and registers it where
// the application's own pictures live (":/ui/images"); false when rcc fails.
bool registerPictures(const QList<TestPicture>& pictures);

} // namespace mirelto::test
