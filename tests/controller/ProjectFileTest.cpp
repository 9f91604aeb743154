// Project files through the controller: the text written token for token,
// what comes back, line breaks, damaged files and moved projects.
#include "FileFlowFixture.h"
#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUndoStack>

#include <sys/stat.h>

namespace {

// Adds to the shared fixture short ways to read the model and to build expected text. The tests
// run in a circle: sources copied into the work folder are opened, the document is saved and
// closed, and the file is loaded again, after which model, bytes or dialogs are compared. Some
// tests write the project text by hand, to reach forms and damage that a save does not produce.
// Closing before loading matters, since a check could otherwise pass on what was still in memory.
class ProjectFileTest : public FileFlowTest
{
protected:
    // The document's tracks.
    std::vector<OxTagPropertyPtr> Tracks() const
    {
        // The vector is a snapshot, so a track appended later is not in it, but its pointers lead
        // to the document's own tracks: tests set covers and comments through them.
        const auto& list = model->GetFileProperties()->GetTrackList();
        return std::vector<OxTagPropertyPtr>(list.begin(), list.end());
    }
    OxRepackInfoPtrListPtr EditList() const { return model->GetAudioFragmentList()->GetRepackInfoPtrList(); }
    // The sources of the document's fragments, in order.
    QStringList Sources() const
    {
        QStringList sources;
        for (const OxRepackInfoPtr& fragment : *EditList()->GetStdList())
            sources << fragment->GetAudioFilename();
        return sources;
    }
    // Loads a project as the main window does after its question; no
    // dialog may come.
    void Load(const QString& path)
    {
        ModalAnswerer none({});
        // The load reports failure with true, so false is the good result here;
        // BadInputChangesNothing expects true.
        EXPECT_FALSE(controller->loadProjectUrl(QUrl::fromLocalFile(path)));
        EXPECT_TRUE(none.seen.empty()) << none.Classes().join(' ').toStdString();
    }
    // Builds a small PNG in memory. Different colours give different bytes, which the tests rely
    // on when they count images in the project text or cut the file inside one of them.
    static OxByteArrayPtr Cover(const QColor& colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return OxTagInfo::FindExistingArtwork(new OxByteArray(buffer.data()));
    }
    // Gives a text the form it has in the project file: its length, a blank, then its characters.
    // The length counts UTF-8 bytes, so "Intro" becomes "5 Intro", while a single e with an accent
    // would get the count 2.
    static QString Counted(const QString& text)
    {
        return QStringLiteral("%1 %2").arg(text.toUtf8().size()).arg(text);
    }
};

// Pins the whole file, so a change of an item, its order or its separators fails here. The loaded
// document is then saved once more and has to give the same bytes.
TEST_F(ProjectFileTest, WorkedExampleTokenForTokenAndBackUnchanged)
{
    const QString source = Copy("talk.mp3");
    Open({source});
    const qint64 frames = Frames();
    ASSERT_GT(frames, 50);
    // OxTrackEndOfAudio is an open end and not a counted frame; the text below holds it as
    // 9223372036854775807, the largest signed 64-bit value, whatever the length of the audio.
    model->GetFileProperties()->AppendTrack(Track(0, OxTrackEndOfAudio, "Intro", 1, 2020));
    const QString project = Work() + "/talk.flxproj";
    SaveAs(project);

    // The frame count goes in at %3 and the last frame, counted from 0, at %4: a source of 100
    // frames gives 100 and 99. An empty text is a count of 0 with nothing after its blank, hence
    // the double blanks, which must stay. The two records begin with their object numbers, 0 for
    // the track and 1 for the file level, and only the first carries the class information "0 1"
    // before its title.
    const QString expected =
        QStringLiteral("22 serialization::archive 17 21 Framelace.ver.flxproj 2 3 mp3 0 -1 -1 0 1 %1 1 %2 0 %3 "
                       "0 0 0 %4 1 1 1 0\n")
            .arg(Counted(project), Counted(source))
            .arg(frames)
            .arg(frames - 1)
        + "0 0 9223372036854775807 0 1 5 Intro 0  0  0  0  1 0 2020 0  0  0  0 1 -1 1\n"
        + "1 -1 -1 0  0  0  0  0  0 0 0 0  0  0  -1\n";
    EXPECT_EQ(QString::fromUtf8(ReadAll(project)), expected);

    controller->closeProject(true, false);
    Load(project);
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(model->projectFile(), project);
    ASSERT_EQ(Tracks().size(), 1u);
    EXPECT_EQ(Tracks()[0]->startFrame(), 0);
    EXPECT_EQ(Tracks()[0]->endFrame(), OxTrackEndOfAudio);
    EXPECT_EQ(Tracks()[0]->trackInfo()->title, "Intro");
    EXPECT_EQ(Tracks()[0]->trackInfo()->track, 1);
    EXPECT_EQ(Tracks()[0]->trackInfo()->year, 2020);
    ASSERT_TRUE(model->GetFileTrackProperties());
    EXPECT_EQ(model->GetFileTrackProperties()->startFrame(), -1);
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    EXPECT_FALSE(model->m_bChanged);
    EXPECT_EQ(controller->recentFiles().value(0), project);

    // The bytes are kept and the file is removed, so the comparison below can only meet a new
    // write. It also shows that a save writes even though the document is clean.
    const QByteArray written = ReadAll(project);
    ASSERT_TRUE(QFile::remove(project));
    EXPECT_TRUE(controller->actionSaveProject());
    EXPECT_EQ(ReadAll(project), written);
}

TEST_F(ProjectFileTest, ViewAndTrackListComeBack)
{
    Open({Copy("talk.mp3"), Copy("second.mp3")});
    const qint64 frames = Frames();
    model->GetFileProperties()->AppendTrack(Track(0, 40, "One", 1));
    // The title needs 11 bytes in UTF-8 but 8 units in a QString. A writer or reader that mixed up
    // the two counts would spoil the title and what follows it.
    model->GetFileProperties()->AppendTrack(Track(40, 60, QString::fromUtf8("Zwei \xc3\xa9\xf0\x9f\x8e\xb5"), 2));
    model->GetFileTrackProperties()->trackInfo()->album = "Album";
    controller->setScrollFrame(33.0);
    controller->setSelectionStart(10);
    controller->setSelectionEnd(70);
    const QString project = Work() + "/view.flxproj";
    SaveAs(project);

    controller->closeProject(true, false);
    Load(project);
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Sources(), (QStringList{Work() + "/talk.mp3", Work() + "/second.mp3"}));
    EXPECT_EQ(controller->scrollFrame(), 33.0);
    EXPECT_EQ(controller->selectionStart(), 10.0);
    EXPECT_EQ(controller->selectionEnd(), 70.0);
    ASSERT_EQ(Tracks().size(), 2u);
    EXPECT_EQ(Tracks()[1]->startFrame(), 40);
    EXPECT_EQ(Tracks()[1]->endFrame(), 60);
    EXPECT_EQ(Tracks()[1]->trackInfo()->title, QString::fromUtf8("Zwei \xc3\xa9\xf0\x9f\x8e\xb5"));
    EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->album, "Album");
    EXPECT_EQ(controller->audioType(), "mp3");
}

