#include "random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace rtl {

namespace {

struct Generator
{
    std::mutex lock;
    std::mt19937 engine{0};
};

Generator &generator()
{
    static Generator instance;
    return instance;
}

} // namespace

void Randomize()
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    SetRandSeed(uint32_t(ticks) ^ uint32_t(uint64_t(ticks) >> 32));
}

void SetRandSeed(uint32_t seed)
{
    Generator &g = generator();
    std::lock_guard guard(g.lock);
    g.engine.seed(seed);
}

int Random(int range)
{
    if (range <= 0)
        return 0;
    Generator &g = generator();
    std::lock_guard guard(g.lock);
    // Scaling a 32-bit draw keeps the sequence the same for every standard library.
    return int((uint64_t(g.engine()) * uint64_t(range)) >> 32);
}

} // namespace rtl
