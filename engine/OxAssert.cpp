/*
 * Logs a failed check and counts it for the calling thread, then aborts or returns false.
 */
#include "OxAssert.h"

#include <cstdio>
#include <cstdlib>

namespace {

thread_local unsigned t_failedChecks = 0;

} // namespace

unsigned oxFailedChecks()
{
    return t_failedChecks;
}

bool oxAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "ASSERT failure: \"%s\" in %s:%d\n", condition, file, line);
    // Flushed first, because abort need not flush streams.
    std::fflush(stderr);
    ++t_failedChecks;
    if (kOxAssertAborts)
        std::abort();
    return false;
}