TEST_F(ProjectFileTest, NoTracksStillWritesTheFileLevelRecord)
{
    Open({Copy("talk.mp3")});
    const QString project = Work() + "/plain.flxproj";
    SaveAs(project);
    // Compared with the worked example, the track count before "1 1 0" is 0, the file-level record
    // takes object number 0 because no track came before it, and it now carries the class
    // information "0 1" itself.
    EXPECT_TRUE(QString::fromUtf8(ReadAll(project))
                    .endsWith(" 0 1 1 0\n0 -1 -1 0 1 0  0  0  0  0  0 0 0 0  0  0  0 1 -1\n"))
        << ReadAll(project).right(80).toStdString();

    controller->closeProject(true, false);
    Load(project);
    EXPECT_TRUE(Tracks().empty());
    ASSERT_TRUE(model->GetFileTrackProperties());
    EXPECT_EQ(model->GetFileTrackProperties()->endFrame(), -1);
}

TEST_F(ProjectFileTest, SharedCoverIsWrittenOnceAndLoadsAsOneImage)
{
    Open({Copy("talk.mp3")});
    const OxByteArrayPtr cover = Cover(Qt::red);
    const OxByteArrayPtr other = Cover(Qt::blue);
    model->GetFileProperties()->AppendTrack(Track(0, 20, "A"));
    model->GetFileProperties()->AppendTrack(Track(20, 40, "B"));
    // Both tracks get the same pointer, not two equal arrays: the archive knows an object it has
    // written by its address and then writes only a reference.
    Tracks()[0]->trackInfo()->artwork = cover;
    Tracks()[1]->trackInfo()->artwork = cover;
    model->GetFileTrackProperties()->trackInfo()->artwork = other;
    const QString project = Work() + "/covers.flxproj";
    SaveAs(project);

    const QString text = QString::fromUtf8(ReadAll(project));
    const QString base64 = QString::fromLatin1(cover->toBase64());
    EXPECT_EQ(text.count(base64), 1);
    EXPECT_EQ(text.count(QString::fromLatin1(other->toBase64())), 1);
    // The second record refers to the image written with the first.
    EXPECT_TRUE(text.contains(QStringLiteral("0 1 4 1 0\n1 %1 ").arg(Counted(base64))));

    controller->closeProject(true, false);
    Load(project);
    ASSERT_EQ(Tracks().size(), 2u);
    ASSERT_TRUE(Tracks()[0]->trackInfo()->artwork);
    // Compares the pointers, so two equal copies of the image would fail; the lines below compare
    // the contents.
    EXPECT_EQ(Tracks()[0]->trackInfo()->artwork, Tracks()[1]->trackInfo()->artwork);
    EXPECT_EQ(QByteArray(*Tracks()[0]->trackInfo()->artwork), QByteArray(*cover));
    EXPECT_EQ(QByteArray(*model->GetFileTrackProperties()->trackInfo()->artwork), QByteArray(*other));
}

