/*
 * Gives the dialog tests a clean start and lets them act on dialogs as a user would, with mouse
 * events and a running event loop. Opened addresses come back through the file named in
 * FRAMELACE_OPENED_URLS, so SetUp deletes that file and OpenedUrls polls it. The mouse helpers
 * need a label whose window is already shown.
 */
#include "DialogTestTools.h"

#include "OxFileTypeFactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QtTest>

void DialogTest::SetUp()
{
    QSettings().clear();
    QFile::remove(qEnvironmentVariable("FRAMELACE_OPENED_URLS"));
}

QStringList OpenedUrls(int count)
{
    QStringList urls;
    QElapsedTimer timer;
    timer.start();
    // Reads at least once, even for a count of 0; while the file is missing the list stays empty.
    do {
        QApplication::processEvents();
        QFile record(qEnvironmentVariable("FRAMELACE_OPENED_URLS"));
        if (record.open(QIODevice::ReadOnly | QIODevice::Text))
            urls = QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
        if (urls.size() >= count)
            break;
        QThread::msleep(20);
    } while (timer.elapsed() < 5000);
    return urls;
}

int ExecAndAnswer(QDialog& dialog, std::function<void(QDialog&)> answer)
{
    QPointer<QDialog> open(&dialog);
    // exec() blocks, so the answer is queued first and runs from the dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
        if (QApplication::activeModalWidget() == &dialog)
            answer(dialog);
        else {
            ADD_FAILURE() << "the dialog is not the active modal widget";
            dialog.done(-1);
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Holds a QPointer because the dialog may delete itself; the pointer is then null.
    QObject::connect(&watchdog, &QTimer::timeout, [open] {
        ADD_FAILURE() << "the dialog was left open";
        if (open)
            open->reject();
    });
    watchdog.start(10000);
    return dialog.exec();
}

QPoint FindLink(QLabel* label)
{
    if (!QTest::qWaitForWindowExposed(label->window()))
        return QPoint(-1, -1);
    // A link narrower than 2 pixels or lower than 3 could slip through this grid.
    for (int y = 1; y < label->height(); y += 3) {
        for (int x = 1; x < label->width(); x += 2) {
            QTest::mouseMove(label, QPoint(x, y));
            if (label->cursor().shape() == Qt::PointingHandCursor)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

bool ClickLink(QLabel* label)
{
    const QPoint link = FindLink(label);
    if (link.x() < 0)
        return false;
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, link);
    return true;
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
