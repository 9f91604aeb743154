// The recording dialog, offscreen: its controls against the encoders'
// formats and the devices' abilities (stand-ins for devices of other
// abilities wrap the null sink's monitor of scripts/test.sh), its messages
// answered headlessly, recordings saved where the file dialog says, the
// settings it keeps and the input volume it leaves alone.
#include "AudioTestTools.h"

#include "ControllerHarness.h"
#include "ModalAnswerer.h"

#include "OxInputDevices.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRecord.h"
#include "OxVuMeter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// These texts are compared with what the combo boxes show and with what is stored in the settings,
// so a change of wording in the encoders has to be repeated here.
const QString kLame = systemLameLibraryName();
const QString kAac = "Core Audio AAC Encoder";
const QString kLameDefault = "LAME encoder: VBR quality 4 (default)";
const QString kAacDefault = "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)";

// The monitor, able to do what the test says.
class StandInDevices : public OxInputDevices
{
public:
    // Set to true, the device list is empty and the dialog has to report that nothing can record.
    // Like the lists below, it is to be set before the dialog is built.
    bool none = false;
    QList<int> channels{1, 2};
    QList<int> sizes{8, 16, 24, 32};
    QList<int> rates{8000, 11025, 22050, 44100, 48000};
    // A format the device refuses comes back as this one would have it.
    std::function<QAudioFormat(QAudioFormat)> nearest = [](QAudioFormat f) { return f; };

    QList<QAudioDeviceInfo> availableDevices() const override
    {
        return none ? QList<QAudioDeviceInfo>() : QList<QAudioDeviceInfo>{monitorDevice()};
    }
    QList<int> supportedChannelCounts(const QAudioDeviceInfo&) const override { return channels; }
    QList<int> supportedSampleSizes(const QAudioDeviceInfo&) const override { return sizes; }
    QList<int> supportedSampleRates(const QAudioDeviceInfo&) const override { return rates; }
    // A format passes when its channels, size and rate are each listed and nearest returns it
    // unchanged. With nearest forcing one channel, a stereo 16-bit format at 44100 Hz is refused
    // although each of its values is in the lists. That is how a test makes a device promise more
    // than it delivers.
    bool isFormatSupported(const QAudioDeviceInfo&, const QAudioFormat& format) const override
    {
        return channels.contains(format.channelCount()) && sizes.contains(format.sampleSize())
            && rates.contains(format.sampleRate()) && nearest(format) == format;
    }
    QAudioFormat nearestFormat(const QAudioDeviceInfo&, const QAudioFormat& format) const override
    {
        // The test's own change comes first, then the rate is corrected if it is not listed. With
        // rates {48000}, a request for 44100 Hz comes back as 48000 Hz. The list must not be
        // empty, since last() needs an element.
        QAudioFormat near = nearest(format);
        if (!rates.contains(near.sampleRate()))
            near.setSampleRate(rates.last());
        return near;
    }
};

// Finds a widget by object name and type together. The callers use the pointer straight away, so
// both must match the dialog; the failure message gives the name that was not found.
template <typename T>
T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

QStringList items(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Either text role counts, so that one check serves labels, radio buttons and combo boxes, which
// do not all draw their text with the same role.
bool isRed(QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText) == Qt::red
        || widget->palette().color(QPalette::Text) == Qt::red;
}

// The dialog shown (not run modally: the test drives it), with what it
// showed on the way.
struct Dialog
{
    // The steps are handed to the answerer before the dialog is created, because messages may come
    // from the dialog's constructor as well as from showing it. The short pump afterwards lets
    // queued events run, so a test sees the dialog settled.
    Dialog(const OxInputDevices& devices, std::vector<ModalAnswerer::Step> steps = {}, QWidget* parent = nullptr)
        : answers(std::move(steps))
        , dialog(new OxRecord(nullptr, parent, devices))
    {
        dialog->show();
        pump(50);
    }
    ~Dialog()
    {
        // A discard question still to come is answered Yes.
        ModalAnswerer yes({ModalAnswerer::Box(QMessageBox::Yes)});
        // Deleting happens while the local answerer is alive; a question raised on the way would
        // otherwise wait for a user and hang the test.
        delete dialog;
    }