TEST_F(ProjectFileTest, M4aProjectLoadsAsAac)
{
    Open({Copy("song.m4a")});
    const qint64 frames = Frames();
    ASSERT_GT(frames, 10);
    const QString project = Work() + "/song.flxproj";
    SaveAs(project);
    EXPECT_TRUE(ReadAll(project).startsWith("22 serialization::archive 17 21 Framelace.ver.flxproj 2 3 aac "));

    controller->closeProject(true, false);
    Load(project);
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(controller->audioType(), "aac");
}

// Earlier forms: no version, no audio type, no view; the marker gives the
// family. A later version reads as version 2.
TEST_F(ProjectFileTest, EarlierAndLaterFormsLoad)
{
    const QString mp3 = Copy("talk.mp3");
    const QString m4a = Copy("song.m4a");
    const qint64 mp3Frames = openSource(mp3)->GetTotalFrames();
    const qint64 m4aFrames = openSource(m4a)->GetTotalFrames();
    const QString project = Work() + "/old.flxproj";
    // Builds the earlier form by hand: the path follows the marker at once, where the current form
    // has the version, the audio type and three view numbers. For 100 frames the fragment holds
    // 100 and the last frame 99; the closing "0 -1" stands for no tracks and a null file-level
    // record.
    const auto version1 = [&](const char* marker, const QString& source, qint64 frames) {
        return QStringLiteral("22 serialization::archive 17 %1 0 1 %2 1 %3 0 %4 0 0 0 %5 0 -1\n")
            .arg(Counted(marker), Counted(project), Counted(source))
            .arg(frames)
            .arg(frames - 1)
            .toUtf8();
    };
    struct Case
    {
        const char* name;
        QByteArray text;
        const char* audioType;
        qint64 frames;
        double scroll;
        double selectionStart;
    };
    const QByteArray version3 = QStringLiteral("22 serialization::archive 17 21 Framelace.ver.flxproj 3 3 mp3 7 5 9 "
                                               "0 1 %1 1 %2 0 %3 0 0 0 %4 0 -1\n")
                                    .arg(Counted(project), Counted(mp3))
                                    .arg(mp3Frames)
                                    .arg(mp3Frames - 1)
                                    .toUtf8();
    const Case cases[] = {
        {"Framelace.flxproj", version1("Framelace.flxproj", mp3, mp3Frames), "mp3", mp3Frames, 0, -1},
        {"Cutlace.flxproj", version1("Cutlace.flxproj", m4a, m4aFrames), "aac", m4aFrames, 0, -1},
        {"version 3", version3, "mp3", mp3Frames, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->closeProject(true, false);
        WriteAll(project, c.text);
        Load(project);
        EXPECT_EQ(Frames(), c.frames);
        EXPECT_EQ(controller->audioType(), c.audioType);
        EXPECT_EQ(controller->scrollFrame(), c.scroll);
        EXPECT_EQ(controller->selectionStart(), c.selectionStart);
        EXPECT_TRUE(Tracks().empty());
        // The closing -1 was read as a null pointer, so there is no record here, although a saved
        // project has one even without tracks.
        EXPECT_FALSE(model->GetFileTrackProperties());
        EXPECT_EQ(model->projectFile(), project);
    }
}

TEST_F(ProjectFileTest, BodyWithoutFragmentsLoadsAsAnEmptyDocument)
{
    const QString project = Work() + "/empty.flxproj";
    WriteAll(project, QStringLiteral("22 serialization::archive 17 21 Framelace.ver.flxproj 2 3 aac 0 -1 -1 0 1 %1 0 0 -1\n")
                          .arg(Counted(project))
                          .toUtf8());
    Load(project);
    ASSERT_TRUE(model->GetAudioFragmentList());
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(model->projectFile(), project);
    // No fragment is there to take the type from, so aac can only have come from the header.
    EXPECT_EQ(OxAudioType_Factory(EditList()), "aac");
}

// A comment with CR LF survives: it is read as written, not through the
// line-break conversion.
TEST_F(ProjectFileTest, CarriageReturnsInTextsSurvive)
{
    Open({Copy("crlf.mp3")});
    // The comment has three CR LF pairs and 10 bytes in all. With the pairs turned into line feeds
    // it would shrink to 7, and the count of 10 would swallow 3 bytes of what follows.
    EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->comment, "a\r\nb\r\nc\r\nd");
    const QString project = Work() + "/crlf.flxproj";
    SaveAs(project);
    const QByteArray first = ReadAll(project);

    controller->closeProject(true, false);
    Load(project);
    EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->comment, "a\r\nb\r\nc\r\nd");
    EXPECT_TRUE(controller->actionSaveProject());
    EXPECT_EQ(ReadAll(project), first);

    // The next 64-bit item after such a text is intact too.
    model->GetFileProperties()->AppendTrack(Track(0, 1234, "Before"));
    // The text stands before a second track: if the reader lost its place by a few bytes here, the
    // start frame 1234 and the title after it would come out wrong.
    Tracks()[0]->trackInfo()->comment = "a\r\nb\r\nc\r\nd";
    model->GetFileProperties()->AppendTrack(Track(1234, OxTrackEndOfAudio, "After"));
    EXPECT_TRUE(controller->actionSaveProject());
    controller->closeProject(true, false);
    Load(project);
    ASSERT_EQ(Tracks().size(), 2u);
    EXPECT_EQ(Tracks()[0]->trackInfo()->comment, "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Tracks()[1]->startFrame(), 1234);
    EXPECT_EQ(Tracks()[1]->trackInfo()->title, "After");
}

