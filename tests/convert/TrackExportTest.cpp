// The track export (exportTracksUrl): one file per numbered track, named
// from its title, with its tags; the questions, the reports and the names
// of files that would meet.
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "AudioTestTools.h"
#include "MessageBoxAnswerer.h"
#include "OxAssert.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

using Step = ModalScript::Step;
const auto Press = ModalScript::Press;

// One row of a test's track list. Frames run from start up to but not including end, so {0, 60}
// holds 60 frames, {60, 120} follows it without a gap and {60, 60} is empty.
struct Track
{
    qint64 start;
    qint64 end; // OxTrackEndOfAudio: to the end
    const char* title;
    int number; // the tag's track number
};

// Each test starts with a freshly opened mp3 and an empty folder, describes its tracks with
// SetTracks, exports them through Run and then looks at both the message boxes and the folder.
// Plant and Replaced work as a pair for files that were there before the export.
class TrackExportTest : public ConvertTest
{
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        m_total = Open(fixturePath("mp3", "cbr128_joint.mp3"))->GetTotalFrames();
        m_folder = Out("tracks");
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    // Replaces the whole track list. The title goes through AddTrack, while the number is written
    // afterwards into the tag of the track at the back of the list, which is the one just added. A
    // number of 0 stands for no number of its own.
    void SetTracks(const std::vector<Track>& tracks)
    {
        Tracks()->clear();
        for (const Track& t : tracks) {
            AddTrack(t.start, t.end, QString::fromUtf8(t.title));
            Tracks()->GetTrackList().back()->trackInfo()->track = t.number;
        }
    }

    // Exports into m_folder and answers the boxes in the order given. The script must exist before
    // the call, because the boxes are modal and the export doesn't return until they are answered.
    // A box without a step, or a step without a box, fails the test, so answers has to match the
    // expected boxes exactly.
    std::vector<ModalScript::Seen> Run(std::vector<Step> answers)
    {
        ModalScript script(std::move(answers));
        controller->exportTracksUrl(QUrl::fromLocalFile(m_folder));
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(script.abandoned, 0);
        return script.seen;
    }

    // Hidden and System entries are listed too, so that a leftover with a leading dot or a link
    // that leads nowhere would show up in the comparisons. The order is case-sensitive, capitals
    // before small letters.
    QStringList Files() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    QString File(const QString& name) const { return m_folder + "/" + name; }

    // The file holds frames frames and the title.
    void ExpectTrackFile(const QString& name, qint64 frames, const QString& title)
    {
        SCOPED_TRACE(name.toStdString());
        // One packet in the probed file stands for one audio frame. A file without a title tag
        // gives an empty string here, which is why an untitled track can be checked with "".
        const ProbedFile probed = Probe(File(name));
        EXPECT_EQ(probed.packets, frames);
        EXPECT_EQ(probed.tags["title"].toString(), title);
        EXPECT_EQ(DecodeErrors(File(name)), "");
    }

    // Puts a file with known, non-audio content in the way of the export. Opening for writing
    // truncates, so planting again also resets a file that an earlier run has exported.
    void Plant(const QString& name)
    {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("from before");
    }

    bool Replaced(const QString& name) const { return ReadFile(File(name)) != "from before"; }

    // Frames of the mp3 opened in SetUp; a test that opens another document must not rely on it.
    qint64 m_total = 0;
    QString m_folder;
};

TEST_F(TrackExportTest, NamesFromTitlesAndTheOpenLastTrack)
{
    // All numbers are 0, so 01 to 03 come from automatic numbering. The second title loses its
    // colon in the file name but keeps it in the tag; the third has no title, so the name gets a
    // substitute while the tag stays empty.
    SetTracks({{0, 60, "First", 0}, {60, 120, "Intro: Part 1", 0}, {120, OxTrackEndOfAudio, "", 0}});
    const auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "3 track(s) were successfully exported.");
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(Files(), (QStringList{"01 First.mp3", "02 Intro Part 1.mp3", "03 (Track 3).mp3"}));
    ExpectTrackFile("01 First.mp3", 60, "First");
    ExpectTrackFile("02 Intro Part 1.mp3", 60, "Intro: Part 1");
    // The open end reaches the last frame.
    ExpectTrackFile("03 (Track 3).mp3", m_total - 120, "");
    EXPECT_EQ(controller->lastExportPath(), m_folder);
}