    // The accessors look the widget up again on each call and keep no pointers, so they report the
    // present state of the dialog. Their names are tied to the object names in its form.
    QComboBox* devices() { return child<QComboBox>(dialog, "comboBoxInputDev"); }
    QComboBox* encoders() { return child<QComboBox>(dialog, "comboBoxRecordingEncoder"); }
    QComboBox* rates() { return child<QComboBox>(dialog, "comboBoxRecordingSampFreq"); }
    QComboBox* formats() { return child<QComboBox>(dialog, "comboBoxRecordingFormat"); }
    QRadioButton* vbr() { return child<QRadioButton>(dialog, "radioButtonEncodeVBR"); }
    QRadioButton* cbr() { return child<QRadioButton>(dialog, "radioButtonEncodeCBR"); }
    QRadioButton* abr() { return child<QRadioButton>(dialog, "radioButtonEncodeABR"); }
    QRadioButton* mono() { return child<QRadioButton>(dialog, "radioButtonMono"); }
    QRadioButton* stereo() { return child<QRadioButton>(dialog, "radioButtonStereo"); }
    QCheckBox* bits24() { return child<QCheckBox>(dialog, "checkBox24bitRec"); }
    QPushButton* record() { return child<QPushButton>(dialog, "pushButtonRecord"); }
    QSlider* level() { return child<QSlider>(dialog, "sliderInputLevel"); }
    QString status() { return child<QGroupBox>(dialog, "groupBoxRecord")->title(); }
    QAbstractButton* button(QDialogButtonBox::StandardButton which)
    {
        return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
    }
    // An empty string means that no mode is checked, which is a real state of the dialog: it
    // occurs when a stored format is not found and several modes are open.
    QString mode()
    {
        return vbr()->isChecked() ? "VBR" : cbr()->isChecked() ? "CBR" : abr()->isChecked() ? "ABR" : "";
    }
    // As with the mode, an empty string stands for neither button being checked.
    QString channels() { return mono()->isChecked() ? "Mono" : stereo()->isChecked() ? "Stereo" : ""; }

    // Must stay declared before the dialog pointer: members are initialised in the order of
    // declaration, and the answerer has to be in place when OxRecord is constructed.
    ModalAnswerer answers;
    OxRecord* dialog;
};

class RecordDialogTest : public HarnessTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, as the checks after it are part of this fixture alone. If
        // one of them fails, Google Test skips the test body, so no test goes on without a sound
        // server and its monitor.
        HarnessTest::SetUp();
        ASSERT_TRUE(soundServerRunning());
        ASSERT_FALSE(monitorDevice().isNull());
    }
    // LAME can be found nowhere: only the AAC encoder is offered.
    static void withoutLame() { QSettings().setValue("Settings/LameAppLocation", "/nonexistent/libmp3lame.so.0"); }

    StandInDevices devices;
    QTemporaryDir folder;
};

// ---- What it offers -----------------------------------------------------------

TEST_F(RecordDialogTest, DefaultsWithLame)
{
    Dialog d(devices);
    EXPECT_TRUE(d.answers.seen.empty()) << "no message";
    EXPECT_EQ(d.dialog->windowTitle(), "Audio Recording");
    EXPECT_EQ(items(d.devices()), QStringList{"nullsink.monitor"});
    EXPECT_EQ(items(d.encoders()), (QStringList{kLame, kAac}));
    EXPECT_EQ(d.encoders()->currentText(), kLame);
    EXPECT_EQ(d.formats()->currentText(), kLameDefault);
    EXPECT_EQ(d.mode(), "VBR");
    EXPECT_EQ(d.channels(), "Stereo");
    EXPECT_EQ(d.rates()->currentText(), "44100 Hz");
    // The entry "(default)" belongs to formats without a fixed rate, such as the VBR ones. The
    // selected rate is nevertheless 44100 Hz, so list order and selection are checked apart.
    EXPECT_EQ(items(d.rates()).first(), "(default)");
    // Only the VBR formats are listed.
    ASSERT_EQ(d.formats()->count(), 10);
    // The ten entries begin with quality 0, so the default format, quality 4, is neither the first
    // nor the last of them.
    EXPECT_EQ(d.formats()->itemText(0), "LAME encoder: VBR quality 0 (best)");
    EXPECT_TRUE(d.record()->isEnabled());
    EXPECT_TRUE(d.bits24()->isEnabled());
    EXPECT_FALSE(d.bits24()->isChecked());
    EXPECT_EQ(d.status(), "Select input device and recording format:");
    EXPECT_FALSE(d.button(QDialogButtonBox::Save)->isEnabled());
    EXPECT_FALSE(d.button(QDialogButtonBox::Discard)->isEnabled());
    EXPECT_TRUE(d.button(QDialogButtonBox::Close)->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{d.vbr(), d.mono(), d.formats()})
        EXPECT_FALSE(isRed(w));
    EXPECT_EQ(child<QLCDNumber>(d.dialog, "lcdTimerRecord")->digitCount(), 11);
}

TEST_F(RecordDialogTest, WithoutLameTheNoticeUntilTicked)
{
    withoutLame();
    {
        Dialog d(devices, {ModalAnswerer::Dialog("OxLameInstallDlg")});
        EXPECT_EQ(d.answers.Classes(), QStringList{"OxLameInstallDlg"});
        EXPECT_EQ(d.answers.seen[0].parent, d.dialog);
        // With one encoder left, its default format decides the rest: the AAC format is CBR, so
        // CBR is checked and the two other modes are closed. The 24-bit box is closed too, though
        // the device could do it.
        EXPECT_EQ(items(d.encoders()), QStringList{kAac});
        EXPECT_EQ(d.formats()->currentText(), kAacDefault);
        EXPECT_EQ(d.mode(), "CBR");
        EXPECT_FALSE(d.vbr()->isEnabled());
        EXPECT_FALSE(d.abr()->isEnabled());
        EXPECT_EQ(d.channels(), "Stereo");
        EXPECT_EQ(d.rates()->currentText(), "44100 Hz");
        EXPECT_FALSE(d.bits24()->isEnabled());
    }
    // Closing the notice without ticking its box must leave it switched on. The default of true
    // also covers the case that the key was never written.
    EXPECT_TRUE(QSettings().value("Warnings/ShowLameInstallDlg", true).toBool());
    {
        // Closed by Escape with the box ticked still counts.
        ModalAnswerer::Step tickAndEscape = ModalAnswerer::DialogEscape("OxLameInstallDlg");
        tickAndEscape.tick = true;
        Dialog d(devices, {tickAndEscape});
        EXPECT_EQ(d.answers.Classes(), QStringList{"OxLameInstallDlg"});
    }
    EXPECT_FALSE(QSettings().value("Warnings/ShowLameInstallDlg", true).toBool());
    // No step is given here: the stored choice has to keep the notice away although LAME is still
    // not found.
    Dialog d(devices);
    EXPECT_TRUE(d.answers.seen.empty());
}