// Project files another program converted to CR LF or CR line breaks.
TEST_F(ProjectFileTest, ConvertedLineBreaksLoad)
{
    const QString source = Copy("talk.mp3");
    struct Case
    {
        const char* name;
        QString comment;
        QByteArray (*convert)(QByteArray);
        QString loadedComment;
    };
    // Pairs are folded to line feeds first, so that a CR LF already in the text does not end up
    // with two carriage returns.
    const auto crlf = [](QByteArray text) { return text.replace("\r\n", "\n").replace("\n", "\r\n"); };
    // One byte is put for another, so the counts stay right. A line feed inside a text would turn
    // into a carriage return, hence the comment without line breaks in this case.
    const auto cr = [](QByteArray text) { return text.replace('\n', '\r'); };
    // The byte counts decide how each text can be read. "a\r\nb" has 4 bytes and keeps them, so it
    // fits as it stands. "x\ny" is written with the count 3 but grows to 4 bytes, so its break has
    // to become a line feed again before the count fits.
    const Case cases[] = {
        // Bare line feeds become CR LF: the CR LF inside the comment stays.
        {"CR LF, comment with CR LF", "a\r\nb", [](QByteArray t) { return t.replace("\n", "\r\n").replace("\r\r\n", "\r\n"); },
         "a\r\nb"},
        // A line feed inside a text grows to CR LF: only the converted
        // reading gets the counts right.
        {"CR LF, comment with LF", "x\ny", crlf, "x\ny"},
        {"CR only, plain texts", "plain", cr, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->closeProject(true, false);
        Open({source});
        model->GetFileProperties()->AppendTrack(Track(0, 30, "T", 1));
        model->GetFileTrackProperties()->trackInfo()->comment = c.comment;
        const QString project = Work() + "/converted.flxproj";
        SaveAs(project);
        WriteAll(project, c.convert(ReadAll(project)));

        controller->closeProject(true, false);
        Load(project);
        EXPECT_EQ(Frames(), openSource(source)->GetTotalFrames());
        EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->comment, c.loadedComment);
        ASSERT_EQ(Tracks().size(), 1u);
        EXPECT_EQ(Tracks()[0]->endFrame(), 30);
    }
}

