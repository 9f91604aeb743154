/*
 * Moves a track's tags between a record and the dialog's widgets. ShowTrack() copies the tags and
 * loadInfo() fills the form; saveInfo() reads the form back when the dialog is accepted, when the
 * user steps to another track and when the record is copied. What the widgets cannot carry
 * faithfully is kept beside them in m_genre, m_comment and m_artwork. Pictures take a detour: they
 * are set on the controller, whose change signal brings them back to the label and to m_artwork.
 * Clipboard changes only switch the paste buttons; a paste alters the form, not the track.
 */
#include "OxTrackProperties.h"

#include "OxArtworkImageProvider.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxTagProperty.h"
#include "ui_OxTrackProperties.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUndoStack>

namespace {

// The ID3v1 genres with Winamp's extensions, numbers 0 to 147.
const char* const kGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative",
    "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
    "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",
    "A Cappella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror",
    "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "Jpop", "Synthpop"
};

// Size in pixels asked of the image provider for the cover preview.
const QSize kArtworkSize(150, 150);

} // namespace

OxTrackProperties::OxTrackProperties(OxQmlController* controller, OxTagProperty* track, OxFileProperties* tracks,
                                     QUndoStack* stack, bool autoTrackNumber, const QString& audioType,
                                     QWidget* parent)
    : QDialog(parent)
    , m_bAutoTrackNum(autoTrackNumber)
    , m_pTrack(track)
    , m_pTracks(tracks)
    , m_pUndoStack(stack)
    , m_audioType(audioType)
    , m_pController(controller)
    , m_pUi(new Ui::OxTrackProperties)
{
    // setupUi() also connects the on_<widget>_<signal> slots by name, so renaming a widget or such
    // a slot without the other cuts the connection, and the compiler does not notice.
    m_pUi->setupUi(this);
    // Connected before ShowTrack(), because loading a track sets the controller's picture and
    // m_artwork follows through this signal.
    connect(controller, &OxQmlController::curTrackArtworkDataChanged, this,
            &OxTrackProperties::CurTrackArtworkDataChanged);

    for (QLineEdit* editor : {m_pUi->lineEditAlbumArtist, m_pUi->lineEditComposer, m_pUi->lineEditCopyright,
                              m_pUi->lineEditDisc})
        editor->setEnabled(HasMp3OnlyFields());
    m_pUi->lineEditTrack->setEnabled(!m_bAutoTrackNum);
    // The list has to be filled before a track is shown: SetGenre() looks the genre up in it.
    for (const char* genre : kGenres)
        m_pUi->comboBoxGenre->addItem(QString::fromLatin1(genre));

    ShowTrack(track);

    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &OxTrackProperties::ClipboardChanged);
    adjustSize();
    // The clipboard signal reports later changes only, so the present contents are examined once
    // here.
    ClipboardChanged();
    // Called directly so that the label and m_artwork match the controller even if loading the
    // track raised no change signal.
    CurTrackArtworkDataChanged(controller->curTrackArtworkData());
}

// The Ui object is a plain holder without a QObject parent, so it is deleted here; the widgets
// themselves belong to the dialog.
OxTrackProperties::~OxTrackProperties()
{
    delete m_pUi;
}

qint64 OxTrackProperties::trackInfoFrame() const
{
    return m_pTrack ? m_pTrack->startFrame() : -1;
}

void OxTrackProperties::ShowTrack(OxTagProperty* track)
{
    m_pTrack = track;
    // A copy, so edits in the form do not reach the track until a command or the caller applies
    // them.
    m_trackInfo = *track->trackInfo();
    m_pUi->pushButtonNextTrack->setEnabled(m_pTracks && m_pTracks->GetNextTrackProperty(track));
    m_pUi->pushButtonPreviousTrack->setEnabled(m_pTracks && m_pTracks->GetPrevTrackProperty(track));
    // Stays -1 without a track list, which makes loadInfo() show the record's own number even with
    // automatic numbering.
    int number = -1;
    if (m_pTracks)
        m_pTracks->GetCurrentTrackProperty(track->startFrame(), number);
    loadInfo(m_trackInfo, number);
}