TEST_F(RecordDialogTest, ChangingTheEncoderLeavesNoFormat)
{
    Dialog d(devices);
    // Index 1 is the AAC encoder, as the test of the defaults shows. The format list is refilled,
    // but nothing in it is selected, so recording is closed until the user chooses.
    d.encoders()->setCurrentIndex(1);
    EXPECT_EQ(d.formats()->currentIndex(), -1);
    EXPECT_GT(d.formats()->count(), 0);
    EXPECT_TRUE(isRed(child<QLabel>(d.dialog, "labelRecordingFormat")));
    EXPECT_FALSE(d.record()->isEnabled());
    // VBR passed its check on to CBR, the AAC encoder's only mode.
    EXPECT_EQ(d.mode(), "CBR");
    // Choosing a format completes the selection: the red mark goes and the record button opens,
    // without a further step.
    d.formats()->setCurrentIndex(0);
    EXPECT_FALSE(isRed(child<QLabel>(d.dialog, "labelRecordingFormat")));
    EXPECT_TRUE(d.record()->isEnabled());
}

TEST_F(RecordDialogTest, ModesNarrowTheRates)
{
    Dialog d(devices);
    // CBR keeps the chosen rate when CBR formats offer it, and lists the
    // CBR rates only.
    d.cbr()->click();
    // The rate survives the change of mode because CBR offers 44100 Hz as well. "(default)" drops
    // out of the list, since each CBR format has a fixed rate.
    EXPECT_EQ(d.rates()->currentText(), "44100 Hz");
    EXPECT_EQ(items(d.rates()), (QStringList{"8000 Hz", "11025 Hz", "12000 Hz", "16000 Hz", "22050 Hz", "24000 Hz",
                                             "32000 Hz", "44100 Hz", "48000 Hz"}));
    EXPECT_EQ(d.formats()->count(), 14);
    d.rates()->setCurrentText("22050 Hz");
    // The index counts within the list narrowed to CBR at 22050 Hz, which is why the text is
    // checked right after it.
    d.formats()->setCurrentIndex(2);
    EXPECT_EQ(d.formats()->currentText(), "LAME encoder: 22050Hz, 128 kbps (CBR)");
    // VBR clears the choice: the rates of all modes, the first selected.
    d.vbr()->click();
    EXPECT_EQ(d.rates()->currentIndex(), 0);
    EXPECT_EQ(d.rates()->currentText(), "(default)");
    // Ten rates are the nine CBR rates listed above plus "(default)". The format chosen under CBR
    // is gone, so nothing is selected and recording is closed again.
    EXPECT_EQ(d.rates()->count(), 10);
    EXPECT_EQ(d.formats()->count(), 10);
    EXPECT_EQ(d.formats()->currentIndex(), -1);
    EXPECT_FALSE(d.record()->isEnabled());
    // ABR does the same.
    d.cbr()->click();
    // 32000 Hz is picked so that a rate other than the default is there to be cleared; otherwise
    // the check after the change to ABR would prove less.
    d.rates()->setCurrentText("32000 Hz");
    d.abr()->click();
    EXPECT_EQ(d.rates()->currentText(), "(default)");
    EXPECT_EQ(d.formats()->count(), 17);
}

TEST_F(RecordDialogTest, ModeCheckPassesOnAndNoneWhenTwoAreOpen)
{
    // The dialog reads its stored format while it is built, so the setting is written first. The
    // match brings the ABR mode with it, which the first check confirms.
    QSettings().setValue("Settings/RecordComboBoxFormat", "LAME encoder: 64 kbps (ABR)");
    {
        Dialog d(devices);
        EXPECT_EQ(d.mode(), "ABR");
        // ABR goes: next in the cycle is VBR (disabled), then CBR.
        d.encoders()->setCurrentText(kAac);
        EXPECT_EQ(d.mode(), "CBR");
    }
    // A stored format that no longer exists: three modes open, none chosen.
    QSettings().setValue("Settings/RecordComboBoxFormat", "LAME encoder: VBR quality 11");
    Dialog d(devices);
    // The listed VBR qualities end at 9, so quality 11 finds no match. With three modes open the
    // dialog does not pick one by itself, unlike the AAC case above, where a single open mode
    // takes the check.
    EXPECT_EQ(d.mode(), "");
    EXPECT_EQ(d.formats()->currentIndex(), -1);
    // Without a match the channel wish is not taken either.
    for (QWidget* w : std::initializer_list<QWidget*>{d.vbr(), d.cbr(), d.abr(), d.mono(), d.stereo(),
                                                      child<QLabel>(d.dialog, "labelRecordingFormat")})
        EXPECT_TRUE(isRed(w));
    // The rate label stays unmarked, so the red shows just the choices that are still missing.
    EXPECT_FALSE(isRed(child<QLabel>(d.dialog, "labelRecordingSampFreq")));
    EXPECT_FALSE(d.record()->isEnabled());
}

