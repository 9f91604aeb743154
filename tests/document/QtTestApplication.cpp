// The QApplication every document test runs in and the AAC helper library,
// both made ready before the first test.
#include "OxLibavLoad.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "framelace-document-test";
        static char* argv[] = {name, nullptr};
        m_app.reset(new QApplication(argc, argv));
        if (!gp_OxLibavLoad)
            gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY);
        ASSERT_TRUE(gp_OxLibavLoad->IsAvailable());
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
