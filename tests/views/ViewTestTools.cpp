/*
 * Builds what the view tests stand on: a document with levels set by hand, a shown form wired to
 * the controller, and pixels read back as plain colours. A test installs a document, which goes to
 * the model and the form alike, then changes levels through the returned pointer and grabs the
 * widget.
 */
#include "ViewTestTools.h"

#include "WindowWiring.h"

#include "OxFrameEditForm.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>
#include <QTest>

#include <cmath>

ScriptedLevels::ScriptedLevels(OxRepackInfoPtrListPtr list)
{
    SetRepackInfoPtrList(list);
    // Both vectors get one entry per frame here; the reads index them unchecked, so they must keep
    // that length.
    levels.assign(size_t(list->GetTotalFrames()), 0);
    editPoints.assign(levels.size(), false);
}

qint16 ScriptedLevels::GetPowerLevel(qint64 frame)
{
    return levels[size_t(frame)];
}

qint16 ScriptedLevels::GetFirstPowerLevel(qint64 frame, bool* isStart)
{
    m_cursor = frame;
    ++reads;
    if (isStart)
        *isStart = editPoints[size_t(frame)];
    return levels[size_t(frame)];
}

// Steps before reading: after a first read at 5 this returns frame 6. Past the end it gives 0 and
// counts no read.
qint16 ScriptedLevels::GetNextPowerLevel(bool* isStart)
{
    ++m_cursor;
    if (m_cursor >= qint64(levels.size())) {
        if (isStart)
            *isStart = false;
        return 0;
    }
    ++reads;
    if (isStart)
        *isStart = editPoints[size_t(m_cursor)];
    return levels[size_t(m_cursor)];
}

void FormTest::SetUp()
{
    ControllerTest::SetUp();
    form = new OxFrameEditForm;
    form->setModel(model);
    form->setController(controller);
    ConnectLikeTheWindow(controller, form);
    form->SetAudioFragmentList(model->GetAudioFragmentList());
    form->resize(900, 420);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
}

void FormTest::TearDown()
{
    // The form goes first, while the controller and model it was given still exist.
    delete form;
    form = nullptr;
    ControllerTest::TearDown();
}

void FormTest::Install(OxAudioFragmentListPtr list)
{
    controller->closeProject();
    model->SetAudioFragmentList(list);
    model->setProjectFile(QString());
    controller->RaiseCalcViews();
    form->SetAudioFragmentList(list);
}

ScriptedLevels* FormTest::InstallLevels(qint64 frames, qint16 level)
{
    // The installed list pointer owns this object; the raw pointer returned is only for changing
    // it.
    auto* levels = new ScriptedLevels(SilentList(frames));
    levels->levels.assign(size_t(frames), level);
    Install(OxAudioFragmentListPtr(levels));
    return levels;
}

OxFrameWidget* FormTest::frameView() const
{
    return form->ui->widgetMP3Frames;
}

int FormTest::Ratio()
{
    return int(qApp->devicePixelRatio());
}

QPalette DarkPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, QColor("#202020"));
    palette.setColor(QPalette::WindowText, QColor("#f0f0f0"));
    return palette;
}

QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Rgb(const QImage& image, int x, int y)
{
    // Drops the alpha byte: 0xFF00FA00 becomes 0x00FA00.
    return image.pixel(x, y) & 0xFFFFFF;
}
