// The track properties dialog, driven through its buttons and editors with
// real mouse and key events, and run the way the main window runs it:
// exec(), then the dialog's record applied on Accepted.
#include "UndoTestTools.h"

#include "OxFileInfoUndo.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"
#include "OxTrackProperties.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <functional>

namespace {

// Goes through FindExistingArtwork because the tests compare artwork members directly:
// PictureButtons expects a picture opened in the dialog to equal a fresh Cover() of the same file.
OxByteArrayPtr Cover(const char* fixture)
{
    return OxTagInfo::FindExistingArtwork(new OxByteArray(fixtureBytes("tags", fixture)));
}

// Every field set; a comment with CR LF and a genre outside the list, which
// the form cannot show as they are.
OxTagInfo FullRecord()
{
    OxTagInfo tags;
    // The accents, the tab and the line break inside a title have to survive the trip through the
    // clipboard text, which the Paste All tests compare field by field.
    tags.title = "Café Ω\t1\r\n2";
    tags.artist = "Artist";
    tags.albumArtist = "Album artist";
    tags.composer = "Composer";
    tags.album = "Album 音楽";
    tags.track = 7;
    tags.disc = 2;
    tags.year = 1999;
    tags.copyright = "(c) Someone";
    // Not in the genre box, so the box shows nothing selected while the record keeps the name.
    tags.genre = "Chiptune";
    // Mixes CR LF, a lone CR and a tab. A text box hands line breaks back as LF, so this comment
    // tells an untouched record from one read back out of the editor.
    tags.comment = "Line one\r\nline two\rthree\tfour";
    tags.artwork = Cover("cover.png");
    return tags;
}

// Takes the record by value, so a temporary such as FullRecord() reaches setTrackInfo as a named
// object.
void SetTags(OxTagProperty* track, OxTagInfo tags)
{
    track->setTrackInfo(tags);
}

// A function that returns a value cannot use ASSERT, so a missing widget is reported by name and
// null is returned. Callers use the result without checking it, so the name has to exist in the
// form.
template <typename T> T* Find(QWidget& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

// Qt drops mouse clicks on a disabled widget, so the check reports the button by name instead of
// letting a later comparison fail for no visible reason. ASSERT leaves only this helper; the
// calling test goes on.
void Click(QWidget& dialog, const char* button)
{
    auto* b = Find<QPushButton>(dialog, button);
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Looks the name up as a plain QWidget, so it serves editors and buttons alike. A widget inside a
// disabled parent counts as disabled too.
bool Enabled(QWidget& dialog, const char* name)
{
    return Find<QWidget>(dialog, name)->isEnabled();
}

QString Text(QWidget& dialog, const char* lineEdit)
{
    return Find<QLineEdit>(dialog, lineEdit)->text();
}

// Clicks the dialog's OK or Cancel button.
void Close(QWidget& dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(Find<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
}

// Runs the dialog modally; steps runs inside exec() and must close it.
int Exec(OxTrackProperties& dialog, const std::function<void()>& steps)
{
    // The zero timer cannot fire before an event loop runs, so the steps start once exec() is
    // spinning. Capturing by reference is fine because this function does not return until exec()
    // does.
    QTimer::singleShot(0, &dialog, [&] {
        steps();
        // Without this, steps that forget to close the dialog, or return early on a failed ASSERT,
        // would leave exec() waiting for ever. The dialog is rejected so the test ends with a
        // failure instead.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the steps left the dialog open";
            dialog.reject();
        }
    });
    return dialog.exec();
}

// The editors and buttons expected to be enabled for "mp3" and disabled for "aac" and "m4a".
const char* const kMp3OnlyEditors[] = {"lineEditAlbumArtist", "lineEditComposer", "lineEditCopyright",
                                       "lineEditDisc"};
const char* const kMp3OnlyPasteButtons[] = {"pasteAlbumArtistPushButton", "pasteComposerPushButton",
                                            "pasteCopyrightPushButton", "pasteDiscPushButton"};
// These follow the clipboard whatever the audio type. The track number's paste button is in
// neither list, since automatic numbering disables it as well; the tests check it by itself.
const char* const kOtherPasteButtons[] = {"pushPasteAll",        "pasteTitlePushButton", "pasteArtistPushButton",
                                          "pasteAlbumPushButton", "pasteYearPushButton",  "pasteGenrePushButton",
                                          "pasteCommentPushButton"};

} // namespace

// Each test starts with three adjoining tracks, "First" from frame 0, "Second" from 100 and
// "Third" from 200 to the end, and with an empty clipboard. Dialogs are built by Dialog() and
// usually run by Exec(); accepting one fills its m_trackInfo but leaves the track alone until the
// test applies the record.
class OxTrackPropertiesTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        Install(listOf(openSource(fixturePath("archive", "long.mp3")), {{0, 400}}));
        AddTrack(0, 100, "First");
        AddTrack(100, 200, "Second");
        AddTrack(200, OxTrackEndOfAudio, "Third");
        // The clipboard outlives a single test, and the paste buttons depend on what it holds.
        QGuiApplication::clipboard()->clear();
    }

