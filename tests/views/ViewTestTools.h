// What the views' tests share: a document whose levels a test sets frame by
// frame, the editing form wired to the controller as the main window wires
// it, and reading pictures back in device pixels.
#pragma once

#include "ControllerHarness.h"
#include "OxAudioFragmentList.h"

#include <QColor>
#include <QImage>
#include <QPalette>

#include <vector>

class OxFrameEditForm;
class OxFrameWidget;
class QWidget;

// A fragment list over an edit list (silence, unless given) whose display
// levels and edit points are set per frame; counts the levels read through
// the drawing cursor, so that a test sees how many columns were drawn.
class ScriptedLevels : public OxAudioFragmentList
{
public:
    explicit ScriptedLevels(OxRepackInfoPtrListPtr list);

    qint16 GetPowerLevel(qint64 frame) override;
    qint16 GetFirstPowerLevel(qint64 frame, bool* isStart) override;
    qint16 GetNextPowerLevel(bool* isStart) override;

    std::vector<qint16> levels;
    std::vector<bool> editPoints;
    int reads = 0;

private:
    qint64 m_cursor = -1;
};

// The editing form over the harness's model and controller, shown
// offscreen at 900 x 420 logical pixels.
class FormTest : public ControllerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs a document the way the file flows and the window do, after
    // closing the one before.
    void Install(OxAudioFragmentListPtr list);
    // A silent MP3 document of frames frames with scripted levels, all
    // level at first, installed.
    ScriptedLevels* InstallLevels(qint64 frames, qint16 level = 0);

    OxFrameWidget* frameView() const;
    // The device pixel ratio (Qt's scale factor).
    static int Ratio();
    OxFrameEditForm* form = nullptr;
};

// The palette with a dark window and light text.
QPalette DarkPalette(QPalette palette);
// The widget as it paints now, in device pixels.
QImage Grab(QWidget* widget);
// The colour of a pixel without alpha, for comparisons.
QRgb Rgb(const QImage& image, int x, int y);