TEST_F(RecordDialogTest, DeviceWithoutStereoOr24Bit)
{
    // The device lists are cut down before the dialog is built, since it decides from them which
    // controls to open. The LAME default format is still found, so recording is possible in mono
    // with 16 bits.
    devices.channels = {1};
    devices.sizes = {16};
    Dialog d(devices);
    EXPECT_FALSE(d.stereo()->isEnabled());
    EXPECT_EQ(d.channels(), "Mono");
    EXPECT_FALSE(d.bits24()->isEnabled());
    EXPECT_EQ(d.formats()->currentText(), kLameDefault);
    EXPECT_TRUE(d.record()->isEnabled());
}

TEST_F(RecordDialogTest, NoDevicesNoFormats)
{
    struct Row
    {
        bool noDevice;
        bool noLame;
        std::vector<ModalAnswerer::Step> steps;
        QString message;
        bool closes;
    };
    const Row rows[] = {
        {true, false, {ModalAnswerer::Box(QMessageBox::Ok)}, "No suitable recording devices found.", true},
        {true, true, {ModalAnswerer::Box(QMessageBox::Ok), ModalAnswerer::Dialog("OxLameInstallDlg")},
         "No suitable recording devices found.", true},
    };
    for (const Row& row : rows) {
        devices.none = row.noDevice;
        if (row.noLame)
            withoutLame();
        Dialog d(devices, row.steps);
        pump(50);
        // At least one message is needed before seen[0] may be read. The exact number is compared
        // below, so a message too many also fails.
        ASSERT_GE(d.answers.seen.size(), 1u);
        EXPECT_EQ(d.answers.seen[0].text, row.message);
        EXPECT_EQ(d.answers.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(d.answers.seen[0].title, "Framelace");
        EXPECT_EQ(d.answers.seen.size(), row.steps.size());
        EXPECT_EQ(d.status(), "Recording not possible!");
        EXPECT_FALSE(d.record()->isEnabled());
        // The dialog closes itself after the critical message, without a click on Close, and its
        // result is that of a rejected dialog.
        EXPECT_EQ(d.dialog->isVisible(), !row.closes);
        EXPECT_EQ(d.dialog->result(), QDialog::Rejected);
    }
}

TEST_F(RecordDialogTest, DeviceThatCannotGiveTheFormat)
{
    struct Row
    {
        bool stereo;
        bool bits24;
        const char* message;
    };
    // The message names what was asked beyond one channel and 16 bits. Stereo with 16 bits gives
    // the stereo hint, mono with 24 bits the 24-bit hint, and both together give the joined
    // sentence.
    const Row rows[] = {
        {true, false, "Unable to open recording device with selected format.\nStereo mode may not be supported on your hardware."},
        {false, true, "Unable to open recording device with selected format.\n24-bit recording may not be supported on your hardware."},
        {true, true, "Unable to open recording device with selected format.\nStereo mode or 24-bit recording may not be supported on your hardware."},
    };
    for (const Row& row : rows) {
        // It says it can, but its nearest format has one channel and 16 bits.
        devices.nearest = [](QAudioFormat f) {
            f.setChannelCount(1);
            f.setSampleSize(16);
            return f;
        };
        Dialog d(devices, {ModalAnswerer::Box(QMessageBox::Ok)});
        // The dialog starts with stereo and 16 bits, so a click is needed only where the row
        // differs: mono for the second row, 24 bits for the second and third.
        if (!row.stereo)
            d.mono()->click();
        if (row.bits24)
            d.bits24()->click();
        QTest::mouseClick(d.record(), Qt::LeftButton);
        ASSERT_EQ(d.answers.seen.size(), 1u);
        EXPECT_EQ(d.answers.seen[0].text, row.message);
        EXPECT_EQ(d.answers.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(d.status(), "Recording not possible!");
        EXPECT_FALSE(d.record()->isEnabled());
        EXPECT_FALSE(d.record()->isChecked());
    }
}

// ---- Recording and saving -----------------------------------------------------

// Starts recording and waits for data.
void startRecording(Dialog& d)
{
    // The status is checked right after the click, before any events are pumped: the dialog shows
    // the recording at once, while the time begins to run when data arrives.
    QTest::mouseClick(d.record(), Qt::LeftButton);
    EXPECT_TRUE(d.record()->isChecked());
    EXPECT_EQ(d.status(), "Recording...");
    EXPECT_TRUE(pumpUntil([&] { return child<QLCDNumber>(d.dialog, "lcdTimerRecord")->value() > 0; }));
}

TEST_F(RecordDialogTest, EmptyRecordingIsNotSaved)
{
    withoutLame();
    Dialog d(devices, {ModalAnswerer::Dialog("OxLameInstallDlg"), ModalAnswerer::Box(QMessageBox::Ok)});
    // Saved before the device delivered anything.
    QTest::mouseClick(d.record(), Qt::LeftButton);
    // Save is closed while recording, so the test opens it by hand. No events are pumped between
    // the two clicks, which keeps the recording empty.
    d.button(QDialogButtonBox::Save)->setEnabled(true);
    QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
    // The first message is the notice about LAME from opening the dialog, the second is the
    // warning, hence the index 1 below. The dialog closes after it, as there is nothing to keep.
    ASSERT_EQ(d.answers.seen.size(), 2u);
    EXPECT_EQ(d.answers.seen[1].text, "No recorded audio is available to save!");
    EXPECT_EQ(d.answers.seen[1].icon, QMessageBox::Warning);
    EXPECT_FALSE(d.dialog->isVisible());
}

TEST_F(RecordDialogTest, PauseResumeAndSaveWithRetry)
{
    const QString target = folder.path() + "/take.mp3";
    Dialog d(devices);
    SinkPlayer player(toneWav(folder.path(), 6, 1000));
    startRecording(d);
    QLCDNumber* time = child<QLCDNumber>(d.dialog, "lcdTimerRecord");
    EXPECT_EQ(time->palette().color(QPalette::WindowText), Qt::red);
    // Device and format are locked while recording, because the data already taken depends on
    // them. The input level stays open.
    EXPECT_FALSE(d.devices()->isEnabled());
    EXPECT_FALSE(d.formats()->isEnabled());
    EXPECT_TRUE(d.level()->isEnabled());

    // Paused: the time stands still, Save and Discard open.
    pump(500);
    QTest::mouseClick(d.record(), Qt::LeftButton);
    EXPECT_EQ(d.status(), "Paused recording...");
    EXPECT_EQ(d.record()->toolTip(), "Press to resume recording.");
    EXPECT_FALSE(d.record()->isChecked());
    EXPECT_TRUE(d.button(QDialogButtonBox::Save)->isEnabled());
    EXPECT_TRUE(d.button(QDialogButtonBox::Discard)->isEnabled());
    EXPECT_FALSE(d.button(QDialogButtonBox::Close)->isEnabled());
    // Data that was already under way may still move the time after the pause, so it is read after
    // 300 ms and then has to stand still for another 500 ms.
    pump(300);
    const double pausedAt = time->value();
    pump(500);
    EXPECT_EQ(time->value(), pausedAt);
    QTest::mouseClick(d.record(), Qt::LeftButton);
    EXPECT_EQ(d.status(), "Recording...");
    EXPECT_FALSE(d.button(QDialogButtonBox::Save)->isEnabled());
    // The time must go past the paused value by 0.3, which shows that the recording continues from
    // where it stood and does not start again at zero.
    EXPECT_TRUE(pumpUntil([&] { return time->value() > pausedAt + 0.3; }));
    QTest::mouseClick(d.record(), Qt::LeftButton);

    // Save: the first place cannot be written; Retry, then a good one.
    ModalAnswerer answers({ModalAnswerer::Files({"/proc/take.mp3"}), ModalAnswerer::Box(QMessageBox::Retry),
                           ModalAnswerer::Files({target})});
    QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
    ASSERT_EQ(answers.Classes(), (QStringList{"QFileDialog", "QMessageBox", "QFileDialog"}));
    EXPECT_EQ(answers.seen[0].title, "Save Recorded Audio");
    EXPECT_EQ(answers.seen[0].nameFilters, QStringList{"MP3 Audio Files (*.mp3)"});
    // The box names the file and the system's reason.
    EXPECT_EQ(answers.seen[1].text, "Unable to save the recording to the file: /proc/take.mp3\n"
                                    "Error: Cannot create the file /proc/take.mp3: No such file or directory\n"
                                    "Press Retry to save to another file or Cancel to cancel saving.");
    EXPECT_EQ(answers.seen[1].buttons, QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_FALSE(d.dialog->isVisible());
    // The dialog is accepted after the second attempt, so the failed first one neither closed it
    // nor lost the recording.
    EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
    const ProbedStream probed = probeAudio(target);
    EXPECT_EQ(probed.codec, "mp3");
    EXPECT_EQ(probed.sampleRate, 44100);
    // The folder of the file that was written is remembered, not that of the failed attempt.
    EXPECT_EQ(QSettings().value("Settings/RecordLastSavePath").toString(), folder.path());
}

TEST_F(RecordDialogTest, DeviceOfOneOtherRate)
{
    // 44.1 kHz asked of a device that only records at 48 kHz: it records
    // at its rate, and the file is at the one asked for, in tune.
    devices.rates = {48000};
    // Leaves the AAC encoder, whose default format names 44100 Hz, a rate this device does not
    // have.
    withoutLame();
    const QString target = folder.path() + "/take.m4a";
    Dialog d(devices, {ModalAnswerer::Dialog("OxLameInstallDlg")});
    ASSERT_EQ(d.formats()->currentText(), kAacDefault);
    SinkPlayer player(toneWav(folder.path(), 4, 1000));
    startRecording(d);
    pump(1500);
    QTest::mouseClick(d.record(), Qt::LeftButton);
    ModalAnswerer answers({ModalAnswerer::Files({target})});
    QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
    EXPECT_FALSE(d.dialog->isVisible());
    // The rate in the file alone would not prove the conversion. Samples taken at 48000 Hz and
    // merely labelled 44100 Hz would play the 1000 Hz tone at 1000 * 44100 / 48000 = 918.75 Hz,
    // far outside the 5 Hz allowed below.
    EXPECT_EQ(probeAudio(target).sampleRate, 44100);
    int channels = 0;
    const std::vector<qint16> decoded = ffmpegDecode(target, &channels);
    const ToneSpan span = toneSpan(decoded, channels, 44100);
    EXPECT_GT(span.length(), 1.0);
    EXPECT_NEAR(span.frequency, 1000, 5);
}

TEST_F(RecordDialogTest, CancelledSaveKeepsTheRecording)
{
    withoutLame();
    // The name has no suffix on purpose, so that a later save has to add it.
    const QString target = folder.path() + "/take";
    Dialog d(devices, {ModalAnswerer::Dialog("OxLameInstallDlg")});
    startRecording(d);
    pump(300);
    QTest::mouseClick(d.record(), Qt::LeftButton);
    {
        // The file dialog cancelled; then a failing place, and Cancel.
        ModalAnswerer answers({ModalAnswerer::Files({}), ModalAnswerer::Files({"/proc/take.m4a"}),
                               ModalAnswerer::Box(QMessageBox::Cancel)});
        QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
        // The input's stopped state and the thread's end come in.
        EXPECT_TRUE(pumpUntil([&] { return d.status() == "Recording completed."; }));
        // The second Save works on the recording that was ended by the first one. It fails at the
        // unwritable place, and Cancel in the error box has to lead back to the dialog.
        QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
        EXPECT_EQ(answers.Classes(), (QStringList{"QFileDialog", "QFileDialog", "QMessageBox"}));
    }
    // Gives a wrongly queued close the chance to happen before the dialog is found still open.
    pump(100);
    EXPECT_TRUE(d.dialog->isVisible());
    EXPECT_EQ(d.status(), "Recording completed.");
    // A completed recording cannot be resumed, unlike a paused one, but it can still be saved.
    EXPECT_FALSE(d.record()->isEnabled());
    EXPECT_TRUE(d.button(QDialogButtonBox::Save)->isEnabled());
    // Saved later, under a name without suffix: it gets ".m4a", and the
    // file of that name is replaced only when the user says so.
    QFile existing(target + ".m4a");
    // An empty file is enough to bring up the question. It carries the suffix, so the question
    // also shows that the check for an existing file is made on the completed name.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    {
        ModalAnswerer answers({ModalAnswerer::Files({target}), ModalAnswerer::Box(QMessageBox::No)});
        QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
        ASSERT_EQ(answers.Classes(), (QStringList{"QFileDialog", "QMessageBox"}));
        EXPECT_EQ(answers.seen[0].nameFilters, QStringList{"AAC MPEG-4 Audio Files (*.m4a)"});
        EXPECT_EQ(answers.seen[1].text, "The file \"take.m4a\" already exists. Do you wish to overwrite it?");
    }
    pump(100);
    EXPECT_TRUE(d.dialog->isVisible());
    EXPECT_EQ(d.status(), "Recording completed.");
    // The same name is offered again, this time with Yes. That the file is then a readable AAC
    // stream shows that the empty one was really replaced.
    ModalAnswerer answers({ModalAnswerer::Files({target}), ModalAnswerer::Box(QMessageBox::Yes)});
    QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
    EXPECT_EQ(answers.Classes(), (QStringList{"QFileDialog", "QMessageBox"}));
    EXPECT_FALSE(d.dialog->isVisible());
    const ProbedStream probed = probeAudio(target + ".m4a");
    EXPECT_EQ(probed.codec, "aac");
    EXPECT_EQ(probed.sampleRate, 44100);
    EXPECT_EQ(probed.channels, 2);
}

TEST_F(RecordDialogTest, DiscardAsksFirst)
{
    Dialog d(devices);
    startRecording(d);
    QTest::mouseClick(d.record(), Qt::LeftButton); // pause: Discard opens
    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::No)});
        // Answering No must keep both the dialog and the recording. No is also the default button,
        // so pressing Enter by mistake discards nothing.
        QTest::mouseClick(d.button(QDialogButtonBox::Discard), Qt::LeftButton);
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].text,
                  "The audio recording has not been saved! Are you sure you wish to discard the recording?");
        EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(answers.seen[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(d.dialog->isVisible());
    {
        // Escape asks too.
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::No)});
        // Escape would normally reject a dialog without a question; here it has to take the same
        // way as Discard.
        QTest::keyClick(d.dialog, Qt::Key_Escape);
        EXPECT_EQ(answers.seen.size(), 1u);
    }
    EXPECT_TRUE(d.dialog->isVisible());
    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Yes)});
    QTest::mouseClick(d.button(QDialogButtonBox::Discard), Qt::LeftButton);
    EXPECT_FALSE(d.dialog->isVisible());
    EXPECT_EQ(d.dialog->result(), QDialog::Rejected);
}

