// The conversion dialog: the default choices, the filtering of formats by
// mode, channels and rate, the conversion's states and what each offers,
// the questions before audio is lost, and the stored choices.
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "AudioTestTools.h"
#include "FileDialogAnswerer.h"
#include "OxConvert.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QToolTip>

namespace {

using Step = ModalScript::Step;
const auto Press = ModalScript::Press;

// Looks the child up by both type and object name, so a right name with the wrong widget class
// also gives null. A miss is recorded as a failure with the name, but the null is still returned,
// and the callers dereference it at once: the names must match the form's object names.
template <typename T> T* Find(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

// A table entry with either a bitrate or a VBR quality, the unused one being -1: VBR gets quality
// 2 and no bitrate, CBR and ABR get 128 and no quality. As the tests below show, 0 channels fits
// both mono and stereo, and rate 0 is listed as "(default)".
supported_format Format(int channels, int rate, bitrate_mode mode, const QString& description)
{
    supported_format f;
    f.channels = channels;
    f.sampleRate = rate;
    f.mode = mode;
    f.bitrate = mode == bitrate_mode_vbr ? -1 : 128;
    f.vbrQuality = mode == bitrate_mode_vbr ? 2 : -1;
    f.description = description;
    return f;
}

// An encoder offering every mode: VBR and ABR at the input's rate, CBR at
// two rates, and a mono-only format.
audio_lib::Ptr ModesEncoder()
{
    // The mono format stands last among the CBR ones on purpose of no order: the rates expected
    // below are ascending, not in table order.
    return audio_lib::Ptr(new FormatTableEncoder(
        "Modes MP3 Encoder", "mp3",
        {Format(0, 0, bitrate_mode_vbr, "VBR any"), Format(0, 32000, bitrate_mode_cbr, "CBR 32k"),
         Format(0, 48000, bitrate_mode_cbr, "CBR 48k"), Format(1, 22050, bitrate_mode_cbr, "CBR mono 22k"),
         Format(0, 0, bitrate_mode_abr, "ABR any")}));
}

// Every test starts with a document opened from the same MP3 medium. The choices a dialog starts
// with come from QSettings, so a test writes them before it calls Dialog().
class ConvertDialogTest : public ConvertTest
{
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        m_document = Open(fixturePath("mp3", "cbr128_joint.mp3"));
        // Keeps the LAME notice from coming up in tests whose scripts have no step for it; the
        // notice's own test sets the flag itself.
        QSettings().setValue("Warnings/ShowLameInstallDlg", false);
    }

    // Select(0, -1) takes the whole document as a single list. Tempo 50 and pitch 0 are the
    // neutral slider positions, the ones the reset buttons go back to.
    std::unique_ptr<OxConvert> Dialog(QList<audio_lib::Ptr> encoders = OxConvert::Encoders(), int pitch = 0,
                                      int tempo = 50)
    {
        return std::unique_ptr<OxConvert>(new OxConvert(controller, {m_document->Select(0, -1)}, window, pitch,
                                                        tempo, false, false, {}, encoders));
    }

    // A dialog over a WAV writer (or a double of it), its 44100 Hz stereo
    // format chosen the last time: WAV has no default format.
    std::unique_ptr<OxConvert> WavDialog(audio_lib::Ptr encoder)
    {
        // Encoder and format are stored by their displayed texts, the channels as a count and the
        // rate in hertz. All four have to be there before the dialog is built.
        QSettings settings;
        settings.setValue("Settings/ConvertComboBoxEncoder", "WAV Format");
        settings.setValue("Settings/ConvertComboBoxFormat", "WAV format: 44100Hz");
        settings.setValue("Settings/ConvertChannels", 2);
        settings.setValue("Settings/ConvertSamplerate", 44100);
        auto dialog = Dialog({encoder});
        // Catches a stored text that matches no format. The button would then be disabled, click()
        // would do nothing, and the test would only fail later, in a wait for a conversion that
        // never began.
        EXPECT_TRUE(Find<QPushButton>(dialog.get(), "pushButtonConvert")->isEnabled());
        return dialog;
    }

    // The group box's title names the dialog's state, so the tests follow a conversion by reading
    // it.
    static QString Title(QWidget* d) { return Find<QGroupBox>(d, "groupBoxRecord")->title(); }
    static QAbstractButton* Button(QWidget* d, QDialogButtonBox::StandardButton which)
    {
        return Find<QDialogButtonBox>(d, "buttonBox")->button(which);
    }
    // Save, Discard, Close enabled.
    static std::vector<bool> Offers(QWidget* d)
    {
        return {Button(d, QDialogButtonBox::Save)->isEnabled(), Button(d, QDialogButtonBox::Discard)->isEnabled(),
                Button(d, QDialogButtonBox::Close)->isEnabled()};
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    OxRepackInfoPtrListPtr m_document;
};

TEST_F(ConvertDialogTest, DefaultsAreFormatsTheEncodersGive)
{
    struct Case
    {
        QList<audio_lib::Ptr> encoders;
        QString encoder;
        QString format;
        QString rate;
    };
    // The AAC case runs with the MP3 encoders filtered out, so it does not depend on LAME being
    // there.
    QList<audio_lib::Ptr> withLame = OxConvert::Encoders();
    QList<audio_lib::Ptr> withoutLame;
    for (const audio_lib::Ptr& e : withLame)
        if (e->GetFileType() != "mp3")
            withoutLame << e;
    std::vector<Case> cases = {{withoutLame, "Core Audio AAC Encoder",
                                "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)", "44100 Hz"}};
    // The sizes differ only when an MP3 encoder was found. front() counts on that encoder being
    // first in the list.
    if (withLame.size() > withoutLame.size())
        cases.push_back({withLame, withLame.front()->GetCodecName(), "LAME encoder: VBR quality 4 (default)",
                         "44100 Hz"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoder.toStdString());
        auto dialog = Dialog(c.encoders);
        EXPECT_EQ(dialog->windowTitle(), "Audio Conversion");
        EXPECT_EQ(Title(dialog.get()), "Select re-compression format and settings:");
        EXPECT_EQ(Find<QComboBox>(dialog.get(), "comboBoxConvertEncoder")->currentText(), c.encoder);
        EXPECT_EQ(Find<QComboBox>(dialog.get(), "comboBoxConvertFormat")->currentText(), c.format);
        EXPECT_EQ(Find<QComboBox>(dialog.get(), "comboBoxConvertSampFreq")->currentText(), c.rate);
        EXPECT_TRUE(Find<QRadioButton>(dialog.get(), "radioButtonStereo")->isChecked());
        EXPECT_TRUE(Find<QPushButton>(dialog.get(), "pushButtonConvert")->isEnabled());
        // Before a conversion there is no audio to save or discard, so Close is the one button
        // offered.
        EXPECT_EQ(Offers(dialog.get()), (std::vector<bool>{false, false, true}));
    }
}

TEST_F(ConvertDialogTest, TheLameNoticeWhenThereIsNoMp3Encoder)
{
    QList<audio_lib::Ptr> withoutLame;
    for (const audio_lib::Ptr& e : OxConvert::Encoders())
        if (e->GetFileType() != "mp3")
            withoutLame << e;
    for (bool show : {true, false}) {
        QSettings().setValue("Warnings/ShowLameInstallDlg", show);
        auto dialog = Dialog(withoutLame);
        std::vector<Step> steps;
        // With the notice on, two windows are met and two steps are needed: the notice first, then
        // the dialog itself. With it off, the rejecting step meets the dialog straight away.
        if (show)
            steps.push_back([](QWidget* notice) {
                notice->findChild<QCheckBox*>()->setChecked(true);
                static_cast<QDialog*>(notice)->accept();
                return true;
            });
        steps.push_back(ModalScript::Reject());
        ModalScript script(steps);
        // exec() blocks here in its own event loop; the script's timer fires inside that loop and
        // answers the windows.
        dialog->exec();
        ASSERT_EQ(script.seen.size(), steps.size());
        EXPECT_EQ(script.seen[0].kind, show ? "OxLameInstallDlg" : "OxConvert");
    }
    // Ticked: not shown again.
    EXPECT_FALSE(QSettings().value("Warnings/ShowLameInstallDlg").toBool());

    // Without any encoder the dialog closes by itself.
    auto dialog = Dialog({});
    // With no steps, the script rejects whatever window it meets, so exec() returns instead of
    // holding the test.
    ModalScript script({});
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

TEST_F(ConvertDialogTest, ModesChannelsAndRatesNarrowTheFormats)
{
    // The encoder's name matches nothing, but the stored format exists in the encoder that is
    // taken instead, so the format choice is still kept.
    QSettings().setValue("Settings/ConvertComboBoxEncoder", "Gone Encoder");
    QSettings().setValue("Settings/ConvertComboBoxFormat", "VBR any");
    auto dialog = Dialog({ModesEncoder()});
    QWidget* d = dialog.get();
    auto* vbr = Find<QRadioButton>(d, "radioButtonEncodeVBR");
    auto* cbr = Find<QRadioButton>(d, "radioButtonEncodeCBR");
    auto* abr = Find<QRadioButton>(d, "radioButtonEncodeABR");
    auto* mono = Find<QRadioButton>(d, "radioButtonMono");
    auto* rates = Find<QComboBox>(d, "comboBoxConvertSampFreq");
    auto* formats = Find<QComboBox>(d, "comboBoxConvertFormat");
    // A stored encoder that is gone: the MP3 one.
    EXPECT_EQ(Find<QComboBox>(d, "comboBoxConvertEncoder")->currentText(), "Modes MP3 Encoder");
    // The mode follows the restored format: "VBR any" checks the VBR button without a click.
    EXPECT_TRUE(vbr->isChecked());
    EXPECT_EQ(formats->currentText(), "VBR any");
    // Stereo (the stored channels) leaves out the mono-only format's rate.
    EXPECT_EQ(Items(rates), (QStringList{"(default)", "32000 Hz", "48000 Hz"}));

    // CBR: only the CBR formats' rates.
    cbr->setChecked(true);
    // The "(default)" entry goes too, because the two formats with rate 0 are the VBR and the ABR
    // one.
    EXPECT_EQ(Items(rates), (QStringList{"32000 Hz", "48000 Hz"}));
    rates->setCurrentIndex(rates->findText("48000 Hz"));
    EXPECT_EQ(Items(formats), QStringList{"CBR 48k"});
    // Changing the rate refills the formats but picks none, even when a single one is left;
    // Convert stays disabled until the user chooses.
    EXPECT_EQ(formats->currentIndex(), -1);
    // A missing choice is red.
    const QColor red(Qt::red);
    EXPECT_EQ(Find<QLabel>(d, "labelConvertFormat")->palette().color(QPalette::WindowText), red);
    EXPECT_FALSE(Find<QPushButton>(d, "pushButtonConvert")->isEnabled());
    formats->setCurrentIndex(0);
    EXPECT_NE(Find<QLabel>(d, "labelConvertFormat")->palette().color(QPalette::WindowText), red);
    EXPECT_TRUE(Find<QPushButton>(d, "pushButtonConvert")->isEnabled());

    // Mono adds the mono-only rate.
    mono->setChecked(true);
    EXPECT_EQ(Items(rates), (QStringList{"22050 Hz", "32000 Hz", "48000 Hz"}));
    rates->setCurrentIndex(rates->findText("22050 Hz"));
    // The other CBR formats fit mono as well, but their rates are 32000 and 48000, so only one is
    // left at 22050.
    EXPECT_EQ(Items(formats), QStringList{"CBR mono 22k"});

    // ABR: every format's rate again, from the first.
    abr->setChecked(true);
    // The chosen 22050 Hz is not carried over to the new mode. With the first entry, rate 0, only
    // the ABR format passes both the mode and the rate.
    EXPECT_EQ(rates->currentText(), "(default)");
    EXPECT_EQ(Items(formats), QStringList{"ABR any"});
}

TEST_F(ConvertDialogTest, SlidersAndTheirTips)
{
    auto dialog = Dialog(OxConvert::Encoders(), -3, 70);
    auto* pitch = Find<QSlider>(dialog.get(), "horizontalSliderPitch");
    auto* tempo = Find<QSlider>(dialog.get(), "horizontalSliderTempo");
    EXPECT_EQ(pitch->value(), -3);
    EXPECT_EQ(tempo->value(), 70);
    // The tips are the playback controls' own.
    dialog->show();
    // The steps differ on the two sides of the middle at 50: position 49 is 1% slower, position 51
    // already 4% faster. Each value differs from the one before it, as a slider signals a new
    // value only when it changes.
    const std::pair<int, const char*> tempoTips[] = {{0, "50% Slower"}, {49, "1% Slower"}, {51, "4% Faster"}};
    for (auto [value, tip] : tempoTips) {
        tempo->setValue(value);
        EXPECT_EQ(QToolTip::text().toStdString(), tip);
    }
    pitch->setValue(12);
    EXPECT_EQ(QToolTip::text(), "+12 Semitones");
    pitch->setValue(-5);
    EXPECT_EQ(QToolTip::text(), "-5 Semitones");
    // Pitch stands at -5 and tempo at 51 here, so each reset has something to undo.
    Find<QPushButton>(dialog.get(), "pushButtonPitchReset")->click();
    Find<QPushButton>(dialog.get(), "pushButtonTempoReset")->click();
    EXPECT_EQ(pitch->value(), 0);
    EXPECT_EQ(tempo->value(), 50);
}

TEST_F(ConvertDialogTest, ACompletedConversionOffersSaveAndAsksBeforeItIsLost)
{
    auto dialog = WavDialog(EncoderOf("wav"));
    QWidget* d = dialog.get();
    auto* convert = Find<QPushButton>(d, "pushButtonConvert");
    // click() returns while the conversion is still running, so the state in between can be
    // checked before WaitFor processes the events that bring the completion.
    convert->click();
    EXPECT_EQ(Title(d), "Converting...");
    EXPECT_EQ(Offers(d), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(Find<QComboBox>(d, "comboBoxConvertEncoder")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Title(d) == "Conversion completed."; }));
    EXPECT_EQ(Find<QProgressBar>(d, "progressBarDecoding")->value(), 100);
    EXPECT_FALSE(convert->isEnabled());
    // Completion turns the offers round: Close is disabled, so the dialog can be left only by
    // saving or by discarding the audio.
    EXPECT_EQ(Offers(d), (std::vector<bool>{true, true, false}));

    // Discard asks; No keeps everything, Yes closes.
    dialog->show();
    // One step for each question: the first answers the Discard button, the second the later
    // reject().
    ModalScript script({Press(QMessageBox::No), Press(QMessageBox::Yes)});
    Button(d, QDialogButtonBox::Discard)->click();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, "The audio conversion has not been saved! Are you sure you wish to discard the audio?");
    // No is the default, so pressing Enter by reflex does not lose the audio.
    EXPECT_EQ(script.seen[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(Offers(d), (std::vector<bool>{true, true, false}));
    // Rejecting the dialog directly leads to the same question as Discard; the script answers Yes
    // this time and the dialog closes.
    dialog->reject();
    EXPECT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ConvertDialogTest, APausedSingleConversionOffersOnlyDiscard)
{
    // Held at its second block, then paused.
    auto* gate = new GateEncoder(1, 2);
    // The test goes on using the raw pointer after handing the encoder over, so it relies on the
    // dialog keeping the encoder alive.
    auto dialog = WavDialog(audio_lib::Ptr(gate));
    QWidget* d = dialog.get();
    auto* convert = Find<QPushButton>(d, "pushButtonConvert");
    convert->click();
    ASSERT_TRUE(WaitFor([&] { return gate->Waiting(); }));
    // Pausing while the block is held makes the order certain: opening the gate first could let
    // the short conversion finish before the click.
    convert->click();
    gate->Open();
    EXPECT_EQ(Title(d), "Paused converting...");
    EXPECT_EQ(convert->toolTip(), "Press to resume converting.");
    // The button is checked while converting and unchecked while paused, which also picks its
    // icon.
    EXPECT_FALSE(convert->isChecked());
    // Audio was written but no list has finished: nothing to save yet.
    EXPECT_EQ(Offers(d), (std::vector<bool>{false, true, false}));
    // The same button resumes. The gate does not hold again, since the block count has moved past
    // the one it compares with.
    convert->click();
    EXPECT_EQ(Title(d), "Converting...");
    EXPECT_EQ(convert->toolTip(), "Press to pause converting.");
    ASSERT_TRUE(WaitFor([&] { return Title(d) == "Conversion completed."; }));
    EXPECT_EQ(Offers(d), (std::vector<bool>{true, true, false}));
}

TEST_F(ConvertDialogTest, AConversionErrorOffersNothingToSave)
{
    // Three blocks are written and the fourth fails: the counter lets 3, 2 and 1 through and stops
    // at 0.
    auto dialog = WavDialog(audio_lib::Ptr(new FailingEncoder(3)));
    QWidget* d = dialog.get();
    // The script has to be in place before the click, as the error box is answered while WaitFor
    // is running.
    ModalScript script({Press(QMessageBox::Ok)});
    Find<QPushButton>(d, "pushButtonConvert")->click();
    ASSERT_TRUE(WaitFor([&] { return Title(d) == "Conversion not possible!"; }));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].text.startsWith("Conversion Error: "));
    // The blocks written before the error are not offered as a result, and Convert is disabled as
    // well.
    EXPECT_FALSE(Button(d, QDialogButtonBox::Save)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(d, "pushButtonConvert")->isEnabled());
}

TEST_F(ConvertDialogTest, ClosingStoresTheChoices)
{
    {
        auto dialog = Dialog({ModesEncoder()});
        // The order matters: the mode refills the rates and the rate refills the formats, so each
        // choice is made after the one that would clear it.
        Find<QRadioButton>(dialog.get(), "radioButtonEncodeCBR")->setChecked(true);
        auto* rates = Find<QComboBox>(dialog.get(), "comboBoxConvertSampFreq");
        rates->setCurrentIndex(rates->findText("32000 Hz"));
        Find<QComboBox>(dialog.get(), "comboBoxConvertFormat")->setCurrentIndex(0);
        // Switching to mono last keeps "CBR 32k", because its 0 channels fit mono too.
        Find<QRadioButton>(dialog.get(), "radioButtonMono")->setChecked(true);
        // Nothing has been converted, so rejecting asks no question and needs no script.
        dialog->reject();
    }
    QSettings settings;
    // The texts are stored as shown, while "32000 Hz" is stored as the number 32000 and mono as 1.
    EXPECT_EQ(settings.value("Settings/ConvertComboBoxEncoder").toString(), "Modes MP3 Encoder");
    EXPECT_EQ(settings.value("Settings/ConvertComboBoxFormat").toString(), "CBR 32k");
    EXPECT_EQ(settings.value("Settings/ConvertChannels").toInt(), 1);
    EXPECT_EQ(settings.value("Settings/ConvertSamplerate").toInt(), 32000);
    // The next dialog starts there.
    auto dialog = Dialog({ModesEncoder()});
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "comboBoxConvertFormat")->currentText(), "CBR 32k");
    EXPECT_TRUE(Find<QRadioButton>(dialog.get(), "radioButtonMono")->isChecked());
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "comboBoxConvertSampFreq")->currentText(), "32000 Hz");
}

} // namespace

