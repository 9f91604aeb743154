/*
 * Tests how a project finds its audio again after the whole folder tree has moved. The fixture
 * writes an archive text that names the old paths, renames the tree, and each test then pastes
 * that text with a stored and a current project path. The tests look at the error lines, at
 * whether paths were reported as changed, and, with the desktop host installed, at the questions
 * shown and the wait cursor.
 */
#include "ArchiveTestTools.h"
#include "MessageBoxAnswerer.h"

#include "OxDesktopArchiveHost.h"
#include "OxRepackInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

namespace {

const QMessageBox::StandardButton Yes = QMessageBox::Yes;
const QMessageBox::StandardButton YesToAll = QMessageBox::YesToAll;
const QMessageBox::StandardButton No = QMessageBox::No;

// A project and its audio written under before/, then the whole tree moved
// to after/: before/Music/Proj/p.flxproj referring to before/Music/Audio/a.mp3
// and before/Music/Audio/b.mp3 (twice).
class RelativeSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath("before/Music/Proj"));
        ASSERT_TRUE(root.mkpath("before/Music/Audio"));
        m_storedProject = root.filePath("before/Music/Proj/p.flxproj");
        m_currentProject = root.filePath("after/Music/Proj/p.flxproj");
        for (const char* name : {"a.mp3", "b.mp3"})
            ASSERT_TRUE(QFile::copy(fixturePath("archive", "long.mp3"), root.filePath("before/Music/Audio/") + name));
        // The old paths are taken while the files are still in place, and the new one only after
        // the rename below.
        m_oldA = OxArchive::absoluteFilenamePath(root.filePath("before/Music/Audio/a.mp3"));
        m_oldB = OxArchive::absoluteFilenamePath(root.filePath("before/Music/Audio/b.mp3"));
        {
            // The sources and the list live only in this block, so they are released before the
            // folder that holds their files is renamed.
            OxAudioFilePtr a = openSource(m_oldA);
            OxAudioFilePtr b = openSource(m_oldB);
            OxRepackInfoPtrListPtr list = listOf(a, {{0, 10}});
            list->GetStdList()->front()->SetGainChange(4, 3);
            list->Append(b->GetAudioFragment(20, 5, OxFragmentNormal));
            list->Append(b->GetAudioFragment(40, 5, OxFragmentNormal));
            m_text = bodyText(list);
        }
        // Project and audio move together, so the way from one to the other, ../Audio/a.mp3, stays
        // the same. That is what the relative search relies on.
        ASSERT_TRUE(root.rename("before", "after"));
        m_newA = OxArchive::absoluteFilenamePath(root.filePath("after/Music/Audio/a.mp3"));
    }

    PasteResult paste(int pass, const QString& stored, const QString& current)
    {
        // No list is handed over, so there is no open source to re-use and every file has to be
        // found on disk.
        PasteArgs args;
        args.pass = pass;
        args.storedProjectPath = stored;
        args.currentProjectPath = current;
        return pasteBody(m_text, args);
    }

    QString missingLine(const QString& path) const
    {
        return "Missing file fragment cannot be loaded into project: " + QDir::toNativeSeparators(path) + "\n";
    }

    QString question(const QString& path) const
    {
        // Compared character by character with the box, including the two spaces before the path.
        return "file fragment  " + QDir::toNativeSeparators(path)
            + " not found!\nDo you wish to search using a relative path?";
    }

    QTemporaryDir m_dir;
    QString m_storedProject;
    QString m_currentProject;
    QString m_oldA;
    QString m_oldB;
    QString m_newA;
    std::string m_text;
};

TEST_F(RelativeSearchTest, MovedProjectLoadsWithoutPromptsInTheApplyPass)
{
    OxDesktopArchiveHost desktop;
    ScopedHost host(&desktop);
    MessageBoxAnswerer answerer({});
    PasteResult pasted = paste(OxArchive::OxPasteApply, m_storedProject, m_currentProject);
    EXPECT_EQ(pasted.errors, "");
    EXPECT_TRUE(pasted.pathsChanged);
    EXPECT_TRUE(answerer.shown.empty());
    ASSERT_EQ(pasted.output->GetStdList()->size(), 3u);
    EXPECT_EQ(pasted.output->GetStdList()->front()->GetAudioFilename(), m_newA);
    // The gain set before the move must survive although its fragment now refers to another path.
    EXPECT_EQ(pasted.output->GetStdList()->front()->GetGainChange(4), 3);
    EXPECT_TRUE(pasted.output->GetStdList()->back()->GetAudioFilename().endsWith("after/Music/Audio/b.mp3"));
}

