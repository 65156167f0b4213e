// Heap allocation counting for the tests and benchmarks that show a path
// allocates nothing. Link allocation_count.cpp into the program: it replaces
// the global operator new with one that counts every call.
#pragma once

namespace testing_support {

// Number of global operator new calls since the program started.
long allocationCount();

}  // namespace testing_support