namespace {

// Save asks for the target; a cancelled save keeps the dialog and its
// audio, and the next Save writes it and closes the dialog.
TEST_F(ConvertDialogTest, ACancelledSaveKeepsTheDialog)
{
    auto dialog = WavDialog(EncoderOf("wav"));
    QWidget* d = dialog.get();
    Find<QPushButton>(d, "pushButtonConvert")->click();
    ASSERT_TRUE(WaitFor([&] { return Title(d) == "Conversion completed."; }));
    dialog->show();
    const QString out = Out("saved.wav");
    // Makes a step that answers the file dialog with the given files; an empty list cancels it.
    // The list is captured by value because the step runs after this call has returned.
    const auto choose = [](QStringList files) -> Step {
        return [files](QWidget* window) {
            FileDialogAnswerer::Choose(qobject_cast<QFileDialog*>(window), files);
            return true;
        };
    };
    {
        // The inner block ends this script before the next one starts; two live scripts would both
        // poll and answer the same window.
        ModalScript script({choose({})});
        Button(d, QDialogButtonBox::Save)->click();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].title, "Save Converted Audio");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(Button(d, QDialogButtonBox::Save)->isEnabled());
    }
    // A save that goes through meets two windows: the file dialog, then the success message, which
    // is closed.
    ModalScript script({choose({out}), Press(QMessageBox::Close)});
    Button(d, QDialogButtonBox::Save)->click();
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[1].text, "The project was successfully converted.");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(DecodeErrors(out), "");
    // An MPEG-1 Layer III frame holds 1152 samples, about 26 ms at 44100 Hz, so 100 frames would
    // give 2.61 s. The tolerance of 0.1 s is just under four frames.
    EXPECT_NEAR(Probe(out).seconds, double(m_document->GetTotalFrames()) * 1152 / 44100, 0.1);
}

} // namespace
