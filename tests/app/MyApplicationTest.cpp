// The application object's two desktop events, in a program whose
// application object is MyApplication, as the program's is.
#include "MainWindow.h"
#include "MyApplication.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxStartup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Sends desktop events to a real MyApplication and checks how the main window reacts. The global
// environment redirects the home and settings folders, runs the start-up steps and only then
// builds the application, which all tests share. Each test gets a window of its own, made known
// through SetMainWindow and withdrawn before it is deleted. Events are sent directly where the
// result matters and posted where the event loop has to deliver them.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Settings and folders of this run only.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        // The sound server stays the run's own.
        if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && !qEnvironmentVariableIsSet("PULSE_SERVER"))
            qputenv("PULSE_SERVER", "unix:" + qgetenv("XDG_RUNTIME_DIR") + "/pulse/native");
        // Must come after the sound server's address was built from the old value. Set earlier,
        // that address would point into the temporary folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
        // Runs before the application object exists, because Qt reads attributes such as high-DPI
        // scaling when that object is constructed.
        OxStartup::Prepare();
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // instead of local to this method.
        static int argc = 1;
        static char name[] = "framelace-application-test";
        static char* argv[] = {name, nullptr};
        app.reset(new MyApplication(argc, argv));
    }
    // Destroys the application while the temporary home still exists, and not as late as the
    // destruction of statics.
    void TearDown() override { app.reset(); }

    static std::unique_ptr<MyApplication> app;

private:
    QTemporaryDir m_home;
};

std::unique_ptr<MyApplication> ApplicationEnvironment::app;

// GoogleTest takes ownership of the environment. Registering it builds no application yet; that
// waits for SetUp, when the tests run.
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
        // The application must forget the window before it is deleted, or a later event could
        // reach a dangling pointer.
        ApplicationEnvironment::app->SetMainWindow(nullptr);
        delete window;
    }

    MainWindow* window = nullptr;
};

} // namespace

TEST_F(MyApplicationTest, FileOpenEventIsStoredForTheWindowAndConsumed)
{
    window->show();
    // With the window minimised the path is still pending after the event loop has run, so it can
    // be read back below.
    window->showMinimized();
    QFileOpenEvent first(QStringLiteral("/music/first.mp3"));
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &first));
    // postEvent takes ownership and deletes the event, so this one is on the heap; sendEvent
    // leaves the one on the stack alone.
    QCoreApplication::postEvent(ApplicationEnvironment::app.get(), new QFileOpenEvent(QStringLiteral("/music/Show.FLXPROJ")));
    QCoreApplication::processEvents();
    // The later one replaces the earlier.
    EXPECT_EQ(window->PendingOpenPath(), "/music/Show.FLXPROJ");
}

TEST_F(MyApplicationTest, FileOpenEventBeforeTheWindowTakesTheStandardWay)
{
    // The window still exists but is no longer registered, so its pending path can show that
    // nothing reached it.
    ApplicationEnvironment::app->SetMainWindow(nullptr);
    QFileOpenEvent event(QStringLiteral("/music/early.mp3"));
    QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &event);
    EXPECT_TRUE(window->PendingOpenPath().isEmpty());
}

TEST_F(MyApplicationTest, ActivationShowsAHiddenWindowButNotAMinimisedOne)
{
    // The window has not been shown yet in this test, so its visibility below can only come from
    // the event.
    QEvent activate(QEvent::ApplicationActivate);
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &activate));
    EXPECT_TRUE(window->isVisible());

    window->showMinimized();
    window->hide();
    // Makes sure that hiding kept the minimised state, since the case needs a window that is both.
    ASSERT_TRUE(window->isMinimized());
    EXPECT_TRUE(QCoreApplication::sendEvent(ApplicationEnvironment::app.get(), &activate));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}

namespace {

// Runs the event loop until done() or the time is up; whether done.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so that a condition met in the last round before the time ran out still
    // counts.
    return done();
}

QString Fixture(const char* name)
{
    return QStringLiteral(FRAMELACE_FIXTURES "/project/") + QString::fromLatin1(name);
}

} // namespace

// Played on the sound server's null sink: an audio file the desktop hands
// over opens and plays within a second, a project opens without playing.
TEST_F(MyApplicationTest, FileOpenEventOpensAudioPlayingAndAProjectStill)
{
    window->show();
    OxQmlController* controller = window->controller();
    // Makes the project to be handed over: load, save into the temporary home, close again.
    ASSERT_TRUE(controller->loadFiles({Fixture("second.mp3")}));
    const QString project = QDir(qEnvironmentVariable("HOME")).filePath("Handed.flxproj");
    int button = 0;
    ASSERT_TRUE(controller->saveProjectUrl(QUrl::fromLocalFile(project), button));
    controller->closeProject();

    QCoreApplication::postEvent(ApplicationEnvironment::app.get(), new QFileOpenEvent(Fixture("talk.mp3")));
    EXPECT_TRUE(WaitFor([controller] { return controller->isPlaying(); }, 1000));
    EXPECT_GT(controller->totalFrames(), 0);
    EXPECT_TRUE(window->model()->projectFile().isEmpty());
    // Stops the audio, so that a play seen after the project opens could not be left over from
    // here.
    controller->stop();

    QCoreApplication::postEvent(ApplicationEnvironment::app.get(), new QFileOpenEvent(project));
    // The window is a member, which a lambda cannot capture by name alone; the initialiser copies
    // the pointer.
    EXPECT_TRUE(WaitFor([window = window] { return !window->model()->projectFile().isEmpty(); }, 1000));
    EXPECT_EQ(QFileInfo(window->model()->projectFile()).fileName(), "Handed.flxproj");
    // The condition is never true, so this runs the event loop for the full 600 ms and gives a
    // late play the chance to show itself.
    WaitFor([] { return false; }, 600);
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
}
