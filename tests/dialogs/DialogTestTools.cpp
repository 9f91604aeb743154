#include "DialogTestTools.h"

#include "OxFileTypeFactory.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QTimer>

void DialogTest::SetUp()
{
    ASSERT_TRUE(m_settingsDir.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Ox Software Ltd"));
    QCoreApplication::setApplicationName(QStringLiteral("Framelace"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

int ExecDriven(QDialog& dialog, const std::function<void()>& steps)
{
    QPointer<QDialog> open(&dialog);
    QTimer::singleShot(0, &dialog, steps);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [open] {
        ADD_FAILURE() << "the dialog was left open";
        if (open)
            open->reject();
    });
    watchdog.start(10000);
    return dialog.exec();
}

OxFrameSizeInfoPtr Mp3Format()
{
    OxMPEG4AudioConfig none = {};
    return OxFrameSizeInfo_Factory(0, 0, 0, none);
}

OxFrameSizeInfoPtr AacFormat()
{
    OxMPEG4AudioConfig config = {};
    config.object_type = 2;
    config.sample_rate = 48000;
    config.channels = 2;
    config.frame_length = 1024;
    return OxFrameSizeInfo_Factory(12, 48000, 2, config);
}