// Closing does not wait for a lame program that takes nothing and never
// ends, and leaves nothing of it running.
TEST_F(RecordDialogTest, ClosingDoesNotWaitForAHungLame)
{
    // The fake program has to be in place before the dialog is built, because the dialog picks its
    // encoder then. The check of the encoder's name makes sure that the fake one is really in use.
    FakeLame hung("sleep 1000");
    // Held by pointer so that the dialog can be destroyed inside the timed stretch; a local object
    // would go after the clock was read.
    auto d = std::make_unique<Dialog>(devices);
    ASSERT_EQ(d->encoders()->currentText(), "LAME MP3 External Encoder");
    startRecording(*d);
    QElapsedTimer clock;
    clock.start();
    {
        ModalAnswerer yes({ModalAnswerer::Box(QMessageBox::Yes)});
        d->dialog->close();
    }
    d.reset();
    // The program would sleep for 1000 seconds, so anything that waits for its end runs far over
    // the three seconds allowed for closing and destroying together.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(hung.gone());
}

// ---- Settings ---------------------------------------------------------------------

TEST_F(RecordDialogTest, SettingsStoredOnClosingUnlessRecorded)
{
    // No save folder has been stored yet, so closing the dialog is expected to write the default
    // music folder.
    const QString music = OxQmlController::DefaultMusicDirectory();
    {
        Dialog d(devices);
        // The order matters: a new encoder clears the format, and mode and rate narrow the list,
        // so the format is chosen last.
        d.encoders()->setCurrentText(kAac);
        d.mono()->click();
        d.rates()->setCurrentText("32000 Hz");
        d.formats()->setCurrentText("Core Audio AAC encoder: 32000Hz, 96 kbps (CBR)");
        ASSERT_TRUE(d.record()->isEnabled());
        QTest::mouseClick(d.button(QDialogButtonBox::Close), Qt::LeftButton);
        EXPECT_FALSE(d.dialog->isVisible());
    }
    QSettings settings;
    EXPECT_EQ(settings.value("Settings/RecordLastSavePath").toString(), music);
    EXPECT_EQ(settings.value("Settings/RecordComboBoxInputDev").toString(), "nullsink.monitor");
    EXPECT_EQ(settings.value("Settings/RecordComboBoxEncoder").toString(), kAac);
    EXPECT_EQ(settings.value("Settings/RecordChannels").toInt(), 1);
    EXPECT_EQ(settings.value("Settings/RecordComboBoxFormat").toString(),
              "Core Audio AAC encoder: 32000Hz, 96 kbps (CBR)");
    // The rate is stored as a plain number, while the combo box shows it as "32000 Hz".
    EXPECT_EQ(settings.value("Settings/RecordSamplerate").toInt(), 32000);
    EXPECT_FALSE(settings.value("Settings/Record24Bit").toBool());
    {
        // Read back as they were left.
        Dialog d(devices);
        EXPECT_EQ(d.encoders()->currentText(), kAac);
        EXPECT_EQ(d.channels(), "Mono");
        EXPECT_EQ(d.rates()->currentText(), "32000 Hz");
        EXPECT_EQ(d.formats()->currentText(), "Core Audio AAC encoder: 32000Hz, 96 kbps (CBR)");
        // After a completed recording (not saved, then discarded) nothing
        // is stored.
        d.encoders()->setCurrentText(kLame);
        // The change of encoder left no format selected, and without one the record button is
        // closed.
        d.formats()->setCurrentIndex(0);
        startRecording(d);
        QTest::mouseClick(d.record(), Qt::LeftButton);
        // The file dialog is cancelled first, which completes the recording; the Yes is for the
        // question that Discard then asks.
        ModalAnswerer answers({ModalAnswerer::Files({}), ModalAnswerer::Box(QMessageBox::Yes)});
        QTest::mouseClick(d.button(QDialogButtonBox::Save), Qt::LeftButton);
        EXPECT_TRUE(pumpUntil([&] { return d.status() == "Recording completed."; }));
        QTest::mouseClick(d.button(QDialogButtonBox::Discard), Qt::LeftButton);
        EXPECT_EQ(answers.Classes(), (QStringList{"QFileDialog", "QMessageBox"}));
        EXPECT_FALSE(d.dialog->isVisible());
    }
    // LAME was selected in the dialog just closed, so finding AAC here shows that the settings
    // were not written after a completed recording.
    EXPECT_EQ(QSettings().value("Settings/RecordComboBoxEncoder").toString(), kAac);
    {
        // Closed while recording: the choices were still open, and are kept.
        Dialog d(devices);
        d.encoders()->setCurrentText(kLame);
        d.formats()->setCurrentIndex(0);
        startRecording(d);
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Yes)});
        d.dialog->close();
        EXPECT_EQ(answers.seen.size(), 1u);
        EXPECT_FALSE(d.dialog->isVisible());
    }
    // Now LAME is stored. Closing in the middle of a recording differs from the case above in that
    // the recording was never completed by Save.
    EXPECT_EQ(QSettings().value("Settings/RecordComboBoxEncoder").toString(), kLame);
}

