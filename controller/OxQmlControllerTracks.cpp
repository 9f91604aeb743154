// The track commands' enabled state at the position, and the current
// track's tag fields.
#include "OxQmlController.h"

#include "OxFileProperties.h"
#include "OxQmlModel.h"

void OxQmlController::CheckTrackCommandsEnabled()
{
    OxQmlModel* m = model();
    OxFilePropertiesPtr tracks = m ? m->GetFileProperties() : OxFilePropertiesPtr();
    if (!tracks)
        return;
    const qint64 total = TotalFrames();
    // The position after the last frame stands for the end of the audio,
    // where open-ended tracks end.
    const qint64 f = scrollFrame() == total ? OxTrackEndOfAudio : qint64(scrollFrame());
    const bool frames = total >= 1;
    Store(m_bHasTracks, tracks->HasTracks(), &OxQmlController::hasTracksChanged);
    Store(m_bCanSetTrackStart, frames && tracks->CanSetTrackStart(f), &OxQmlController::canSetTrackStartChanged);
    Store(m_bCanSetTrackEnd, frames && tracks->CanSetTrackEnd(f), &OxQmlController::canSetTrackEndChanged);
    Store(m_bCanSplitTrack, frames && tracks->CanSplitTrack(f), &OxQmlController::canSplitTrackChanged);
    Store(m_bCanDeleteTrack, frames && tracks->CanDeleteTrack(f), &OxQmlController::canDeleteTrackChanged);
}

void OxQmlController::CheckNumTracksChanged()
{
    OxQmlModel* m = model();
    OxFilePropertiesPtr tracks = m ? m->GetFileProperties() : OxFilePropertiesPtr();
    const int count = tracks && TotalFrames() >= 1 ? tracks->GetNumTracks() : -1;
    Store(m_numTracks, count, &OxQmlController::numTracksChanged);
}

void OxQmlController::setCurTrack(int track)
{
    Store(m_curTrack, track, &OxQmlController::curTrackChanged);
}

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
