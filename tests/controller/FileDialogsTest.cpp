// The recent-files list, the typed save dialog and the default folder.
#include "FileFlowFixture.h"
#include "OxQmlController.h"

#include <QDir>
#include <QFileInfo>

namespace {

class FileDialogsTest : public FileFlowTest
{
};

TEST_F(FileDialogsTest, RecentFilesKeepTheNewestTenOfFilesThatExist)
{
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        files << Work() + QStringLiteral("/r%1.mp3").arg(i);
        WriteAll(files.last(), "x");
        controller->addRecentFile(files.last());
    }
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << files[i];
    EXPECT_EQ(controller->recentFiles(), expected);

    // An entry used again moves to the top.
    controller->addRecentFile(files[5]);
    expected.removeAll(files[5]);
    expected.prepend(files[5]);
    EXPECT_EQ(controller->recentFiles(), expected);

    // Gone files drop out when the list is next rebuilt; the list is
    // signalled even when nothing changed.
    ASSERT_TRUE(QFile::remove(files[9]));
    SignalRecorder recorded(controller);
    controller->addRecentFile(QString());
    expected.removeAll(files[9]);
    EXPECT_EQ(controller->recentFiles(), expected);
    controller->addRecentFile(QString());
    EXPECT_EQ(recorded.Count("recentFilesChanged"), 2);

    // A missing file is not added; names differing in case are two files.
    controller->addRecentFile(Work() + "/missing.mp3");
    EXPECT_EQ(controller->recentFiles(), expected);
    WriteAll(Work() + "/Case.mp3", "x");
    WriteAll(Work() + "/case.mp3", "x");
    controller->addRecentFile(Work() + "/Case.mp3");
    controller->addRecentFile(Work() + "/case.mp3");
    EXPECT_EQ(controller->recentFiles().mid(0, 2), (QStringList{Work() + "/case.mp3", Work() + "/Case.mp3"}));

    // The list outlives the controller.
    const QStringList kept = controller->recentFiles();
    DestroyDocument();
    MakeDocument();
    EXPECT_EQ(controller->recentFiles(), kept);
}

// The typed save dialog: the name typed, the type, whether a file of the
// final name exists and the answer to the question about it.
TEST_F(FileDialogsTest, TypedSaveDialog)
{
    using M = ModalAnswerer;
    struct Case
    {
        const char* typed;
        const char* type;
        // A file there before.
        const char* existing;
        // The name the overwrite question names, and the answer; none when
        // no question comes.
        const char* asked;
        M::Step answer;
        // "" when nothing is returned.
        const char* result;
    };
    const M::Step none = M::Files({});
    const Case cases[] = {
        {"mix", "aac", "", "", none, "mix.m4a"},
        {"mix", "aac", "mix.m4a", "mix.m4a", M::Box(QMessageBox::No), ""},
        {"mix", "aac", "mix.m4a", "mix.m4a", M::BoxEscape(), ""},
        {"mix", "aac", "mix.m4a", "mix.m4a", M::Box(QMessageBox::Yes), "mix.m4a"},
        {"mix.aac", "aac", "", "", none, "mix.aac"},
        {"mix.m4b", "aac", "", "", none, "mix.m4b"},
        {"mix.MP3", "mp3", "", "", none, "mix.MP3"},
        // A suffix of another type gets the type's: saving a project as
        // talk.mp3 never replaces the audio file.
        {"talk.mp3", "flxproj", "talk.mp3", "", none, "talk.mp3.flxproj"},
        {"mix.mp3", "m4a", "mix.mp3", "", none, "mix.mp3.m4a"},
        {"my.song", "m4a", "", "", none, "my.song.m4a"},
        {"talk.flxproj", "flxproj", "talk.flxproj", "talk.flxproj", M::Box(QMessageBox::No), ""},
        {"take", "wav", "", "", none, "take.wav"},
        {"notes", "txt", "", "", none, "notes"},
        {"notes", "txt", "notes", "notes", M::Box(QMessageBox::Yes), "notes"},
    };
    const QString folder = Work() + "/save";
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 as %2, answer %3").arg(c.typed, c.type).arg(c.answer.button).toStdString());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        if (*c.existing)
            WriteAll(folder + "/" + c.existing, "there before");
        const bool asks = *c.asked;

        ModalAnswerer answers({M::Files({folder + "/" + c.typed}), c.answer});
        const QString result = OxQmlController::getAudioSaveFile(window, "Export As", folder, c.type);
        EXPECT_EQ(result, *c.result ? folder + "/" + c.result : QString());
        ASSERT_EQ(answers.seen.size(), asks ? 2u : 1u) << answers.Classes().join(' ').toStdString();
        const ModalAnswerer::Seen& dialog = answers.seen[0];
        EXPECT_EQ(dialog.className, "QFileDialog");
        EXPECT_EQ(dialog.title, "Export As");
        EXPECT_EQ(dialog.parent, window);
        EXPECT_EQ(dialog.acceptMode, QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.confirmsOverwrite);
        if (asks) {
            const ModalAnswerer::Seen& question = answers.seen[1];
            EXPECT_EQ(question.text,
                      QStringLiteral("The file \"%1\" already exists. Do you wish to overwrite it?").arg(c.asked));
            EXPECT_EQ(question.title, "Framelace");
            EXPECT_EQ(question.parent, window);
            EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(question.defaultButton, QMessageBox::No);
        }
        if (*c.existing)
            EXPECT_EQ(ReadAll(folder + "/" + c.existing), QByteArray("there before"));
    }

    struct Filter
    {
        const char* type;
        QStringList filters;
    };
    const Filter filters[] = {
        {"flxproj", {"Framelace Projects (*.flxproj)"}},
        {"mp3", {"MP3 Audio Files (*.mp3)"}},
        {"m4a", {"AAC MPEG-4 Audio Files (*.m4a)"}},
        {"aac", {"AAC MPEG-4/ADTS Audio Files (*.m4a *.m4b *.m4r *.aac)"}},
        {"wav", {"Waveform Audio Files (*.wav)"}},
        {"txt", {"All Files (*)"}},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.type);
        ModalAnswerer answers({M::Files({})});
        EXPECT_EQ(OxQmlController::getAudioSaveFile(window, "Save", folder, f.type), "");
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].nameFilters, f.filters);
        EXPECT_EQ(answers.seen[0].directory, folder);
    }
}

TEST_F(FileDialogsTest, DefaultMusicFolder)
{
    // Made when missing.
    ASSERT_TRUE(QDir(Home() + "/Music").removeRecursively());
    EXPECT_EQ(OxQmlController::DefaultMusicDirectory(), Home() + "/Music");
    EXPECT_TRUE(QFileInfo(Home() + "/Music").isDir());

    // A Music folder that cannot be made: the Documents folder.
    ASSERT_TRUE(QDir(Home() + "/Music").removeRecursively());
    WriteAll(Home() + "/Music", "not a folder");
    EXPECT_EQ(OxQmlController::DefaultMusicDirectory(), "");
    ASSERT_TRUE(QDir().mkpath(Home() + "/Documents"));
    EXPECT_EQ(OxQmlController::DefaultMusicDirectory(), Home() + "/Documents");

    // Without a home no folder is made at the file system's root.
    const bool rootMusic = QFileInfo::exists("/Music");
    qputenv("HOME", "");
    const QString folder = OxQmlController::DefaultMusicDirectory();
    qputenv("HOME", QFile::encodeName(Home()));
    EXPECT_EQ(QFileInfo::exists("/Music"), rootMusic);
    if (!rootMusic && !QFileInfo::exists("/Documents"))
        EXPECT_EQ(folder, "");
}

} // namespace
