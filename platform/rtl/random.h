#pragma once

#include <cstdint>

namespace rtl {

// One generator per process, guarded by a mutex. Until seeded it starts from seed 0, so an
// unseeded run is reproducible, as on the platform.
void Randomize();                // seed from the clock
void SetRandSeed(uint32_t seed); // the same seed gives the same sequence
int Random(int range);           // uniform in [0, range); 0 when range <= 0

} // namespace rtl
