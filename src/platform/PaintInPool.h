#pragma once

#include <functional>

namespace mirelto {

// Runs `paint` on a thread of the global pool and waits for it to finish.
// Qt's raster engine hands every batch of more than about a hundred spans of
// an antialiased fill to the global pool and waits for the pieces, unless it
// already runs on a pool thread; for drawings of a few hundred pixels those
// hand-offs cost several times the painting itself. `paint` may only touch
// images and what the caller does not use meanwhile. With no pool thread
// free it paints here instead.
void paintInPool(const std::function<void()>& paint);

} // namespace mirelto
