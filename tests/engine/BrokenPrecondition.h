// Calls that break a precondition of the engine: where assertions end the
// program (Debug, sanitizer and fuzzer builds) the call must end it; in
// release builds the failed check is logged and the call refused or
// clamped, and `held` tells whether the result is the refusal expected.
#pragma once

#include "OxAssert.h"

#include <gtest/gtest.h>

#include <string>

#define EXPECT_BROKEN_PRECONDITION(call, held)                                                  \
    do {                                                                                         \
        if (kOxAssertAborts) {                                                                   \
            EXPECT_DEATH(call, "ASSERT failure");                                                \
        } else {                                                                                 \
            ::testing::internal::CaptureStderr();                                                \
            call;                                                                                \
            const std::string logged = ::testing::internal::GetCapturedStderr();                 \
            EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << #call << " logged nothing"; \
            EXPECT_TRUE(held) << #call;                                                          \
        }                                                                                        \
    } while (0)
