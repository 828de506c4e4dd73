#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace mirelto {

// What is done with a rendered request card: PNG bytes, the clipboard, a
// file chosen by the user, or a file written to share.
namespace ShareRenderer {

// The name of the folder shared cards are written to.
inline constexpr char shareFolderName[] = "MirelTo Share";

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    // What went wrong, for the user; empty on success.
    QString error;
    // The file written.
    QString path;
};

// The image as PNG; empty when it cannot be encoded.
QByteArray png(const QImage& image);
// Puts the PNG (and the image itself) on the clipboard, no text; false
// without a PNG.
bool copy(const QImage& image);
// Asks where to save, offering `name` and PNG only, and writes the file.
Outcome save(const QImage& image, const QString& name);
// The per-user folder shared files go to: in $XDG_RUNTIME_DIR, else in the
// cache location.
QString shareFolder();
// Writes the PNG as `name` into `folder` (owner-only, a link refused), puts
// its address on the clipboard as a URI list and reveals the folder.
Outcome share(const QImage& image, const QString& name, const QString& folder = shareFolder());

} // namespace ShareRenderer

} // namespace mirelto