    // Walks from the start of the list, so index counts from 0 and must be below the number of
    // tracks. The list keeps ownership of the track returned.
    OxTagProperty* Track(int index) const { return std::next(Tracks()->GetTrackList().begin(), index)->get(); }

    // With listed false the dialog gets no track list, as for the file-level record. The
    // constructor takes autoNumber before audioType, the reverse of the order here.
    std::unique_ptr<OxTrackProperties> Dialog(OxTagProperty* track, const QString& audioType = "mp3",
                                              bool autoNumber = false, bool listed = true)
    {
        return std::make_unique<OxTrackProperties>(controller, track, listed ? Tracks() : nullptr, Stack(),
                                                   autoNumber, audioType, window);
    }
};

TEST_F(OxTrackPropertiesTest, TheFormHasItsTextsAndGenres)
{
    auto dialog = Dialog(Track(0));
    EXPECT_EQ(dialog->windowTitle(), "Add Track Information");
    EXPECT_EQ(dialog->objectName(), "OxTrackProperties");
    auto* genres = Find<QComboBox>(*dialog, "comboBoxGenre");
    // 148 entries number from 0 to 147. None of them is empty, so a genre outside the list is
    // shown by selecting nothing rather than by picking a blank entry.
    ASSERT_EQ(genres->count(), 148);
    EXPECT_EQ(genres->itemText(0), "Blues");
    EXPECT_EQ(genres->itemText(79), "Hard Rock");
    EXPECT_EQ(genres->itemText(147), "Synthpop");
    EXPECT_EQ(genres->findText(""), -1);
    EXPECT_EQ(Find<QPushButton>(*dialog, "pasteTitlePushButton")->toolTip(), "Paste title");
    EXPECT_EQ(Find<QPushButton>(*dialog, "copyArtworkPushButton")->toolTip(), "Copy image");
    EXPECT_FALSE(Find<QPushButton>(*dialog, "pasteTitlePushButton")->icon().isNull());
    EXPECT_FALSE(Find<QPushButton>(*dialog, "copyArtworkPushButton")->icon().isNull());

    // Tab walks the fields with their paste buttons, then the picture's
    // buttons and the dialog's.
    const QStringList order{"lineEditTitle", "pasteTitlePushButton", "lineEditArtist", "pasteArtistPushButton",
                            "lineEditAlbumArtist", "pasteAlbumArtistPushButton", "lineEditComposer",
                            "pasteComposerPushButton", "lineEditAlbum", "pasteAlbumPushButton", "lineEditTrack",
                            "pasteTrackPushButton", "lineEditDisc", "pasteDiscPushButton", "lineEditYear",
                            "pasteYearPushButton", "lineEditCopyright", "pasteCopyrightPushButton", "comboBoxGenre",
                            "pasteGenrePushButton", "textEditComment", "pasteCommentPushButton",
                            "openImagePushButton", "clearImagePushButton", "copyArtworkPushButton",
                            "pasteArtworkPushButton", "pushButtonCopyAll", "pushPasteAll",
                            "pushButtonPreviousTrack", "pushButtonNextTrack"};
    // The walk begins at the title and takes one step for each remaining name, so a missing, extra
    // or misplaced stop shows up in the comparison of the two lists.
    QStringList walked{"lineEditTitle"};
    QWidget* w = Find<QWidget>(*dialog, "lineEditTitle");
    for (int i = 1; i < order.size(); ++i) {
        w = w->nextInFocusChain();
        // The focus chain also holds labels, unnamed children and Qt's own "qt_" helpers, which
        // are not stops of the form. Enabled state is not looked at, so the paste buttons count
        // although the empty clipboard disables them.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            w = w->nextInFocusChain();
        walked << w->objectName();
    }
    EXPECT_EQ(walked, order);
}