// A non-null neighbour implies a track list, since both callers pass null without one; m_pTracks
// needs no check here. The neighbour is looked up before the push and used after it, so modifying
// the shown track must leave the neighbour's object in place.
void OxTrackProperties::StepTo(OxTagProperty* neighbour)
{
    if (!neighbour)
        return;
    saveInfo(m_trackInfo);
    // No command comes back when there is nothing to push. Otherwise push() runs its redo() at
    // once, before the next track is shown.
    if (OxTrackInfoUndo* command = m_pTracks->ModifyTrack(m_pTrack->startFrame(), m_trackInfo))
        m_pUndoStack->push(command);
    ShowTrack(neighbour);
}

// The comparison is exact and case-sensitive: a type other than "aac" and "m4a" counts as having
// the fields.
bool OxTrackProperties::HasMp3OnlyFields() const
{
    return m_audioType != "aac" && m_audioType != "m4a";
}

void OxTrackProperties::loadInfo(OxTagInfo& record, int number)
{
    m_pUi->lineEditTitle->setText(record.title);
    m_pUi->lineEditArtist->setText(record.artist);
    m_pUi->lineEditAlbumArtist->setText(record.albumArtist);
    m_pUi->lineEditComposer->setText(record.composer);
    m_pUi->lineEditAlbum->setText(record.album);
    // With automatic numbering the third track shows 3 even if its own number is 7. A place of 0
    // matches neither branch and leaves the editor as it is, which on_pushPasteAll_clicked() uses
    // to keep the shown place.
    if (!m_bAutoTrackNum || number < 0)
        SetNumber(m_pUi->lineEditTrack, record.track);
    else if (number >= 1)
        SetNumber(m_pUi->lineEditTrack, number);
    SetNumber(m_pUi->lineEditDisc, record.disc);
    SetNumber(m_pUi->lineEditYear, record.year);
    m_pUi->lineEditCopyright->setText(record.copyright);
    SetGenre(record.genre);
    SetComment(record.comment);
    // Sets the picture through the controller, not the label. A record without a picture sends an
    // empty text, so it clears the previous track's cover.
    m_pController->setCurTrackArtworkData(record.artwork ? OxTagInfo::ArtworkText(*record.artwork) : QString(""));
    m_pUi->copyArtworkPushButton->setEnabled(record.artwork && !record.artwork->isEmpty());
}

void OxTrackProperties::saveInfo(OxTagInfo& record)
{
    record.title = m_pUi->lineEditTitle->text();
    record.artist = m_pUi->lineEditArtist->text();
    record.albumArtist = m_pUi->lineEditAlbumArtist->text();
    record.composer = m_pUi->lineEditComposer->text();
    record.album = m_pUi->lineEditAlbum->text();
    // With automatic numbering the editor shows a list position, so it must not be written to the
    // record: in the example above, 7 stays 7.
    if (!m_bAutoTrackNum)
        record.track = m_pUi->lineEditTrack->text().toInt();
    // toInt() gives 0 for an empty or non-numeric text, which SetNumber() shows as an empty editor
    // again.
    record.disc = m_pUi->lineEditDisc->text().toInt();
    record.year = m_pUi->lineEditYear->text().toInt();
    record.copyright = m_pUi->lineEditCopyright->text();
    const int genre = m_pUi->comboBoxGenre->currentIndex();
    // Index -1 means that the box shows no entry, so the genre last given to SetGenre() is saved.
    record.genre = genre >= 0 ? m_pUi->comboBoxGenre->itemText(genre) : m_genre;
    // The box turns CR LF and CR into LF: an unedited comment stays as it was.
    record.comment = m_pUi->textEditComment->document()->isModified() ? m_pUi->textEditComment->toPlainText()
                                                                       : m_comment;
    record.artwork = m_artwork;
}