// Damaged and foreign files: the failure is shown with the loader's text
// and leaves the open document, its history and flags, and the file as they
// were.
TEST_F(ProjectFileTest, BadInputChangesNothing)
{
    // A good project with a track, its cover and a cover on the file level.
    Open({Copy("talk.mp3")});
    // The order of writing gives the numbers the damage below aims at: the track is object 0, its
    // cover 1 and the file-level record 2.
    model->GetFileProperties()->AppendTrack(Track(0, OxTrackEndOfAudio, "Intro", 1, 2020));
    Tracks()[0]->trackInfo()->artwork = Cover(Qt::green);
    model->GetFileTrackProperties()->trackInfo()->artwork = Cover(Qt::yellow);
    const QString goodPath = Work() + "/good.flxproj";
    SaveAs(goodPath);
    const QByteArray good = ReadAll(goodPath);
    // Keeps the text up to the needle plus the given number of its bytes, 0 cutting right before
    // it: "5 Intro" with 4 ends the file in "5 In", so the count promises five bytes and two are
    // there.
    const auto cutAt = [&](const QByteArray& needle, int into) {
        const int at = good.indexOf(needle);
        EXPECT_GE(at, 0) << needle.toStdString();
        return good.left(at + into);
    };
    const auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = good;
        EXPECT_GE(text.indexOf(from), 0) << from.toStdString();
        return text.replace(text.indexOf(from), from.size(), to);
    };
    // Taken while the good project is still open, because the close below drops it from the model.
    const QByteArray lastCover = QByteArray(*model->GetFileTrackProperties()->trackInfo()->artwork).toBase64();

    // The open document: one edit, a project file, the changed flag set.
    controller->closeProject(true, false);
    Open({Copy("second.mp3")});
    SaveAs(Work() + "/open.flxproj");
    Edit();
    model->m_bChanged = true;
    const qint64 frames = Frames();
    const QString openProject = model->projectFile();

    // This text carries the reason the archive gives. The next one is for a file that reads well
    // as an archive but names a marker, version or audio type the loader does not take.
    const QString damaged = "Unable to load project: %1 - please check for an updated version of this application.";
    const QString format = "File format is not recognized - please check for an updated version of this application.";
    struct Case
    {
        const char* name;
        QByteArray text;
        QString message;
    };
    // Twelve bytes leave "22 serializa", a cut inside the signature, which is reported as such,
    // while cuts further on run out of input. The false marker and audio type are as long as the
    // true ones, so the counts 21 and 3 stay right and only the name is refused.
    const Case cases[] = {
        {"truncated header", good.left(12), damaged.arg("invalid signature")},
        {"truncated marker", cutAt("Framelace.ver", 6), damaged.arg("input stream error")},
        {"truncated path", cutAt("good.flxproj", 3), damaged.arg("input stream error")},
        {"truncated run", cutAt(" 1 1 1 0\n", 0), damaged.arg("input stream error")},
        {"truncated track", cutAt("5 Intro", 4), damaged.arg("input stream error")},
        {"truncated last cover", cutAt(lastCover, lastCover.size() - 5), damaged.arg("input stream error")},
        {"bytes flipped", replaced(" 1 1 1 0\n", " 1 \x01\xff 1 0\n"), damaged.arg("input stream error")},
        {"no archive", "Hello, this is not a project.\n", damaged.arg("invalid signature")},
        {"later archive library", replaced("archive 17", "archive 19"),
         damaged.arg("Archive created with a later version")},
        {"newer class version", replaced(" 0 1 5 Intro", " 0 2 5 Intro"), damaged.arg("class version <unknown class>")},
        {"current marker, version 1", replaced("Framelace.ver.flxproj 2 ", "Framelace.ver.flxproj 1 "), format},
        {"unknown audio type", replaced("3 mp3", "3 ogg"), format},
        {"unknown marker", replaced("21 Framelace.ver.flxproj", "21 Framelace.xyz.flxproj"), format},
        // The file-level record written as a second reference to the track.
        {"track referred to twice", replaced(" 1\n2 -1 -1 ", " 1 0 -1 -1 "), damaged.arg("pointer conflict")},
    };
    const QString bad = Work() + "/bad.flxproj";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(bad, c.text);
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Ok)});
        EXPECT_TRUE(controller->loadProjectUrl(QUrl::fromLocalFile(bad)));
        ASSERT_EQ(answers.seen.size(), 1u) << answers.Classes().join(' ').toStdString();
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.seen[0].title, "Framelace");
        EXPECT_EQ(answers.seen[0].text, c.message);
        EXPECT_EQ(Frames(), frames);
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_FALSE(model->m_pUndoStack->isClean());
        EXPECT_EQ(model->projectFile(), openProject);
        EXPECT_TRUE(model->m_bChanged);
        EXPECT_EQ(ReadAll(bad), c.text);
    }

    // Things that are not files: a pipe would block the open, a folder
    // cannot be read.
    const QString pipe = Work() + "/pipe.flxproj";
    // No writer opens this pipe, so a loader that opened it for reading without looking at its
    // type first would hang the test and not fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = Work() + "/folder.flxproj";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {pipe, folder}) {
        SCOPED_TRACE(path.toStdString());
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Ok)});
        EXPECT_TRUE(controller->loadProjectUrl(QUrl::fromLocalFile(path)));
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].text,
                  damaged.arg(QDir::toNativeSeparators(path) + ": This is not a regular file and cannot be opened."));
        EXPECT_EQ(Frames(), frames);
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(model->projectFile(), openProject);
        EXPECT_TRUE(model->m_bChanged);
    }
}

