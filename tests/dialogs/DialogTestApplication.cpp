// The application every dialog test runs in: offscreen Qt with the program's
// names and version, its settings in a private folder, and web pages opened
// through a recording stub of xdg-open found first in PATH.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class DialogTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("PATH", QByteArray(FRAMELACE_TEST_STUBS ":") + qgetenv("PATH"));
        qputenv("FRAMELACE_OPENED_URLS", m_dir.filePath("opened.txt").toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        QCoreApplication::setOrganizationName("Ox Software Ltd");
        QCoreApplication::setApplicationName("Framelace");
        QCoreApplication::setApplicationVersion("3.2.5.137");
        static int argc = 1;
        static char name[] = "framelace-dialog-test";
        static char* argv[] = {name, nullptr};
        m_app.reset(new QApplication(argc, argv));
    }
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QApplication> m_app;
};

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new DialogTestEnvironment);

} // namespace