// findText() matches exactly and with case by default. "rock" is not found although "Rock" is
// listed, so the box goes to -1 and m_genre carries "rock" through to saveInfo().
void OxTrackProperties::SetGenre(const QString& genre)
{
    m_genre = genre;
    m_pUi->comboBoxGenre->setCurrentIndex(m_pUi->comboBoxGenre->findText(genre));
}

void OxTrackProperties::SetComment(const QString& comment)
{
    m_comment = comment;
    m_pUi->textEditComment->setPlainText(comment);
    // Cleared after the text is set, so that only later edits by the user make saveInfo() read the
    // box instead of m_comment.
    m_pUi->textEditComment->document()->setModified(false);
}

void OxTrackProperties::SetNumber(QLineEdit* editor, int number)
{
    if (number >= 1)
        editor->setText(QString::number(number));
    else
        editor->clear();
}

// Works on the text form of the clipboard; the result tells whether it held tags, and the paste
// buttons depend on it.
bool OxTrackProperties::loadFromClipboard(OxTagInfo& record)
{
    return record.loadFromClipboardText(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
                                        m_audioType == "mp3");
}

OxTagInfo OxTrackProperties::ClipboardRecord()
{
    OxTagInfo record;
    loadFromClipboard(record);
    return record;
}

void OxTrackProperties::ClipboardChanged()
{
    // The controller is told first, since canPasteArtworkTag() is asked further down for the same
    // clipboard contents.
    m_pController->ClipboardChanged(QClipboard::Clipboard);
    OxTagInfo record;
    const bool tags = loadFromClipboard(record);
    for (QWidget* button : {m_pUi->pushPasteAll, m_pUi->pasteTitlePushButton, m_pUi->pasteArtistPushButton,
                            m_pUi->pasteAlbumPushButton, m_pUi->pasteYearPushButton, m_pUi->pasteGenrePushButton,
                            m_pUi->pasteCommentPushButton})
        button->setEnabled(tags);
    for (QWidget* button : {m_pUi->pasteAlbumArtistPushButton, m_pUi->pasteComposerPushButton,
                            m_pUi->pasteDiscPushButton, m_pUi->pasteCopyrightPushButton})
        button->setEnabled(tags && HasMp3OnlyFields());
    m_pUi->pasteTrackPushButton->setEnabled(tags && !m_bAutoTrackNum);
    m_pUi->pasteTrackPushButton->setToolTip(m_bAutoTrackNum ? tr("Auto track numbering enabled") : tr("Paste track"));
    // A picture can come from a tags record or from whatever else the controller accepts, so this
    // button may be enabled when the other paste buttons are not.
    m_pUi->pasteArtworkPushButton->setEnabled((tags && record.artwork && !record.artwork->isEmpty())
                                              || m_pController->canPasteArtworkTag());
}

// The one place where m_artwork is assigned. A picture that does not pass through the controller
// would never be saved.
void OxTrackProperties::CurTrackArtworkDataChanged(QString text)
{
    OxArtworkImageProvider provider;
    m_pUi->labelArtwork->setPixmap(provider.requestPixmap(text, nullptr, kArtworkSize));
    m_artwork = OxTagInfo::ArtworkFromText(text);
}

void OxTrackProperties::EnableCopyImage()
{
    m_pUi->copyArtworkPushButton->setEnabled(!m_pController->curTrackArtworkData().isEmpty());
}

// Only brings m_trackInfo up to date; nothing is pushed here. After a cancel it still holds the
// tags ShowTrack() loaded.
void OxTrackProperties::on_buttonBox_accepted()
{
    saveInfo(m_trackInfo);
}

