// Normalisation: what a measured peak means for a target, the dialog's
// states around its scans, and on real files the level an export has after
// the change the dialog proposed, measured by ffmpeg.
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "AudioTestTools.h"
#include "OxNormalizeDlg.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <cmath>
#include <cstring>

namespace {

using Step = ModalScript::Step;
const auto Press = ModalScript::Press;

const double kStepdB = 20 * std::log10(std::pow(2.0, 0.25));

template <typename T> T* Find(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

QPushButton* DialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    return Find<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// The field of a pair that the layout shows.
QLineEdit* Shown(QWidget* dialog, const char* below, const char* beside)
{
    auto* field = Find<QLineEdit>(dialog, below);
    return field->isVisibleTo(dialog) ? field : Find<QLineEdit>(dialog, beside);
}

// The highest absolute sample of the file decoded to float (so that a peak
// past full scale shows), in dBFS.
double PeakdB(const QString& path)
{
    const QByteArray pcm = runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "f32le", "-acodec", "pcm_f32le", "-"});
    float peak = 0;
    for (int i = 0; i + 4 <= pcm.size(); i += 4) {
        float sample;
        std::memcpy(&sample, pcm.constData() + i, 4);
        peak = std::max(peak, std::fabs(sample));
    }
    return 20 * std::log10(double(peak));
}

class NormalizeTest : public ConvertTest
{
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        OxQmlController::SetNormalizeDialogFactory(OxNormalizeDlg::Create);
    }
    void TearDown() override
    {
        OxQmlController::SetNormalizeDialogFactory(nullptr);
        OxNormalizeDlg::SetClock(nullptr);
        ConvertTest::TearDown();
    }

    void SelectAll()
    {
        controller->setSelectionStart(0);
        controller->setSelectionEnd(double(Document()->GetTotalFrames()));
    }

    // The document's frames many times over: a scan that takes a while.
    OxRepackInfoPtrListPtr LongCopy(int times)
    {
        OxRepackInfoPtrListPtr list = Document()->Select(0, -1);
        for (int i = 1; i < times; ++i)
            list->Append(Document());
        OxRepackInfoPtrList::CalcNewFrameSizes(list, false);
        return list;
    }

    static bool Found(QWidget* dialog)
    {
        return Find<QLabel>(dialog, "labelDecoding")->text() == "Peak volume found.";
    }
};

TEST_F(NormalizeTest, WhatAPeakMeansForATarget)
{
    struct Case
    {
        int peak;
        double target;
        int steps;
        bool accurate;
        const char* peakText;
    };
    // Measured with the copy 16 steps down, as every first scan is.
    const Case cases[] = {
        {1000, 0, 4, true, "-6.2"},    // proposes +4
        {1024, 0, 3, false, "-6.0"},   // on a step boundary: measured again
        {32767, 0, -16, false, "+24.1"}, // clipped: measured again lower
        {2047, -1, -1, true, "-0.0"},  // just below the target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        const OxNormalizeDlg::Evaluation e = OxNormalizeDlg::Evaluate(c.peak, -16, c.target);
        EXPECT_EQ(e.steps, c.steps);
        EXPECT_EQ(e.accurate, c.accurate);
        EXPECT_EQ(OxNormalizeDlg::getdBTextString(20 * std::log10(e.peakRatio)), c.peakText);
        // The proposal never lands above the target.
        if (e.accurate)
            EXPECT_LE(20 * std::log10(e.peakRatio) + e.steps * kStepdB, c.target + 1e-9);
    }
    EXPECT_EQ(OxNormalizeDlg::getdBTextString(3.46), "+3.5");
    EXPECT_EQ(OxNormalizeDlg::getdBTextString(0), "0.0");
    EXPECT_EQ(OxNormalizeDlg::getdBTextString(-12.34), "-12.3");
}

// On real files: the proposal taken, the document exported; ffmpeg finds
// the peak at most one step below the target, never above it.
TEST_F(NormalizeTest, TheExportPeaksJustBelowTheTarget)
{
    struct Case
    {
        const char* name;
        double target;
        bool typed;       // typed into the dialog after the scan, else stored
        int raisedBefore; // steps added to the document first
    };
    const Case cases[] = {{"target 0", 0, false, 0},
                          {"target -3, typed", -3, true, 0},
                          {"past full scale", 0, false, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(fixturePath("convert", "peak10.mp3"));
        SelectAll();
        if (c.raisedBefore)
            controller->stateActionNormalize(c.raisedBefore, "raised");
        const int commands = Stack()->count();
        QSettings().setValue("Settings/NormalizeTargetdB", c.typed ? 0.0 : c.target);

        QString newLevel;
        int steps = 0;
        ModalScript script({[&](QWidget* dialog) {
            if (!Found(dialog))
                return false;
            if (c.typed) {
                QLineEdit* target = Shown(dialog, "lineEditTargetdB", "lineEditTargetdB_2");
                target->selectAll();
                QTest::keyClicks(target, QString::number(c.target));
            }
            newLevel = Shown(dialog, "lineEditLevelChange", "lineEditLevelChange_2")->text();
            steps = Find<QSlider>(dialog, "horizontalSliderLevelChange")->value();
            QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
            return true;
        }});
        controller->actionNormalize();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].kind, "OxNormalizeDlg");
        ASSERT_EQ(Stack()->count(), commands + 1);
        EXPECT_EQ(Stack()->command(commands)->text(), QString("Normalize (%1dB)").arg(newLevel));
        EXPECT_DOUBLE_EQ(QSettings().value("Settings/NormalizeTargetdB").toDouble(), c.target);

        const QString out = Out(QString("normalised%1.mp3").arg(&c - cases));
        ASSERT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(out), false, false));
        const double peak = PeakdB(out);
        EXPECT_LE(peak, c.target + 0.05) << steps;
        EXPECT_GE(peak, c.target - kStepdB - 0.05) << steps;
        // What the dialog said the new level would be.
        EXPECT_NEAR(newLevel.toDouble(), peak, 0.1);
    }
}

