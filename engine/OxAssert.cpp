#include "OxAssert.h"

#include <cstdio>
#include <cstdlib>

void oxAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "ASSERT failure: \"%s\" in %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