TEST_F(OxTrackPropertiesTest, AacDocumentsCannotEditOrPasteTheMp3OnlyFields)
{
    SetTags(Track(0), FullRecord());
    // The clipboard must hold a record before the dialogs are checked, or the paste buttons would
    // be disabled for every type and the comparison would say nothing about the type.
    QGuiApplication::clipboard()->setText(FullRecord().clipboardText());
    for (const char* type : {"mp3", "aac", "m4a"}) {
        SCOPED_TRACE(type);
        const bool mp3 = QString(type) == "mp3";
        auto dialog = Dialog(Track(0), type);
        for (const char* editor : kMp3OnlyEditors)
            EXPECT_EQ(Enabled(*dialog, editor), mp3) << editor;
        for (const char* button : kMp3OnlyPasteButtons)
            EXPECT_EQ(Enabled(*dialog, button), mp3) << button;
        for (const char* button : kOtherPasteButtons)
            EXPECT_TRUE(Enabled(*dialog, button)) << button;
        EXPECT_EQ(Text(*dialog, "lineEditAlbumArtist"), "Album artist") << "shown, though not editable";
        EXPECT_EQ(Text(*dialog, "lineEditDisc"), "2");

        // Paste All reads no MP3-only field for such a document.
        ASSERT_EQ(Exec(*dialog,
                      [&] {
                          Click(*dialog, "pushPasteAll");
                          Close(*dialog, QDialogButtonBox::Ok);
                      }),
                  QDialog::Accepted);
        // The track already has values in the four fields, yet for "aac" and "m4a" Paste All is
        // expected to leave them empty rather than keep them: disc goes from 2 to 0. Accepting
        // does not write to the track, so each type starts from the same record.
        OxTagInfo expected = FullRecord();
        if (!mp3) {
            expected.albumArtist.clear();
            expected.composer.clear();
            expected.disc = 0;
            expected.copyright.clear();
        }
        EXPECT_EQ(dialog->m_trackInfo, expected);
    }
}

TEST_F(OxTrackPropertiesTest, AutomaticNumberingShowsThePlaceAndKeepsTheNumber)
{
    OxTagInfo tags = *Track(2)->trackInfo();
    // The third track stores number 7, so its place in the list and its stored number differ and
    // the test can tell which one is used.
    tags.track = 7;
    Track(2)->setTrackInfo(tags);
    QGuiApplication::clipboard()->setText(FullRecord().clipboardText());
    {
        auto dialog = Dialog(Track(2), "mp3", true);
        EXPECT_EQ(Text(*dialog, "lineEditTrack"), "3");
        EXPECT_FALSE(Enabled(*dialog, "lineEditTrack"));
        EXPECT_FALSE(Enabled(*dialog, "pasteTrackPushButton"));
        EXPECT_EQ(Find<QPushButton>(*dialog, "pasteTrackPushButton")->toolTip(), "Auto track numbering enabled");
        ASSERT_EQ(Exec(*dialog,
                      [&] {
                          Click(*dialog, "pushPasteAll");
                          EXPECT_EQ(Text(*dialog, "lineEditTrack"), "3") << "the place stays shown";
                          Close(*dialog, QDialogButtonBox::Ok);
                      }),
                  QDialog::Accepted);
        // The 3 in the editor is only a display of the place; accepting must not store it over the
        // 7. The title shows that Paste All did run.
        EXPECT_EQ(dialog->m_trackInfo.track, 7);
        EXPECT_EQ(dialog->m_trackInfo.title, FullRecord().title);
    }
    {
        auto dialog = Dialog(Track(2), "mp3", false);
        EXPECT_EQ(Text(*dialog, "lineEditTrack"), "7");
        EXPECT_TRUE(Enabled(*dialog, "pasteTrackPushButton"));
        EXPECT_EQ(Find<QPushButton>(*dialog, "pasteTrackPushButton")->toolTip(), "Paste track");
        ASSERT_EQ(Exec(*dialog,
                      [&] {
                          auto* track = Find<QLineEdit>(*dialog, "lineEditTrack");
                          // Cleared first so that the typed digits replace the 7 instead of
                          // joining it.
                          track->clear();
                          QTest::keyClicks(track, "12");
                          auto* year = Find<QLineEdit>(*dialog, "lineEditYear");
                          QTest::keyClicks(year, "abc");
                          Close(*dialog, QDialogButtonBox::Ok);
                      }),
                  QDialog::Accepted);
        EXPECT_EQ(dialog->m_trackInfo.track, 12);
        EXPECT_EQ(dialog->m_trackInfo.year, 0) << "letters are no year";
    }
}

