// The editing form's read-outs driven through the controller: the position
// and span LCDs (compared, as pictures, with an LCD showing the expected
// text), their digit places, the buttons, and the track and fragment
// fields, for MP3 at 44.1 and 22.05 kHz and for AAC.
#include "ViewTestTools.h"

#include "OxAudioFile.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxFrameEditForm.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagProperty.h"
#include "ui_OxFrameEditForm.h"

#include <QDir>
#include <QLCDNumber>

namespace {

// Whether an LCD shows text: its picture equals that of an LCD made alike
// showing the text.
::testing::AssertionResult Shows(QLCDNumber* lcd, const QString& text)
{
    QLCDNumber reference;
    reference.setDigitCount(lcd->digitCount());
    reference.setSmallDecimalPoint(lcd->smallDecimalPoint());
    reference.setSegmentStyle(lcd->segmentStyle());
    reference.setFrameShape(lcd->frameShape());
    reference.setPalette(lcd->palette());
    reference.resize(lcd->size());
    reference.display(text);
    if (Grab(lcd) == Grab(&reference))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lcd->objectName().toStdString() << " does not show \""
                                         << text.toStdString() << "\"";
}

} // namespace

class FormReadoutTest : public FormTest
{
protected:
    Ui::FrameEditForm* ui() const { return form->ui; }

    // A document of the source's first frames, or of silence in its format.
    void InstallSource(const char* family, const char* name, qint64 frames, bool silence)
    {
        OxAudioFilePtr file = openSource(fixturePath(family, name));
        ASSERT_TRUE(file);
        OxRepackInfoPtrListPtr list = silence ? silenceOf(file, frames) : listOf(file, {{0, frames}});
        OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(list.get());
        view->SetRepackInfoPtrList(list);
        Install(view);
    }

    void AddTrack(qint64 start, qint64 end, const QString& title)
    {
        OxTagPropertyPtr track(new OxTagProperty);
        track->setStartFrame(start);
        track->setEndFrame(end);
        track->setTrackTitle(title);
        model->GetFileProperties()->AppendTrack(track);
        controller->RaiseTrackInfoUpdated();
    }

    QStringList TrackFields() const
    {
        return {ui()->lineEditTrackNo->text(), ui()->lineEditTrackName->text(), ui()->lineEditTrackLocation->text(),
                ui()->lineEditTrackDuration->text()};
    }
    QStringList FragmentFields() const
    {
        return {ui()->lineEditPartNo->text(), ui()->lineEditSourceFile->text(), ui()->lineEditFileLocation->text(),
                ui()->lineEditFileDuration->text()};
    }
};

TEST_F(FormReadoutTest, NoDocumentShowsEmptyReadOuts)
{
    EXPECT_EQ(ui()->lcdTimer->digitCount(), 10);
    EXPECT_EQ(ui()->lcdTimerSel->digitCount(), 5);
    EXPECT_TRUE(Shows(ui()->lcdTimer, ""));
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, ""));
    const QSize twice = 2 * ui()->lcdTimer->sizeHint();
    EXPECT_GE(ui()->lcdTimer->minimumWidth(), twice.width());
    EXPECT_GE(ui()->lcdTimerSel->minimumWidth(), twice.width());
    for (QWidget* button : {ui()->buttonSelectionStart, ui()->buttonSelectionEnd, ui()->buttonTrackStart,
                            ui()->buttonTrackEnd, ui()->buttonTrackSplit, ui()->buttonDeleteTrack})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(TrackFields(), QStringList({"", "", "", ""}));
    EXPECT_EQ(FragmentFields(), QStringList({"", "", "", ""}));
    // The six buttons share the widest one's width.
    EXPECT_EQ(ui()->buttonSelectionStart->width(), ui()->buttonDeleteTrack->width());
}

TEST_F(FormReadoutTest, PositionAndSpanOfAnMp3Document)
{
    InstallLevels(8000);
    EXPECT_TRUE(ui()->buttonSelectionStart->isEnabled());
    EXPECT_TRUE(ui()->buttonTrackStart->isEnabled());
    EXPECT_FALSE(ui()->buttonDeleteTrack->isEnabled());
    // 7168 frames of 1152 samples at 44.1 kHz: 187,245 ms, shown rounded.
    controller->setScrollFrame(7168);
    EXPECT_EQ(ui()->lcdTimer->digitCount(), 9);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:03:07.25"));
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, "00.00"));
    // 2297 frames are 60,003 ms: a minute, right-aligned in as many places.
    controller->setSelectionStart(100);
    controller->setSelectionEnd(2397);
    EXPECT_EQ(ui()->lcdTimerSel->digitCount(), 9);
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, "01:00.00"));
    controller->setSelectionEnd(2396);
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, "59.98"));
    // An end before the start is no span.
    controller->setSelectionStart(3000);
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, "00.00"));
}

