/*
 * Prepares the process once, then gives each test its own folders and document. A global
 * environment builds the application and loads the AAC library before the first test runs.
 * HarnessTest::SetUp then points the home folders and the QSettings paths into a new temporary
 * folder, and only after that may MakeDocument run, because the controller reads its settings as
 * it is made. TearDown deletes the document while that folder still exists, because the controller
 * writes its settings as it goes.
 */
#include "ControllerHarness.h"

#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxLibavLoad.h"
#include "OxPlayThread.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"
#include "OxQmlModel.h"
#include "OxStartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QWidget>

namespace {

// The program's start-up steps, then its application object, offscreen.
class HarnessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Both variables are filled in only when empty, so a caller can still choose another
        // platform or runtime folder.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && m_runtime.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        OxStartup::Prepare();
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // must outlast SetUp.
        static int argc = 1;
        static char name[] = "framelace-controller-test";
        static char* argv[] = {name, nullptr};
        m_app.reset(new QApplication(argc, argv));
        if (!gp_OxLibavLoad)
            gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY);
    }
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QApplication> m_app;
};

// Initialising this constant is what registers the environment, before main runs. GoogleTest takes
// ownership and deletes it.
const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

} // namespace

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << value.typeName() << ' ' << value.toString().toStdString();
}

void HarnessTest::SetUp()
{
    m_root.reset(new QTemporaryDir);
    ASSERT_TRUE(m_root->isValid());
    const QString root = m_root->path();
    for (const char* folder : {"home", "config", "data", "cache", "settings", "system-settings"})
        ASSERT_TRUE(QDir(root).mkpath(folder));
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, root + "/settings");
        QSettings::setPath(format, QSettings::SystemScope, root + "/system-settings");
    }
    // A player left installed by an earlier test would play here.
    TestPlayer::Uninstall();
}

void HarnessTest::TearDown()
{
    DestroyDocument();
    TestPlayer::Uninstall();
}

void HarnessTest::MakeDocument(bool bind)
{
    window = new QWidget;
    // QObject deletes children in the order they were added, so making the model first is what
    // lets it go before the controller.
    model = new OxQmlModel(window);
    controller = new OxQmlController(window);
    if (bind)
        controller->setModel(model);
}

void HarnessTest::DestroyDocument()
{
    // Deleting null does nothing, so this also serves tests that made no document, or that already
    // destroyed theirs before TearDown.
    delete window;
    window = nullptr;
    model = nullptr;
    controller = nullptr;
}

void HarnessTest::InstallDocument(OxRepackInfoPtrListPtr list, const QString& projectFile)
{
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(list.get());
    view->SetRepackInfoPtrList(list);
    model->SetAudioFragmentList(view);
    model->setProjectFile(projectFile);
    controller->RaiseCalcViews();
}

OxRepackInfoPtrListPtr HarnessTest::SilentList(qint64 frames)
{
    OxMPEG4AudioConfig unused{};
    // MPEG-1 (0), 44.1 kHz (0), joint stereo (1).
    OxFrameSizeInfoPtr format = OxFrameSizeInfo_Factory(0, 0, 1, unused);
    OxRepackInfoPtr fragment = OxSetTotalSilentFrames_Factory(format, frames)->GetSilentFragment(frames);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(fragment);
    list->Append(fragment);
    return list;
}

QString HarnessTest::SettingsFile() const
{
    // Follows the path QSettings builds for its native format on Unix: folder, organisation,
    // application. The names are read at call time, so they must already be set.
    return m_root->path() + "/settings/" + QCoreApplication::organizationName() + "/"
        + QCoreApplication::applicationName() + ".conf";
}

QString HarnessTest::Home() const
{
    return m_root->path() + "/home";
}

void ControllerTest::SetUp()
{
    HarnessTest::SetUp();
    MakeDocument();
}