// Silence: the lowering is undone and measured again; within the first 7
// seconds by itself, after them on request.
TEST_F(NormalizeTest, SilenceIsMeasuredAgainThenReported)
{
    struct Case
    {
        qint64 laterMs; // the clock after the dialog's start
        const char* box;
    };
    const Case cases[] = {
        {0, "All frames are silent and cannot be normalized.\nTry selecting more frames or manually increasing the "
            "volume and Normalize again.\n\nSetting a target dB level for Normalization that is either very high or "
            "very low may also cause this error."},
        // Past 7 s; a clock that a day's change sets back would never get here.
        {8000, "Peak volume level calculation failed, press Re-calculate to try again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laterMs);
        Open(fixturePath("convert", "peak10.mp3"));
        Install(silenceOf(m_source, 300));
        SelectAll();
        const int commands = Stack()->count();
        int calls = 0;
        OxNormalizeDlg::SetClock([&] { return calls++ == 0 ? qint64(0) : c.laterMs; });
        int bar = -1;
        int proposal = -1;
        QStringList boxes;
        // The box may come before the dialog was first seen: each step
        // takes whichever window it meets.
        const Step answer = [&](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (!boxes.isEmpty()) {
                bar = Find<QProgressBar>(window, "progressBarDecoding")->value();
                EXPECT_TRUE(Find<QPushButton>(window, "pushButtonRecalc")->isEnabled());
                proposal = Find<QSlider>(window, "horizontalSliderLevelChange")->value();
                EXPECT_FALSE(DialogButton(window, QDialogButtonBox::Ok)->isEnabled());
                static_cast<QDialog*>(window)->reject();
            }
            return true;
        };
        ModalScript script({answer, answer, answer});
        controller->actionNormalize();
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(proposal, 0);
        // Silent: done; failed: waiting for Re-calculate.
        EXPECT_EQ(bar, c.laterMs > 0 ? 0 : 100);
        EXPECT_EQ(Stack()->count(), commands);
    }
}

// Stop: the cancelled message and no proposal; what the stopped scan found
// so far is never taken for a result.
TEST_F(NormalizeTest, AStoppedScanProposesNothing)
{
    Open(fixturePath("convert", "tone20.mp3"));
    Install(LongCopy(40));
    SelectAll();
    const int commands = Stack()->count();
    bool stale = false;
    QElapsedTimer since;
    ModalScript script({[&](QWidget* dialog) {
                            // After this step: the click opens a box.
                            QPushButton* stop = Find<QPushButton>(dialog, "pushButtonStop");
                            QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
                            return true;
                        },
                        Press(QMessageBox::Ok), [&](QWidget* dialog) {
                            // Time for a stale report to arrive.
                            if (!since.isValid())
                                since.start();
                            if (since.elapsed() < 300)
                                return false;
                            stale = !Find<QLineEdit>(dialog, "lineEditPeak")->text().isEmpty()
                                || Find<QSlider>(dialog, "horizontalSliderLevelChange")->value() != 0;
                            EXPECT_EQ(Find<QProgressBar>(dialog, "progressBarDecoding")->value(), 0);
                            EXPECT_TRUE(Find<QPushButton>(dialog, "pushButtonRecalc")->isEnabled());
                            EXPECT_FALSE(Find<QPushButton>(dialog, "pushButtonStop")->isEnabled());
                            EXPECT_FALSE(DialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
                            static_cast<QDialog*>(dialog)->reject();
                            return true;
                        }});
    controller->actionNormalize();
    ASSERT_EQ(script.seen.size(), 3u);
    EXPECT_EQ(script.seen[1].text, "Peak volume level calculation cancelled, press Re-calculate to try again");
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_FALSE(stale);
    EXPECT_EQ(Stack()->count(), commands);
}

// Re-calculate while a scan runs, and a dialog that goes while scanning:
// the old scan is stopped, its report dropped, the copy left alone.
TEST_F(NormalizeTest, OnlyTheCurrentScanCounts)
{
    Open(fixturePath("convert", "peak10.mp3"));
    {
        OxNormalizeDlg dialog(LongCopy(20), window);
        // Gone while its scan runs: stopped and waited for.
    }
    OxNormalizeDlg dialog(LongCopy(20), window);
    QPushButton* recalc = Find<QPushButton>(&dialog, "pushButtonRecalc");
    // Re-calculate comes with a target change, which offers it.
    Find<QLineEdit>(&dialog, "lineEditTargetdB")->setText("-3.0");
    ASSERT_TRUE(recalc->isEnabled());
    ModalScript script({});
    recalc->click();
    ASSERT_TRUE(WaitFor([&] { return Found(&dialog); }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(script.seen.size(), 0u);
    // One measurement of the whole copy: the source's peak as ffmpeg finds
    // it, and the whole steps that stay at or below -3 dB.
    const double peak = Find<QLineEdit>(&dialog, "lineEditPeak")->text().toDouble();
    EXPECT_NEAR(peak, PeakdB(fixturePath("convert", "peak10.mp3")), 0.1);
    const int steps = Find<QSlider>(&dialog, "horizontalSliderLevelChange")->value();
    EXPECT_EQ(steps, int(std::floor((-3.0 - peak) / kStepdB)));
    dialog.reject();
}

} // namespace