// Copies what the form shows, unsaved edits included, through a separate record, so m_trackInfo is
// left alone.
void OxTrackProperties::on_pushButtonCopyAll_clicked()
{
    OxTagInfo record;
    saveInfo(record);
    QGuiApplication::clipboard()->setText(record.clipboardText(), QClipboard::Clipboard);
}

// Replaces the whole form, so fields that are empty in the clipboard record become empty here as
// well, the picture included.
void OxTrackProperties::on_pushPasteAll_clicked()
{
    OxTagInfo record;
    if (loadFromClipboard(record))
        loadInfo(record, 0);
}

// Like the other single-field pastes, this reads the clipboard afresh on each click. Without tags
// there the record is empty and would blank the field, which is why ClipboardChanged() disables
// the button then.
void OxTrackProperties::on_pasteTitlePushButton_clicked()
{
    m_pUi->lineEditTitle->setText(ClipboardRecord().title);
}

void OxTrackProperties::on_pasteArtistPushButton_clicked()
{
    m_pUi->lineEditArtist->setText(ClipboardRecord().artist);
}

void OxTrackProperties::on_pasteAlbumArtistPushButton_clicked()
{
    m_pUi->lineEditAlbumArtist->setText(ClipboardRecord().albumArtist);
}

void OxTrackProperties::on_pasteComposerPushButton_clicked()
{
    m_pUi->lineEditComposer->setText(ClipboardRecord().composer);
}

void OxTrackProperties::on_pasteAlbumPushButton_clicked()
{
    m_pUi->lineEditAlbum->setText(ClipboardRecord().album);
}

void OxTrackProperties::on_pasteTrackPushButton_clicked()
{
    SetNumber(m_pUi->lineEditTrack, ClipboardRecord().track);
}

void OxTrackProperties::on_pasteDiscPushButton_clicked()
{
    SetNumber(m_pUi->lineEditDisc, ClipboardRecord().disc);
}

void OxTrackProperties::on_pasteYearPushButton_clicked()
{
    SetNumber(m_pUi->lineEditYear, ClipboardRecord().year);
}

void OxTrackProperties::on_pasteCopyrightPushButton_clicked()
{
    m_pUi->lineEditCopyright->setText(ClipboardRecord().copyright);
}

// Goes through SetGenre() so that a genre missing from the list is still saved, although the box
// shows no entry.
void OxTrackProperties::on_pasteGenrePushButton_clicked()
{
    SetGenre(ClipboardRecord().genre);
}

// SetComment() also keeps the pasted comment's own line ends until the box is edited.
void OxTrackProperties::on_pasteCommentPushButton_clicked()
{
    SetComment(ClipboardRecord().comment);
}

void OxTrackProperties::on_openImagePushButton_clicked()
{
    m_pController->actionOpenImage();
    // Asks the controller again instead of assuming success, so the button also ends up right when
    // no picture was opened.
    EnableCopyImage();
}

void OxTrackProperties::on_copyArtworkPushButton_clicked()
{
    m_pController->copyArtworkDataTag();
}

void OxTrackProperties::on_pasteArtworkPushButton_clicked()
{
    m_pController->pasteArtworkDataTag();
    EnableCopyImage();
}

void OxTrackProperties::on_clearImagePushButton_clicked()
{
    // The empty text reaches the label and m_artwork through the change signal; the copy button is
    // not part of that path and is switched off separately.
    m_pController->setCurTrackArtworkData(QString(""));
    m_pUi->copyArtworkPushButton->setEnabled(false);
}

// The file-level record has no track list, and StepTo() ignores the null passed for it.
void OxTrackProperties::on_pushButtonPreviousTrack_clicked()
{
    StepTo(m_pTracks ? m_pTracks->GetPrevTrackProperty(m_pTrack) : nullptr);
}

void OxTrackProperties::on_pushButtonNextTrack_clicked()
{
    StepTo(m_pTracks ? m_pTracks->GetNextTrackProperty(m_pTrack) : nullptr);
}