TEST_F(FormReadoutTest, TenHoursTakeOneMoreDigitPlace)
{
    InstallSource("mp3", "cbr128_joint.mp3", 1378200, true);
    controller->setScrollFrame(1378125);
    EXPECT_EQ(ui()->lcdTimer->digitCount(), 10);
    EXPECT_EQ(ui()->lcdTimerSel->digitCount(), 10);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "10:00:00.00"));
    EXPECT_EQ(ui()->lcdTimer->size(), 2 * ui()->lcdTimer->sizeHint());
    controller->setScrollFrame(100);
    EXPECT_EQ(ui()->lcdTimer->digitCount(), 9);
    EXPECT_EQ(ui()->lcdTimerSel->digitCount(), 9);
    EXPECT_EQ(ui()->lcdTimer->size(), 2 * ui()->lcdTimer->sizeHint());
}

TEST_F(FormReadoutTest, WholeSecondsWhilePlaying)
{
    // The source location field follows the same rule.
    InstallLevels(8000);
    controller->setScrollFrame(200);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:05.22"));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:05.22");
    controller->setPlayState(OxQmlController::OxPlaying);
    controller->setDblScrollFrame(200.4);
    controller->setDblScrollFrame(201.2);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:05.  "));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:05.  ");
    controller->setDblScrollFrame(202.5);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:05.  "));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:05.  ");
    controller->setDblScrollFrame(240.5);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:06.  "));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:06.  ");
    controller->setPlayState(OxQmlController::OxStopped);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:06.27"));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:06.27");
}

TEST_F(FormReadoutTest, TrackAndFragmentFields)
{
    const QString path = fixturePath("mp3", "cbr128_joint.mp3");
    OxAudioFilePtr file = openSource(path);
    ASSERT_TRUE(file);
    // 50 frames of the file, 40 of silence, 30 more of the file.
    OxRepackInfoPtrListPtr list = listOf(file, {{0, 50}});
    list->Append(silenceOf(file, 40)->GetStdList()->back());
    list->Append(listOf(file, {{50, 30}})->GetStdList()->back());
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(list.get());
    view->SetRepackInfoPtrList(list);
    Install(view);
    AddTrack(20, OxTrackEndOfAudio, "Intro");

    controller->setScrollFrame(10);
    EXPECT_EQ(FragmentFields(), QStringList({"1", QDir::toNativeSeparators(path), "0:00:00.26", "01.31"}));
    EXPECT_EQ(TrackFields(), QStringList({"", "", "", ""}));
    // Inside the generated silence: no file, the silence's own times.
    controller->setScrollFrame(60);
    EXPECT_EQ(FragmentFields(), QStringList({"2", "", "0:00:00.26", "01.04"}));
    // A track open to the end lasts to the last frame: 100 frames.
    EXPECT_EQ(TrackFields(), QStringList({"1", "01 Intro", "0:00:00.52", "02.61"}));
    controller->setScrollFrame(95);
    EXPECT_EQ(FragmentFields(), QStringList({"3", QDir::toNativeSeparators(path), "0:00:01.44", "00.78"}));
    // After the last frame: no fragment; the track buttons ask about the
    // end of the audio.
    controller->setScrollFrame(120);
    EXPECT_EQ(FragmentFields(), QStringList({"", "", "", ""}));
    EXPECT_FALSE(ui()->buttonTrackStart->isEnabled());
}

TEST_F(FormReadoutTest, TimesOfAacAnd22kHzDocuments)
{
    // AAC: 1024 samples a frame. 155,039 frames at 44.1 kHz are 3,599,995 ms,
    // which rounds to the hour in both styles.
    InstallSource("aac", "lc_stereo_44100_128.aac", 155100, true);
    controller->setScrollFrame(100);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:02.32"));
    controller->setScrollFrame(155039);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "1:00:00.00"));
    controller->setSelectionStart(0);
    controller->setSelectionEnd(155039);
    EXPECT_TRUE(Shows(ui()->lcdTimerSel, "1:00:00.00"));

    // MPEG-2 at 22.05 kHz: 576 samples a frame.
    InstallSource("mp3", "mpeg2_22k.mp3", 120, false);
    controller->setScrollFrame(100);
    EXPECT_TRUE(Shows(ui()->lcdTimer, "0:00:02.61"));
    EXPECT_EQ(ui()->lineEditFileLocation->text(), "0:00:02.61");
    EXPECT_EQ(ui()->lineEditFileDuration->text(), "03.13");
}
