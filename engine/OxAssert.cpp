#include "OxAssert.h"

#include <cstdio>
#include <cstdlib>

bool oxAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "ASSERT failure: \"%s\" in %s:%d\n", condition, file, line);
    std::fflush(stderr);
    if (kOxAssertAborts)
        std::abort();
    return false;
}
