// The application object's two desktop events, in a program whose
// application object is MyApplication, as the program's is.
#include "MainWindow.h"
#include "MyApplication.h"
#include "OxStartup.h"

#include <QFileOpenEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Settings and folders of this run only.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
        OxStartup::Prepare();
        static int argc = 1;
        static char name[] = "framelace-application-test";
        static char* argv[] = {name, nullptr};
        app.reset(new MyApplication(argc, argv));
    }
    void TearDown() override { app.reset(); }

    static std::unique_ptr<MyApplication> app;

private:
    QTemporaryDir m_home;
};

std::unique_ptr<MyApplication> ApplicationEnvironment::app;

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class MyApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow;
        ApplicationEnvironment::app->SetMainWindow(window);
    }
    void TearDown() override
    {
        ApplicationEnvironment::app->SetMainWindow(nullptr);
        delete window;
    }

    MainWindow* window = nullptr;
};

} // namespace

TEST_F(MyApplicationTest, FileOpenEventIsStoredForTheWindowAndConsumed)
{
    window->show();
    window->showMinimized();
    QFileOpenEvent first(QStringLiteral("/music/first.mp3"));
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &first));
    QCoreApplication::postEvent(ApplicationEnvironment::app.get(), new QFileOpenEvent(QStringLiteral("/music/Show.FLXPROJ")));
    QCoreApplication::processEvents();
    // The later one replaces the earlier.
    EXPECT_EQ(window->PendingOpenPath(), "/music/Show.FLXPROJ");
}

TEST_F(MyApplicationTest, FileOpenEventBeforeTheWindowTakesTheStandardWay)
{
    ApplicationEnvironment::app->SetMainWindow(nullptr);
    QFileOpenEvent event(QStringLiteral("/music/early.mp3"));
    QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &event);
    EXPECT_TRUE(window->PendingOpenPath().isEmpty());
}

TEST_F(MyApplicationTest, ActivationShowsAHiddenWindowButNotAMinimisedOne)
{
    QEvent activate(QEvent::ApplicationActivate);
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &activate));
    EXPECT_TRUE(window->isVisible());

    window->showMinimized();
    window->hide();
    ASSERT_TRUE(window->isMinimized());
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &activate));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}
