// The QApplication every GUI test runs in, made ready before the first test;
// with FRAMELACE_AAC_LIBRARY defined also the AAC helper library.
#ifdef FRAMELACE_AAC_LIBRARY
#include "OxLibavLoad.h"
#endif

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
#ifdef FRAMELACE_AAC_LIBRARY
        if (!gp_OxLibavLoad)
            gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY);
        ASSERT_TRUE(gp_OxLibavLoad->IsAvailable());
#endif
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
