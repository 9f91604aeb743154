// The AAC helper library built here, loaded once before the tests of a
// program that opens AAC sources.
#include "OxLibavLoad.h"

#include <gtest/gtest.h>

namespace {

class AacLibraryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY);
        ASSERT_TRUE(gp_OxLibavLoad->IsAvailable());
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AacLibraryEnvironment);

} // namespace
