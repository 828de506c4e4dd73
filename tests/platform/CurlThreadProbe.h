#pragma once

namespace mirelto::test {

// How many libcurl calls (handles, transfers, polling, shares) ran on the
// main thread since the test process started.
int curlCallsOnMainThread();

} // namespace mirelto::test