TEST_F(RelativeSearchTest, TheCheckPassAsks)
{
    struct Case
    {
        std::vector<QMessageBox::StandardButton> answers;
        size_t questions;
        bool found;
    };
    // b.mp3 is referred to twice but asked about once; Yes to All silences
    // every later question of the reading.
    const Case cases[] = {{{Yes, Yes}, 2, true}, {{YesToAll}, 1, true}, {{No}, 1, false}, {{Yes, No}, 2, false}};
    OxDesktopArchiveHost desktop;
    ScopedHost host(&desktop);
    for (const Case& c : cases) {
        MessageBoxAnswerer answerer(c.answers);
        // A marker that is no real cursor. If the probe does not fire while a box is open, the
        // marker stays and the null check below fails, so a null really means that no override
        // cursor was seen.
        QCursor* cursorDuringQuestion = reinterpret_cast<QCursor*>(1);
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget())
                cursorDuringQuestion = QApplication::overrideCursor();
        });
        // Runs more often than the answerer's 5 ms, to sample the cursor while the box is still
        // open.
        probe.start(1);
        PasteResult pasted = paste(OxArchive::OxPasteCheck, m_storedProject, m_currentProject);
        // Stops the test here on a mismatch, because the lines below index into the recorded
        // boxes.
        ASSERT_EQ(answerer.shown.size(), c.questions);
        EXPECT_EQ(answerer.shown[0].text, question(m_oldA));
        EXPECT_EQ(answerer.shown[0].title, "Framelace");
        EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.shown[0].buttons, Yes | YesToAll | No);
        EXPECT_EQ(answerer.shown[0].defaultButton, YesToAll);
        if (c.questions > 1)
            EXPECT_EQ(answerer.shown[1].text, question(m_oldB));
        // The reading ends at the first file that was refused. With {No} that is a.mp3, and b.mp3
        // is not asked about; with {Yes, No} a.mp3 is found and the line names b.mp3.
        EXPECT_EQ(pasted.errors, c.found ? QString() : missingLine(c.answers.size() == 1 ? m_oldA : m_oldB));
        // One accepted search is enough: {Yes, No} reports changed paths although the reading then
        // fails at b.mp3.
        EXPECT_EQ(pasted.pathsChanged, c.answers[0] != No);
        // The check pass builds nothing.
        EXPECT_FALSE(pasted.output);
        EXPECT_FALSE(pasted.building);
        // The wait cursor is lifted for the question and gone afterwards.
        EXPECT_EQ(cursorDuringQuestion, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(RelativeSearchTest, NoSearchWithoutTwoDifferentProjectPaths)
{
    const std::pair<QString, QString> cases[] = {
        {m_storedProject, m_storedProject}, {QString(), m_currentProject}, {m_storedProject, QString()}};
    for (const auto& c : cases) {
        PasteResult pasted = paste(OxArchive::OxPasteApply, c.first, c.second);
        // Only a.mp3 is named although b.mp3 is missing too, since the first failure ends the
        // reading.
        EXPECT_EQ(pasted.errors, missingLine(m_oldA));
        EXPECT_FALSE(pasted.pathsChanged);
    }
}

TEST_F(RelativeSearchTest, CandidatesThatCannotExistAreNotTried)
{
    const QDir root(m_dir.path());
    const QString cases[] = {
        // The very first components differ (a relative project path).
        "Music/Proj/p.flxproj",
        // Climbing from /x above the root.
        "/x/p.flxproj",
    };
    // Paired by index with the cases above. From before/Music/Proj/deeper/still the audio is
    // reached by ../../../Audio/a.mp3, but /x has just one folder to climb out of. The deeper
    // folders are not created on disk; only their paths matter.
    const QString stored[] = {m_storedProject, root.filePath("before/Music/Proj/deeper/still/p.flxproj")};
    for (int i = 0; i < 2; ++i) {
        PasteResult pasted = paste(OxArchive::OxPasteApply, stored[i], cases[i]);
        EXPECT_EQ(pasted.errors, missingLine(m_oldA)) << cases[i].toStdString();
        EXPECT_FALSE(pasted.pathsChanged);
    }
    // From a folder nearer the root the same climb finds the file.
    PasteResult pasted = paste(OxArchive::OxPasteApply, stored[1], root.filePath("after/Music/Proj/deeper/still/p.flxproj"));
    // The three steps up from after/Music/Proj/deeper/still end in after/Music, where Audio/a.mp3
    // exists.
    EXPECT_EQ(pasted.errors, "");
}

TEST_F(RelativeSearchTest, TheWaitCursorIsRestoredWhenTheTextIsDamaged)
{
    OxDesktopArchiveHost desktop;
    ScopedHost host(&desktop);
    MessageBoxAnswerer answerer({YesToAll});
    // The text ends in the run "0 0 0 4" of the last fragment. Dropping four characters leaves
    // that run with two of its four numbers, so the reader throws instead of returning an error
    // line. The cursor must be restored on that way out as well.
    m_text = m_text.substr(0, m_text.size() - 4);
    EXPECT_THROW(paste(OxArchive::OxPasteCheckApply, m_storedProject, m_currentProject),
                 boost::archive::archive_exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
