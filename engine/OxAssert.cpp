#include "OxAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<unsigned> g_failedChecks{0};

} // namespace

unsigned oxFailedChecks()
{
    return g_failedChecks.load();
}

bool oxAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "ASSERT failure: \"%s\" in %s:%d\n", condition, file, line);
    std::fflush(stderr);
    ++g_failedChecks;
    if (kOxAssertAborts)
        std::abort();
    return false;
}