// Saved beside its sources, the folder moved: the check pass asks once,
// the apply pass finds the same files without asking, and the document
// counts as changed.
TEST_F(ProjectFileTest, MovedProjectFindsItsSources)
{
    const QString before = Work() + "/before";
    ASSERT_TRUE(QDir().mkpath(before));
    const QString talk = Copy("talk.mp3", "before/talk.mp3");
    const QString second = Copy("second.mp3", "before/second.mp3");
    Open({talk, second});
    const qint64 frames = Frames();
    SaveAs(before + "/p.flxproj");
    controller->closeProject(true, false);
    const QString after = Work() + "/after";
    ASSERT_TRUE(QDir().rename(before, after));

    // One answer for two missing files: YesToAll covers second.mp3 and the second pass as well, so
    // the box is seen once.
    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::YesToAll)});
    EXPECT_FALSE(controller->loadProjectFile(after + "/p.flxproj"));
    ASSERT_EQ(answers.seen.size(), 1u) << answers.Classes().join(' ').toStdString();
    EXPECT_EQ(answers.seen[0].text,
              "file fragment  " + before + "/talk.mp3 not found!\nDo you wish to search using a relative path?");
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Sources(), (QStringList{after + "/talk.mp3", after + "/second.mp3"}));
    // The new paths are in the document but not in the file. No undo command stands for them, so
    // the history is clean and the flag alone makes the document count as unsaved.
    EXPECT_TRUE(model->m_bChanged);
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    EXPECT_TRUE(controller->canSaveDirtyProject());

    // With the clean history the question can come only from the flag. Cancel keeps the document,
    // which the rest of the test needs.
    ModalAnswerer close({ModalAnswerer::Box(QMessageBox::Cancel)});
    EXPECT_FALSE(controller->CheckAndPromptForUnsavedChanges(false, false, false));
    ASSERT_EQ(close.seen.size(), 1u);
    EXPECT_EQ(close.seen[0].text, "Save changes to project " + QDir::toNativeSeparators(after + "/p.flxproj") + "?");

    // Declining the search: the missing file is reported and the open
    // document stays.
    Edit();
    ModalAnswerer declined({ModalAnswerer::Box(QMessageBox::No), ModalAnswerer::Box(QMessageBox::Ok)});
    const QString moved = Work() + "/moved";
    ASSERT_TRUE(QDir().mkpath(moved));
    // The document was not saved after its sources were found, so this file still names the paths
    // under before, and the report quotes them.
    ASSERT_TRUE(QFile::copy(after + "/p.flxproj", moved + "/p.flxproj"));
    EXPECT_TRUE(controller->loadProjectUrl(QUrl::fromLocalFile(moved + "/p.flxproj")));
    ASSERT_EQ(declined.seen.size(), 2u) << declined.Classes().join(' ').toStdString();
    EXPECT_EQ(declined.seen[1].text, "Missing file fragment cannot be loaded into project: " + before + "/talk.mp3\n");
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(model->projectFile(), after + "/p.flxproj");
    EXPECT_TRUE(model->m_bChanged);
}

} // namespace