// ---- The input level ----------------------------------------------------------

class RecordDialogLevelTest : public RecordDialogTest
{
protected:
    void TearDown() override
    {
        // Volume and mute belong to the sound server and outlast the dialog and the test. They are
        // put back here, and not at the end of the test, because TearDown also runs after a failed
        // assertion.
        resetMonitorVolume();
        RecordDialogTest::TearDown();
    }
    static QString volume()
    {
        // Asks the server itself, independently of the dialog. simplified() folds line breaks and
        // runs of spaces, so two readings can be compared as single strings.
        return QString::fromUtf8(runTool("pactl", {"get-source-volume", "nullsink.monitor"})).simplified();
    }
    static QString mute()
    {
        return QString::fromUtf8(runTool("pactl", {"get-source-mute", "nullsink.monitor"})).simplified();
    }
};

TEST_F(RecordDialogLevelTest, ShowingTheLevelLeavesTheDeviceAlone)
{
    // A volume between two percents, muted.
    runTool("pactl", {"set-source-volume", "nullsink.monitor", "21987"});
    runTool("pactl", {"set-source-mute", "nullsink.monitor", "1"});
    const QString before = volume();
    ASSERT_TRUE(before.contains("21987")) << before.toStdString();
    {
        Dialog d(devices);
        pump(600);
        // A muted device shows as level 0, yet its volume underneath must stay as it was.
        EXPECT_EQ(d.level()->value(), 0);
        EXPECT_EQ(volume(), before);
        EXPECT_EQ(mute(), "Mute: yes");
        // The mute is lifted from outside while the dialog is open. The slider has to follow the
        // device within the pump, and following must not be taken for a move by the user.
        runTool("pactl", {"set-source-mute", "nullsink.monitor", "0"});
        pump(500);
        EXPECT_EQ(d.level()->value(), 34);
        EXPECT_EQ(child<QLineEdit>(d.dialog, "lineEditRecLevel")->text(), "34");
        EXPECT_EQ(volume(), before);
        // The user's move is written.
        d.level()->setFocus();
        // A key press moves the slider as a user would: one step from 34 to 35. This time the
        // device has to change.
        QTest::keyClick(d.level(), Qt::Key_Right);
        EXPECT_TRUE(volume().contains("35%")) << volume().toStdString();
        // Home takes the slider to its lowest value, and the device is expected to be muted there.
        QTest::keyClick(d.level(), Qt::Key_Home);
        EXPECT_EQ(mute(), "Mute: yes");
    }
}

