#pragma once

#include <functional>

namespace mirelto::Parallel {

// The most threads one piece of work is spread over.
constexpr int most = 8;

// Threads worth spreading work over: the processor's, at most `most`.
int width();

// Runs part(0) … part(parts - 1) and returns once all are done: part 0 on
// the calling thread, the others on a pool of their own that runs only such
// parts, which wait on nothing, so a caller on any thread (a pool's
// included) cannot stall for want of threads.
void run(int parts, const std::function<void(int)>& part);

} // namespace mirelto::Parallel
