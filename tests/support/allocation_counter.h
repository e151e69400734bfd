// Counts heap allocations made through operator new on the calling thread between start and
// stop. Linking it replaces the global operator new of the test program.
#pragma once

namespace testsupport {

void startCountingAllocations();
// Stops counting and returns how many allocations were made since the start.
int stopCountingAllocations();

}  // namespace testsupport