// ---- Around the dialog ---------------------------------------------------------

TEST_F(RecordDialogTest, LastSaveFolderGoesToTheMainWindow)
{
    QWidget mainWindow;
    QWidget otherWindow;
    QStringList handed;
    // The callback fills a local list, and the window is a local too, so the registration must be
    // undone before the test ends.
    OxRecord::SetMainWindow(&mainWindow, [&](const QString& folder) { handed << folder; });
    QSettings().setValue("Settings/RecordLastSavePath", folder.path());
    {
        // The parent is a window other than the registered one, so closing the dialog must hand
        // over nothing.
        Dialog d(devices, {}, &otherWindow);
        d.dialog->close();
    }
    EXPECT_TRUE(handed.isEmpty());
    {
        Dialog d(devices, {}, &mainWindow);
        d.dialog->close();
    }
    // The comparison with a list of one entry also proves that the folder is handed over once and
    // not repeatedly.
    EXPECT_EQ(handed, QStringList{folder.path()});
    // The registration is made on the class and not on a dialog, so it would otherwise reach later
    // tests with a pointer to a window that is gone.
    OxRecord::SetMainWindow(nullptr, {});
}

class RecordCommandTest : public ControllerTest
{
};

TEST_F(RecordCommandTest, RunsTheDialogOverTheWindowAndLeavesTheDocument)
{
    ASSERT_TRUE(soundServerRunning());
    InstallDocument(SilentList(100));
    // Prepared before the action, which returns after its dialog has been answered: the checks
    // follow without any pumping.
    ModalAnswerer answers({ModalAnswerer::Dialog("OxRecord", false)});
    controller->actionRecord();
    ASSERT_EQ(answers.Classes(), QStringList{"OxRecord"});
    EXPECT_EQ(answers.seen[0].parent, window);
    EXPECT_EQ(answers.seen[0].title, "Audio Recording");
    // The document still has its 100 frames and is not marked as changed, so running the dialog
    // has no effect on it.
    EXPECT_EQ(controller->totalFrames(), 100);
    EXPECT_FALSE(model->m_bChanged);
}

} // namespace
