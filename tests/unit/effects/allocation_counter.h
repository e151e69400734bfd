// Counts heap allocations made through operator new on the calling thread between start and
// stop (the test binary replaces the global operator new for this).
#pragma once

namespace effects_test {

void startCountingAllocations();
// Stops counting and returns how many allocations were made since the start.
int stopCountingAllocations();

}  // namespace effects_test
