// The track commands and their enabled state at the position, and the
// current track's tag fields and picture.
#include "OxQmlController.h"

#include "OxFileProperties.h"
#include "OxQmlModel.h"
#include "OxTagInfo.h"
#include "OxTrackInfoUndo.h"

#include <QGuiApplication>

namespace {

// Qt reports the modifiers as of the last event the application received, so this belongs in the
// handling of a user's action.
bool ShiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

// Refreshes what the track commands may do at the current position. Without track data it returns
// early and the flags keep their last values.
void OxQmlController::CheckTrackCommandsEnabled()
{
    OxFileProperties* tracks = Tracks();
    if (!tracks)
        return;
    const qint64 total = TotalFrames();
    // The position after the last frame stands for the end of the audio,
    // where open-ended tracks end.
    const qint64 f = scrollFrame() == total ? OxTrackEndOfAudio : qint64(scrollFrame());
    // In an empty document position 0 equals the total and would be taken for the end of the
    // audio; this flag keeps the track commands disabled there.
    const bool frames = total >= 1;
    Store(m_bHasTracks, tracks->HasTracks(), &OxQmlController::hasTracksChanged);
    Store(m_bCanSetTrackStart, frames && tracks->CanSetTrackStart(f), &OxQmlController::canSetTrackStartChanged);
    Store(m_bCanSetTrackEnd, frames && tracks->CanSetTrackEnd(f), &OxQmlController::canSetTrackEndChanged);
    Store(m_bCanSplitTrack, frames && tracks->CanSplitTrack(f), &OxQmlController::canSplitTrackChanged);
    Store(m_bCanDeleteTrack, frames && tracks->CanDeleteTrack(f), &OxQmlController::canDeleteTrackChanged);
}

void OxQmlController::CheckNumTracksChanged()
{
    OxFileProperties* tracks = Tracks();
    // The count is -1 when there is no track data or no audio, so views can tell that apart from a
    // real number of tracks.
    const int count = tracks && TotalFrames() >= 1 ? tracks->GetNumTracks() : -1;
    Store(m_numTracks, count, &OxQmlController::numTracksChanged);
}

void OxQmlController::setCurTrack(int track)
{
    Store(m_curTrack, track, &OxQmlController::curTrackChanged);
}

// This and the tag setters below change only the values shown for the current track. They write to
// no track record; saveCurTrackInfo gathers the values when a record is needed.
void OxQmlController::setCurTrackTitle(const QString& text)
{
    Store(m_curTrackTitle, text, &OxQmlController::curTrackTitleChanged);
}

void OxQmlController::setCurTrackArtist(const QString& text)
{
    Store(m_curTrackArtist, text, &OxQmlController::curTrackArtistChanged);
}

void OxQmlController::setCurTrackAlbumArtist(const QString& text)
{
    Store(m_curTrackAlbumArtist, text, &OxQmlController::curTrackAlbumArtistChanged);
}

void OxQmlController::setCurTrackComposer(const QString& text)
{
    Store(m_curTrackComposer, text, &OxQmlController::curTrackComposerChanged);
}

void OxQmlController::setCurTrackAlbum(const QString& text)
{
    Store(m_curTrackAlbum, text, &OxQmlController::curTrackAlbumChanged);
}

void OxQmlController::setCurTrackCopyright(const QString& text)
{
    Store(m_curTrackCopyright, text, &OxQmlController::curTrackCopyrightChanged);
}

void OxQmlController::setCurTrackGenre(const QString& text)
{
    Store(m_curTrackGenre, text, &OxQmlController::curTrackGenreChanged);
}

void OxQmlController::setCurTrackComment(const QString& text)
{
    Store(m_curTrackComment, text, &OxQmlController::curTrackCommentChanged);
}

void OxQmlController::setCurTrackTrack(int number)
{
    Store(m_curTrackTrack, number, &OxQmlController::curTrackTrackChanged);
}

void OxQmlController::setCurTrackDisc(int number)
{
    Store(m_curTrackDisc, number, &OxQmlController::curTrackDiscChanged);
}

void OxQmlController::setCurTrackYear(int year)
{
    Store(m_curTrackYear, year, &OxQmlController::curTrackYearChanged);
}

// The picture is held as text, in the form OxTagInfo::ArtworkText produces, and an empty text
// stands for no picture. saveCurTrackInfo turns it back into picture data.
void OxQmlController::setCurTrackArtworkData(const QString& data)
{
    Store(m_curTrackArtworkData, data, &OxQmlController::curTrackArtworkDataChanged);
}

// Copies the shown fields over those of the given record, replacing what it held, including with
// empty values. Nothing in the controller or the document changes.
void OxQmlController::saveCurTrackInfo(OxTagInfo& info)
{
    info.title = m_curTrackTitle;
    info.artist = m_curTrackArtist;
    info.albumArtist = m_curTrackAlbumArtist;
    info.composer = m_curTrackComposer;
    info.album = m_curTrackAlbum;
    info.track = m_curTrackTrack;
    info.disc = m_curTrackDisc;
    info.year = m_curTrackYear;
    info.copyright = m_curTrackCopyright;
    info.genre = m_curTrackGenre;
    info.comment = m_curTrackComment;
    info.artwork = OxTagInfo::ArtworkFromText(m_curTrackArtworkData);
}

void OxQmlController::RaiseTrackInfoUpdated()
{
    emit TrackInfoUpdated();
}

// The pointer is borrowed from the model's file properties and must not be deleted or kept by the
// caller. It is null without a model, so each use tests it first.
OxFileProperties* OxQmlController::Tracks() const
{
    OxQmlModel* m = model();
    return m ? m->GetFileProperties().get() : nullptr;
}

// Reads the Shift key at the moment of the call and passes it on. The overload with the flag lets
// code choose the behaviour without depending on the keyboard.
void OxQmlController::setTrackStart(double frame)
{
    setTrackStart(frame, ShiftHeld());
}

void OxQmlController::setTrackStart(double frame, bool shift)
{
    OxFileProperties* tracks = Tracks();
    // SetTrackStart returns a command, and PushEditCommand takes it from there. Without track data
    // a null command is passed on, so PushEditCommand has to accept null; the other track edits
    // below work the same way. The cast drops any fraction of the frame.
    PushEditCommand(tracks ? tracks->SetTrackStart(qint64(frame), shift, nullptr) : nullptr);
}

void OxQmlController::setTrackEnd(double frame)
{
    setTrackEnd(frame, ShiftHeld());
}

void OxQmlController::setTrackEnd(double frame, bool shift)
{
    OxFileProperties* tracks = Tracks();
    PushEditCommand(tracks ? tracks->SetTrackEnd(qint64(frame), shift) : nullptr);
}

// Unlike the other track edits this one has no Shift variant; it passes the document's length
// along with the frame.
void OxQmlController::splitTrack(double frame)
{
    OxFileProperties* tracks = Tracks();
    PushEditCommand(tracks ? tracks->SplitTrack(qint64(frame), TotalFrames()) : nullptr);
}

void OxQmlController::deleteTrack(double frame)
{
    deleteTrack(frame, ShiftHeld());
}

// The frame picks the track to delete, so a caller passes a position and not a track number.
void OxQmlController::deleteTrack(double frame, bool shift)
{
    OxFileProperties* tracks = Tracks();
    PushEditCommand(tracks ? tracks->DeleteTrack(qint64(frame), shift) : nullptr);
}
