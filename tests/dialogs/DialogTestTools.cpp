#include "DialogTestTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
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
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
        if (QApplication::activeModalWidget() == &dialog)
            answer(dialog);
        else {
            ADD_FAILURE() << "the dialog is not the active modal widget";
            dialog.done(-1);
        }
    });
    return dialog.exec();
}

QPoint FindLink(QLabel* label)
{
    if (!QTest::qWaitForWindowExposed(label->window()))
        return QPoint(-1, -1);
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
