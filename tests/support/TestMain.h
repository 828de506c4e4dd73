#pragma once

namespace mirelto::test {

// Points every per-user location at a throwaway folder and installs an
// in-memory settings store, so no test reads or writes the user's own files.
// Runs before the application object exists.
void prepareEnvironment();

int runAll(int argc, char** argv);

// The throwaway home of this test process.
const char* scratchHome();

} // namespace mirelto::test
