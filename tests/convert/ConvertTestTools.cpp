/*
 * Answers modal windows from a timer, reads written audio back and prepares the document the
 * conversion tests work on. A ModalScript has to exist before the call that opens a window,
 * because its timer fires inside that window's own event loop; WaitFor processes events for work
 * that ends later. Written files are judged by ffprobe and ffmpeg as separate processes, and
 * sample levels are given in dB relative to 32768. The fixture keeps the medium's source in
 * m_source from Open to TearDown, which also drops the test's day clock.
 */
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "AudioTestTools.h"
#include "MessageBoxAnswerer.h"
#include "OxAudioFile.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3GainChangeInfo.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

#include <cmath>

ModalScript::ModalScript(std::vector<Step> steps)
    : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::Poll);
    m_timer.start(5);
}

void ModalScript::Poll()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        return;
    // The QPointer turns null when its window is destroyed, so a new window at the same address
    // still counts as new. A dialog that becomes active again after a box above it also counts as
    // new, and takes another step.
    if (window != m_window) {
        // The step had not returned true when its window gave way; it is not resumed.
        if (m_bRunning)
            ++abandoned;
        m_window = window;
        Seen s;
        s.kind = window->metaObject()->className();
        s.title = window->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
            if (QPushButton* button = box->defaultButton())
                s.defaultButton = box->standardButton(button);
        } else {
            s.text = window->windowTitle();
        }
        seen.push_back(s);
        if (m_next >= m_steps.size()) {
            // Rejecting lets the blocked exec() return. The running flag is cleared so that no
            // step is called for this window, which with an empty script would index before the
            // first one.
            ++unexpected;
            m_bRunning = false;
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            return;
        }
        m_bRunning = true;
        // Raised before the step is called, so a poll nested inside that step already takes the
        // following one. The running step is therefore at m_next - 1.
        ++m_next;
    }
    // A step may open another modal window from inside its call: this poll
    // then meets it on the next tick.
    if (m_bRunning && m_steps[m_next - 1](window))
        m_bRunning = false;
}

ModalScript::Step ModalScript::Press(QMessageBox::StandardButton button)
{
    // For a window that is not a message box the step stays unfinished, and is counted as
    // abandoned once another window takes over. A button the box does not have rejects the box.
    return [button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box)
            return false;
        if (button == MessageBoxAnswerer::Escape) {
            // Sent as a key press, so the box itself decides what Escape means for its buttons.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        } else if (QAbstractButton* pressed = box->button(button)) {
            pressed->click();
        } else {
            box->reject();
        }
        return true;
    };
}

ModalScript::Step ModalScript::Accept()
{
    return [](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->accept();
        return true;
    };
}

ModalScript::Step ModalScript::Reject()
{
    return [](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        return true;
    };
}

// The condition is checked before the clock, so one that already holds succeeds at once. The time
// is looked at only between rounds of events: a modal window opened by an event holds the wait
// until it is answered.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

OxTagInfo RichTags()
{
    OxTagInfo tags;
    // The character beyond the basic plane takes two UTF-16 units in a QString.
    tags.title = QString::fromUtf8("Song \xF0\x9F\x8E\xB5 Title");
    tags.artist = QStringLiteral("Artist");
    tags.album = QStringLiteral("Album");
    tags.track = 5;
    tags.year = 2021;
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(fixtureBytes("tags", "cover.png")));
    return tags;
}

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ProbedFile Probe(const QString& path)
{
    ProbedFile probed;
    // Names the demuxer for .aac files instead of leaving ffprobe to guess the format.
    const QStringList demuxer = path.endsWith(".aac", Qt::CaseInsensitive) ? QStringList{"-f", "aac"} : QStringList();
    const QJsonObject json = QJsonDocument::fromJson(
                                 runTool("ffprobe", QStringList{"-v", "error"} + demuxer
                                                        + QStringList{"-count_packets", "-show_format",
                                                                      "-show_streams", "-of", "json", path}))
                                 .object();
    for (const QJsonValue& stream : json["streams"].toArray()) {
        if (stream["codec_type"].toString() == "video") {
            probed.picture = true;
        } else if (stream["codec_type"].toString() == "audio" && probed.codec.isEmpty()) {
            // Only the first audio stream counts. ffprobe writes the packet count, rate and
            // duration as JSON strings but the channels as a number, hence the different
            // conversions.
            probed.codec = stream["codec_name"].toString();
            probed.packets = stream["nb_read_packets"].toString().toInt();
            probed.sampleRate = stream["sample_rate"].toString().toInt();
            probed.channels = stream["channels"].toInt();
            probed.seconds = stream["duration"].toString().toDouble();
        }
    }
    const QJsonObject format = json["format"].toObject();
    // Falls back on the container's duration when the stream gives none.
    if (probed.seconds == 0)
        probed.seconds = format["duration"].toString().toDouble();
    const QJsonObject tags = format["tags"].toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        probed.tags[it.key().toLower()] = it.value();
    return probed;
}