TEST_F(OxTrackPropertiesTest, TheGenreBoxSelectsListedGenresOnly)
{
    struct Case
    {
        const char* stored;
        int index;
    };
    // Matching is exact and case-sensitive: "Synthpop" selects the last entry and "synthpop"
    // selects none. "Rock & Roll" checks that the ampersand is kept as text.
    for (const Case& c : {Case{"Synthpop", 147}, Case{"synthpop", -1}, Case{"Chiptune", -1}, Case{"", -1},
                          Case{"Rock & Roll", 78}}) {
        OxTagInfo tags;
        tags.genre = c.stored;
        Track(0)->setTrackInfo(tags);
        auto dialog = Dialog(Track(0));
        auto* genres = Find<QComboBox>(*dialog, "comboBoxGenre");
        EXPECT_EQ(genres->currentIndex(), c.index) << c.stored;
        EXPECT_EQ(genres->currentText(), c.index < 0 ? "" : c.stored);
    }
    // Choosing with the keyboard stores the entry chosen.
    auto dialog = Dialog(Track(0));
    // The loop left "Rock & Roll" on the track, so the box opens at entry 78. Home moves to entry
    // 0, "Blues", and Down to entry 1, whose text must end up in the record.
    ASSERT_EQ(Exec(*dialog,
                  [&] {
                      auto* genres = Find<QComboBox>(*dialog, "comboBoxGenre");
                      genres->setFocus();
                      QTest::keyClick(genres, Qt::Key_Home);
                      QTest::keyClick(genres, Qt::Key_Down);
                      Close(*dialog, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(dialog->m_trackInfo.genre, "Classic Rock");
}

TEST_F(OxTrackPropertiesTest, PasteButtonsFollowTheClipboard)
{
    auto dialog = Dialog(Track(0), "mp3", false);
    // Reads the states afresh at each call, always in the same order: 7 buttons for any type, 4
    // for MP3 only and the track number's, which makes the 12 in the vectors below. The picture's
    // button is left out because it follows other rules.
    const auto pasteButtons = [&] {
        std::vector<bool> enabled;
        for (const char* b : kOtherPasteButtons)
            enabled.push_back(Enabled(*dialog, b));
        for (const char* b : kMp3OnlyPasteButtons)
            enabled.push_back(Enabled(*dialog, b));
        enabled.push_back(Enabled(*dialog, "pasteTrackPushButton"));
        return enabled;
    };
    const std::vector<bool> none(12, false);
    const std::vector<bool> all(12, true);
    EXPECT_EQ(pasteButtons(), none);
    EXPECT_FALSE(Enabled(*dialog, "pasteArtworkPushButton"));

    // The states are read straight after setText, with no event loop run by the test in between,
    // so the dialog has to react to the clipboard change at once. Being neither shown nor executed
    // makes no difference.
    QGuiApplication::clipboard()->setText(FullRecord().clipboardText());
    EXPECT_EQ(pasteButtons(), all);
    EXPECT_TRUE(Enabled(*dialog, "pasteArtworkPushButton")) << "the record has a picture";
    EXPECT_TRUE(controller->canPasteTags()) << "the controller's flags follow too";

    OxTagInfo withoutPicture = FullRecord();
    // Drops only this copy's reference to the picture. The text buttons would still have something
    // to paste, but the picture's button must go off.
    withoutPicture.artwork.reset();
    QGuiApplication::clipboard()->setText(withoutPicture.clipboardText());
    EXPECT_FALSE(Enabled(*dialog, "pasteArtworkPushButton"));

    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    // A bare image is no record, so it serves the picture's button and none of the others.
    EXPECT_EQ(pasteButtons(), none);
    EXPECT_TRUE(Enabled(*dialog, "pasteArtworkPushButton")) << "an image";

    // Text alone is not enough: it has to be a record in the form that clipboardText() writes.
    QGuiApplication::clipboard()->setText("plain words");
    EXPECT_EQ(pasteButtons(), none);
    EXPECT_FALSE(Enabled(*dialog, "pasteArtworkPushButton"));
}

TEST_F(OxTrackPropertiesTest, SingleFieldsPasteAlone)
{
    OxTagInfo mine;
    mine.title = "Mine";
    mine.genre = "Jazz";
    Track(0)->setTrackInfo(mine);
    OxTagInfo other = FullRecord();
    // A listed genre, so the box is able to show what is pasted.
    other.genre = "Synthpop";
    QGuiApplication::clipboard()->setText(other.clipboardText());
    auto dialog = Dialog(Track(0));
    ASSERT_EQ(Exec(*dialog,
                  [&] {
                      for (const char* b : {"pasteArtistPushButton", "pasteDiscPushButton", "pasteGenrePushButton",
                                            "pasteCommentPushButton"})
                          Click(*dialog, b);
                      Close(*dialog, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    // Starts from the track's own record and takes just the four pasted fields. The title stays
    // "Mine" although the clipboard holds another, and the picture there is not taken over either.
    OxTagInfo expected = mine;
    expected.artist = other.artist;
    expected.disc = other.disc;
    expected.genre = "Synthpop";
    expected.comment = other.comment; // pasted, not typed: kept as it is
    EXPECT_EQ(dialog->m_trackInfo, expected);
}

TEST_F(OxTrackPropertiesTest, CopyAllThenPasteAllReproducesTheRecord)
{
    const OxTagInfo full = FullRecord();
    // One genre the box can show and one it cannot; both must reach the target's record unchanged.
    for (const char* genre : {"Synthpop", "Chiptune"}) {
        SCOPED_TRACE(genre);
        OxTagInfo tags = full;
        tags.genre = genre;
        Track(0)->setTrackInfo(tags);
        // An empty target, so whatever the result holds must have come from the clipboard.
        SetTags(Track(1), OxTagInfo());
        auto source = Dialog(Track(0));
        ASSERT_EQ(Exec(*source,
                      [&] {
                          Click(*source, "pushButtonCopyAll");
                          // Cancel discards the form's edits but not what Copy All has put on the
                          // clipboard.
                          Close(*source, QDialogButtonBox::Cancel);
                      }),
                  QDialog::Rejected);
        // The source dialog is gone before the paste, so the record has to come from the clipboard
        // and not from the dialog that copied it.
        source.reset();

        auto target = Dialog(Track(1));
        ASSERT_EQ(Exec(*target,
                      [&] {
                          Click(*target, "pushPasteAll");
                          Close(*target, QDialogButtonBox::Ok);
                      }),
                  QDialog::Accepted);
        EXPECT_EQ(target->m_trackInfo, tags) << "every field and the same picture object";
        // For "Chiptune" the box stays blank while the record still carries the name, so the box's
        // text cannot stand for the stored genre.
        EXPECT_EQ(Find<QComboBox>(*target, "comboBoxGenre")->currentText(), QString(genre) == "Synthpop" ? genre : "");
    }
}

TEST_F(OxTrackPropertiesTest, NextTrackCommitsAndCancelKeepsTheCommit)
{
    auto dialog = Dialog(Track(0));
    EXPECT_TRUE(Enabled(*dialog, "pushButtonNextTrack"));
    EXPECT_FALSE(Enabled(*dialog, "pushButtonPreviousTrack"));
    // Moving to a neighbour commits the current form only if it was edited: leaving "First"
    // untouched pushes nothing, leaving "Renamed" pushes one command. The last edit, on "Third",
    // is still pending at Cancel and is lost.
    ASSERT_EQ(Exec(*dialog,
                  [&] {
                      // Unchanged: nothing to commit.
                      Click(*dialog, "pushButtonNextTrack");
                      EXPECT_EQ(Stack()->count(), 0);
                      EXPECT_EQ(Text(*dialog, "lineEditTitle"), "Second");
                      auto* title = Find<QLineEdit>(*dialog, "lineEditTitle");
                      // Selecting the old title makes the typed text replace it.
                      title->selectAll();
                      QTest::keyClicks(title, "Renamed");
                      Click(*dialog, "pushButtonNextTrack");
                      EXPECT_EQ(Text(*dialog, "lineEditTitle"), "Third");
                      EXPECT_FALSE(Enabled(*dialog, "pushButtonNextTrack")) << "the last track";
                      EXPECT_TRUE(Enabled(*dialog, "pushButtonPreviousTrack"));
                      QTest::keyClicks(Find<QLineEdit>(*dialog, "lineEditTitle"), " edited");
                      Close(*dialog, QDialogButtonBox::Cancel);
                  }),
              QDialog::Rejected);
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), "Modify track information");
    EXPECT_EQ(TrackTitles(), (QStringList{"First", "Renamed", "Third"}));
    // After two steps forward the dialog stands at the third track, which starts at frame 200, and
    // no longer at the one it was opened for.
    EXPECT_EQ(dialog->trackInfoFrame(), 200);
    Stack()->undo();
    EXPECT_EQ(TrackTitles(), (QStringList{"First", "Second", "Third"}));

    // Neither neighbour for the file-level record or a track not yet listed.
    OxTagProperty unlisted;
    unlisted.setStartFrame(50);
    unlisted.setEndFrame(OxTrackEndOfAudio);
    // The file-level record is opened without a track list. The unlisted track does get the list
    // but is not in it, so having a list is not enough to enable the buttons.
    for (OxTagProperty* track : {model->GetFileTrackProperties().get(), &unlisted}) {
        auto other = Dialog(track, "mp3", false, track == &unlisted);
        EXPECT_FALSE(Enabled(*other, "pushButtonNextTrack"));
        EXPECT_FALSE(Enabled(*other, "pushButtonPreviousTrack"));
    }
    // The file-level record has no place among the tracks, and -1 says so.
    EXPECT_EQ(Dialog(model->GetFileTrackProperties().get(), "mp3", false, false)->trackInfoFrame(), -1);
}

TEST_F(OxTrackPropertiesTest, OkWithoutEditsChangesNothing)
{
    // This record holds line breaks and a genre that the form cannot show, so reading every widget
    // back on OK would alter it. Accepting untouched forms must return it as it was.
    const OxTagInfo full = FullRecord();
    SetTags(Track(1), full);
    SetTags(model->GetFileTrackProperties().get(), full);

    // As the main window applies an accepted dialog: the track's command, or
    // the file information's when the record changed.
    auto track = Dialog(Track(1));
    ASSERT_EQ(Exec(*track, [&] { Close(*track, QDialogButtonBox::Ok); }), QDialog::Accepted);
    EXPECT_EQ(track->m_trackInfo, full);
    // A null command means there is nothing to change, so the undo stack gets no empty step.
    EXPECT_EQ(Tracks()->ModifyTrack(track->trackInfoFrame(), track->m_trackInfo), nullptr);

    OxTagProperty* fileTags = model->GetFileTrackProperties().get();
    auto file = Dialog(fileTags, "mp3", false, false);
    ASSERT_EQ(Exec(*file, [&] { Close(*file, QDialogButtonBox::Ok); }), QDialog::Accepted);
    EXPECT_EQ(file->m_trackInfo, *fileTags->trackInfo());

    // An edited comment takes the box's text.
    auto edited = Dialog(Track(1));
    ASSERT_EQ(Exec(*edited,
                  [&] {
                      auto* comment = Find<QTextEdit>(*edited, "textEditComment");
                      comment->setFocus();
                      // The caret goes to the end so that the typed mark lands after "four".
                      comment->moveCursor(QTextCursor::End);
                      QTest::keyClicks(comment, "!");
                      Close(*edited, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    // Typing one character makes the whole comment come from the box: CR LF and the lone CR both
    // turn into LF, and the tab stays. The genre box was not touched, so the unlisted genre
    // survives.
    EXPECT_EQ(edited->m_trackInfo.comment, "Line one\nline two\nthree\tfour!");
    EXPECT_EQ(edited->m_trackInfo.genre, "Chiptune");
    OxTrackInfoUndo* command = Tracks()->ModifyTrack(edited->trackInfoFrame(), edited->m_trackInfo);
    ASSERT_TRUE(command);
    // The stack takes ownership of the command and runs its redo() within push(), which is why the
    // track can be checked on the next line.
    Stack()->push(command);
    EXPECT_EQ(Track(1)->trackInfo()->comment, "Line one\nline two\nthree\tfour!");

    auto fileEdited = Dialog(fileTags, "mp3", false, false);
    ASSERT_EQ(Exec(*fileEdited,
                  [&] {
                      // A single typed letter turns "Artist" into "Artists", enough to make the
                      // file record differ and so call for a command.
                      QTest::keyClicks(Find<QLineEdit>(*fileEdited, "lineEditArtist"), "s");
                      Close(*fileEdited, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    ASSERT_NE(fileEdited->m_trackInfo, *fileTags->trackInfo());
    Stack()->push(new OxFileInfoUndo("Edit File Information", &fileEdited->m_trackInfo, fileTags, controller, nullptr));
    EXPECT_EQ(fileTags->trackInfo()->artist, "Artists");
}

TEST_F(OxTrackPropertiesTest, PictureButtons)
{
    OxTagInfo tags;
    tags.artwork = Cover("cover.jpg");
    Track(0)->setTrackInfo(tags);
    auto dialog = Dialog(Track(0));
    auto* label = Find<QLabel>(*dialog, "labelArtwork");
    EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));
    // Building the dialog is enough to give the controller the picture's text; exec() has not run
    // yet.
    EXPECT_EQ(controller->curTrackArtworkData(), OxTagInfo::ArtworkText(*tags.artwork));
    EXPECT_TRUE(Enabled(*dialog, "copyArtworkPushButton"));

    ASSERT_EQ(Exec(*dialog,
                  [&] {
                      // The copy has to come first: clearing the picture disables the copy button,
                      // and the clipboard is then the only place the later paste can take it from.
                      Click(*dialog, "copyArtworkPushButton");
                      Click(*dialog, "clearImagePushButton");
                      EXPECT_FALSE(Enabled(*dialog, "copyArtworkPushButton"));
                      EXPECT_EQ(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(75, 20), QColor("gray"))
                          << "the placeholder";
                      // The copied picture comes back from the clipboard.
                      Click(*dialog, "pasteArtworkPushButton");
                      EXPECT_TRUE(Enabled(*dialog, "copyArtworkPushButton"));
                      Close(*dialog, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(dialog->m_trackInfo.artwork, tags.artwork);

    // The track still has its picture, because the earlier dialog was accepted but its record was
    // never applied.
    auto cleared = Dialog(Track(0));
    ASSERT_EQ(Exec(*cleared,
                  [&] {
                      Click(*cleared, "clearImagePushButton");
                      Close(*cleared, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    EXPECT_FALSE(cleared->m_trackInfo.artwork);

    auto opened = Dialog(Track(0));
    // Made before the click, since the file dialog opens and has to be answered while the click is
    // still being handled. The count of 1 confirms that it did open.
    FileDialogAnswerer answer({fixturePath("tags", "cover.png")});
    ASSERT_EQ(Exec(*opened,
                  [&] {
                      Click(*opened, "openImagePushButton");
                      EXPECT_EQ(answer.answered, 1);
                      Close(*opened, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    ASSERT_TRUE(opened->m_trackInfo.artwork);
    // The file's bytes are kept as they are, not decoded and encoded again.
    EXPECT_EQ(QByteArray(*opened->m_trackInfo.artwork), fixtureBytes("tags", "cover.png"));
    EXPECT_EQ(opened->m_trackInfo.artwork, Cover("cover.png")) << "shared with every record of those bytes";
}

TEST_F(OxTrackPropertiesTest, PasteAllOfARecordWithoutPictureRemovesThePicture)
{
    OxTagInfo tags;
    tags.artwork = Cover("cover.jpg");
    Track(0)->setTrackInfo(tags);
    // The track has a picture and the clipboard's record has none, so the two possible outcomes,
    // keeping the old picture or removing it, can be told apart.
    OxTagInfo other = FullRecord();
    other.artwork.reset();
    QGuiApplication::clipboard()->setText(other.clipboardText());
    auto dialog = Dialog(Track(0));
    ASSERT_EQ(Exec(*dialog,
                  [&] {
                      Click(*dialog, "pushPasteAll");
                      EXPECT_FALSE(Enabled(*dialog, "copyArtworkPushButton"));
                      Close(*dialog, QDialogButtonBox::Ok);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(dialog->m_trackInfo, other);
    // The controller's copy of the picture text must be emptied along with the form's.
    EXPECT_EQ(controller->curTrackArtworkData(), "");
}
