#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace mirelto::BundledImages {

// A picture shipped with the application: ":/ui/images/<folder>/<name>.png",
// or drawn artwork in "<name>.svg" made into a picture 512 pixels on its
// longer side. Each folder and name is looked up once; absent pictures are
// remembered.
std::optional<QImage> image(const QString& folder, const QString& name);

// How many times the resources were read; for tests.
int lookups();

} // namespace mirelto::BundledImages