QString DecodeErrors(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    const QString errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    // ffmpeg can report damaged audio and still exit with 0, so the messages count even then; a
    // failing exit gives a text even without messages.
    return ffmpeg.exitCode() == 0 ? errors : QStringLiteral("exit %1: %2").arg(ffmpeg.exitCode()).arg(errors);
}

// Full scale, -32768, gives 0 dB and 16384 gives about -6.02; silence gives minus infinity.
// Widening to int first lets the absolute value of -32768 fit.
double PeakdB(const std::vector<qint16>& samples)
{
    int peak = 0;
    for (qint16 s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return 20 * std::log10(peak / 32768.0);
}

// Takes 10 times the logarithm because the mean is of squares: a constant 16384 gives -6.02 dB, as
// in PeakdB. Dividing by at least 1 makes an empty input minus infinity, not NaN.
double RmsdB(const std::vector<qint16>& samples)
{
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return 10 * std::log10(sum / std::max<size_t>(samples.size(), 1) / (32768.0 * 32768.0));
}

void BreakReservoirOffset(const OxRepackInfoPtrListPtr& list, qint64 frame, qint16 offset)
{
    // The iterator starts before the first frame, so frame 0 takes one MoveNext. A failed
    // assertion leaves only this function, not the calling test.
    OxMP3FrameListIterator it(list, false);
    for (qint64 k = 0; k <= frame; ++k)
        ASSERT_TRUE(it.MoveNext()) << "the list has no frame " << frame;
    ASSERT_NE(it.Current.m_pGainChangeInfo, nullptr);
    it.Current.m_pGainChangeInfo->newMainDataBegin = offset;
}

audio_lib::Ptr EncoderOf(const QString& type)
{
    for (const audio_lib::Ptr& encoder : audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "wav"))
        if (encoder->GetFileType() == type)
            return encoder;
    return audio_lib::Ptr();
}

supported_format FormatOf(const audio_lib::Ptr& encoder, const QString& description)
{
    for (int i = 0; encoder; ++i) {
        // Each format is handed over as an object this loop has to free; null marks the end of the
        // table. A null encoder skips the loop and ends in the failure below.
        std::unique_ptr<supported_format> format(encoder->getSupportedFormat(i));
        if (!format)
            break;
        if (format->description == description)
            return *format;
    }
    ADD_FAILURE() << "no format " << description.toStdString();
    return supported_format();
}

void ConvertTest::SetUp()
{
    UndoTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
}

void ConvertTest::TearDown()
{
    // The source is released only after the base fixture has torn down.
    UndoTest::TearDown();
    m_source.reset();
    OxQmlController::SetDayClock(nullptr);
}

void ConvertTest::ArmRatingPrompt()
{
    const QDate today(2026, 3, 1);
    OxQmlController::SetDayClock([today] { return today; });
    QSettings settings;
    // Removes whole groups, so a ShowLameInstallDlg choice stored earlier is gone too.
    settings.remove("HelpUsage");
    settings.remove("Warnings");
    settings.setValue("Settings/TotalDaysUsed", 5);
    settings.setValue("Settings/LastDayUsed", today.toString("yyyy-MM-dd"));
}

QStringList ConvertTest::UsageFlags() const
{
    QSettings settings;
    settings.beginGroup("HelpUsage");
    return settings.childKeys();
}

OxRepackInfoPtrListPtr ConvertTest::Open(const QString& path)
{
    // Replaces the source of an earlier Open. A medium that cannot be opened gives a null list,
    // and nothing is installed.
    m_source = openSource(path);
    return m_source ? Install(listOf(m_source, {{0, -1}})) : OxRepackInfoPtrListPtr();
}

OxTagInfo& ConvertTest::FileTags()
{
    return *model->GetFileTrackProperties()->trackInfo();
}
