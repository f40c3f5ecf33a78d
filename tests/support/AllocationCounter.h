// Counts the program's C++ heap allocations (operator new, on every thread) between Start and
// Stop. Linking kovra_test_allocations replaces the global operator new with a counting one; under
// the address sanitizer, which owns operator new itself, nothing is counted and Counted() is false.
#pragma once

namespace kovra::test::Allocations {

bool Counted();
void Start();
// Allocations since Start.
long Stop();

}  // namespace kovra::test::Allocations