TEST_F(TrackExportTest, AacDocumentsGiveM4aFiles)
{
    Open(fixturePath("aac", "lc_stereo_44100_128.aac"));
    SetTracks({{0, 100, "One", 0}, {100, OxTrackEndOfAudio, "Two", 0}});
    Run({Press(QMessageBox::Ok)});
    EXPECT_EQ(Files(), (QStringList{"01 One.m4a", "02 Two.m4a"}));
    ExpectTrackFile("01 One.m4a", 100, "One");
    // m_total still belongs to the mp3 here, so the length of the open track is written out: 160
    // frames after the first 100.
    ExpectTrackFile("02 Two.m4a", 160, "Two");
}

TEST_F(TrackExportTest, TracksWithoutANumber)
{
    // With automatic numbering off, a track number of 0 means that the track is left out.
    controller->setUseAutoTrackNum(false);
    controller->setLastExportPath("/before");
    const std::vector<Track> tracks = {{0, 60, "First", 1}, {60, 120, "Second", 0}, {120, 180, "Third", 3}};

    struct Case
    {
        QMessageBox::StandardButton answer;
        QStringList files;
        QStringList boxes;
    };
    const QString question = "1 track(s) have not been assigned a track number and will not be exported.\n"
                             "Do you wish to continue creating the other tracks?";
    // Both answers lead to exactly two boxes, the question and a closing message, so the same two
    // steps serve either case.
    const Case cases[] = {
        {QMessageBox::Yes, {"01 First.mp3", "03 Third.mp3"}, {question, "2 track(s) were successfully exported."}},
        // The unnumbered ones are listed, nothing is written, and no
        // "No tracks were exported!" follows.
        {QMessageBox::No, {}, {question, "Track '00 Second' was not assigned a track number."}},
    };
    for (const Case& c : cases) {
        SetTracks(tracks);
        // Clears what the case before wrote, so that the listing afterwards shows this run alone.
        // Files() is a snapshot, so removing while looping over it does no harm.
        for (const QString& f : Files())
            QFile::remove(File(f));
        const auto seen = Run({Press(c.answer), Press(QMessageBox::Ok)});
        QStringList texts;
        for (const auto& s : seen)
            texts << s.text;
        EXPECT_EQ(texts, c.boxes);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(seen[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(Files(), c.files);
        if (!c.files.isEmpty())
            ExpectTrackFile("03 Third.mp3", 60, "Third");
    }

    // All of them without: a failure, nothing written, nothing remembered.
    for (const QString& f : Files())
        QFile::remove(File(f));
    SetTracks({{0, 60, "A", 0}, {60, 120, "B", 0}});
    // Set again because the cases above may have changed it; the last check then speaks for this
    // run only.
    controller->setLastExportPath("/before");
    const auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Failed to save the 2 track(s) as no tracks were assigned a track number");
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Files(), QStringList());
    EXPECT_EQ(controller->lastExportPath(), "/before");
}

// Each case plants all three files, so every track meets one. The "to all" answers end the
// questions: after No and NoToAll the third track is skipped unasked. Cancel ends the run without
// a report but takes nothing back, so after Yes and Cancel the first file stays replaced and the
// other two keep their old content.
TEST_F(TrackExportTest, EveryAnswerToTheOverwriteQuestion)
{
    const QStringList names = {"01 A.mp3", "02 B.mp3", "03 C.mp3"};
    struct Case
    {
        std::vector<QMessageBox::StandardButton> answers;
        std::vector<bool> replaced;
        QString report; // empty: none, the run stopped
    };
    const Case cases[] = {
        {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes}, {true, false, true},
         "2 track(s) were successfully exported."},
        {{QMessageBox::YesToAll}, {true, true, true}, "3 track(s) were successfully exported."},
        {{QMessageBox::No, QMessageBox::NoToAll}, {false, false, false}, "No tracks were exported!"},
        {{QMessageBox::No, QMessageBox::Cancel}, {false, false, false}, ""},
        {{QMessageBox::Yes, QMessageBox::Cancel}, {true, false, false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        SetTracks({{0, 50, "A", 0}, {50, 100, "B", 0}, {100, 150, "C", 0}});
        for (const QString& name : names)
            Plant(name);
        controller->setLastExportPath("/before");
        std::vector<Step> steps;
        for (QMessageBox::StandardButton answer : c.answers)
            steps.push_back(Press(answer));
        // A finished run closes with one more box; a cancelled one shows none, and a spare step
        // would count as abandoned in Run.
        if (!c.report.isEmpty())
            steps.push_back(Press(QMessageBox::Ok));
        const auto seen = Run(steps);
        ASSERT_EQ(seen.size(), steps.size());
        for (size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_TRUE(seen[i].text.startsWith("File " + QDir::toNativeSeparators(m_folder) + "/"));
            EXPECT_TRUE(seen[i].text.endsWith(" already exists!\nDo you wish to overwrite?"));
            EXPECT_EQ(seen[i].buttons, QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No
                                           | QMessageBox::NoToAll | QMessageBox::Cancel);
            EXPECT_EQ(seen[i].defaultButton, QMessageBox::Cancel);
        }
        if (!c.report.isEmpty())
            EXPECT_EQ(seen.back().text, c.report);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(Replaced(names[i]), c.replaced[size_t(i)]) << names[i].toStdString();
        // No file has gone missing and no partly written one lies beside the three, even after a
        // cancelled run.
        EXPECT_EQ(Files(), names);
        // A stopped run remembers nothing.
        EXPECT_EQ(controller->lastExportPath(), c.report.isEmpty() ? "/before" : m_folder);
    }
}

// A check that fails while a track's copy is sized refuses that track's
// file: the file there before stays and nothing is left beside it.
TEST_F(TrackExportTest, ACheckFailingWhileSizingRefusesTheTrack)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    SetTracks({{0, 50, "A", 0}, {50, 100, "B", 0}, {100, 150, "C", 0}});
    Plant("02 B.mp3");
    // 70 falls inside the second track, 50 to 100, so the first is exported normally and the third
    // is never reached.
    BreakReservoirOffset(Document(), 70);
    ::testing::internal::CaptureStderr();
    const auto seen = Run({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
    // Ends the capture before the first ASSERT that could leave the test, since gtest allows only
    // one capture of stderr at a time.
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << logged;
    // The run ends at the refused track.
    ASSERT_EQ(seen.size(), 2u);
    const QString path = QDir::toNativeSeparators(File("02 B.mp3"));
    EXPECT_EQ(seen[1].text,
              QString("Failed to save the file: %1\nError: An internal check failed while writing the file %1.").arg(path));
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    // The user had agreed to overwrite, yet the old content must survive, because the failure
    // comes before the new file takes its place.
    EXPECT_FALSE(Replaced("02 B.mp3"));
    EXPECT_EQ(Files(), (QStringList{"01 A.mp3", "02 B.mp3"}));
}

TEST_F(TrackExportTest, TracksOfOneNameAllGetAFile)
{
    // Names made of the title alone, without the number that would keep them apart. Titles that
    // differ only in case count as the same name, since they would meet on a file system that
    // ignores case; the later ones get " (2)" and " (3)".
    controller->setTrackNameFormat("%T");
    SetTracks({{0, 50, "Intro", 0}, {50, 100, "intro", 0}, {100, 150, "INTRO", 0}});
    auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "3 track(s) were successfully exported.");
    EXPECT_EQ(Files(), (QStringList{"INTRO (3).mp3", "Intro.mp3", "intro (2).mp3"}));
    ExpectTrackFile("intro (2).mp3", 50, "intro");

    // A file from before is still asked about; this run's own never are.
    for (const QString& f : Files())
        QFile::remove(File(f));
    Plant("Intro.mp3");
    // Only the planted Intro.mp3 raises a question. The second and third tracks get numbered names
    // instead of asking about the file this run has just written.
    seen = Run({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "3 track(s) were successfully exported.");
    EXPECT_TRUE(Replaced("Intro.mp3"));
    EXPECT_EQ(Files().size(), 3);
}

TEST_F(TrackExportTest, ATrackWithoutFramesIsNamedAndTheRunGoesOn)
{
    // The second track starts and ends at 60 and so has no frames. It still uses up its number, so
    // the next file is 03, and it is reported in the same box as the successes.
    SetTracks({{0, 60, "A", 0}, {60, 60, "Empty", 0}, {60, OxTrackEndOfAudio, "C", 0}});
    const auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "2 track(s) were successfully exported.\n\n"
                            "Track '02 Empty' holds no audio; no file was written for it.");
    EXPECT_EQ(Files(), (QStringList{"01 A.mp3", "03 C.mp3"}));
    ExpectTrackFile("03 C.mp3", m_total - 60, "C");
}

TEST_F(TrackExportTest, TitlesThatMakePoorFileNames)
{
    controller->setTrackNameFormat("%T");
    const QString longTitle(300, QChar(0x00e9));
    SetTracks({{0, 40, "Tab\there\nbell\x07", 0}, {40, 80, "..hidden", 0}, {80, 120, "", 0}, {120, 160, "...", 0}});
    Tracks()->GetTrackList().back()->setTrackTitle("...");
    // Track takes a plain char string and longTitle is a QString, so the third track is added
    // untitled and gets its title here.
    std::next(Tracks()->GetTrackList().begin(), 2)->get()->setTrackTitle(longTitle);
    const auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "4 track(s) were successfully exported.");
    // 121 characters of two bytes each are 242 bytes in UTF-8, 246 with the extension, which fits
    // the 255 bytes that common file systems allow for a name. The tag keeps all 300 characters.
    const QString cut = QString(121, QChar(0x00e9));
    // A title of dots alone leaves nothing for a name, so "(empty)" stands in, with the track
    // number in front although the format asks for the title only.
    EXPECT_EQ(Files(), (QStringList{"04 (empty).mp3", "Tab here bell_.mp3", "hidden.mp3", cut + ".mp3"}));
    ExpectTrackFile(cut + ".mp3", 40, longTitle);
    ExpectTrackFile("hidden.mp3", 40, "..hidden");
}

TEST_F(TrackExportTest, ALinkNamingNoFileIsAskedAboutAndReplaced)
{
    SetTracks({{0, 60, "A", 0}});
    const QString missing = Out("elsewhere/missing.mp3");
    // A link to a missing target counts as not existing in a plain existence check, which follows
    // links; the question must come all the same.
    ASSERT_TRUE(QFile::link(missing, File("01 A.mp3")));
    const auto seen = Run({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].text.endsWith(" already exists!\nDo you wish to overwrite?"));
    // The link itself gives way to a regular file. Had the export written through it, the audio
    // would have landed at the link's target.
    EXPECT_FALSE(QFileInfo(File("01 A.mp3")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(missing));
    ExpectTrackFile("01 A.mp3", 60, "A");
}

// No SetTracks here: the document opened in SetUp has no tracks. Unlike a cancelled run, this one
// goes through to its end, so the folder is remembered despite the warning.
TEST_F(TrackExportTest, WithoutTracksNothingIsWrittenButTheFolderIsRemembered)
{
    const auto seen = Run({Press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "No tracks were exported!");
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(controller->lastExportPath(), m_folder);
}

} // namespace
