// OxFileProperties: the document's track list.
//
// Tracks sorted by start frame that never overlap: each ends at or before
// the next one's start (gaps are allowed, a shared boundary too). A track's
// end of the largest signed 64-bit value (OxTrackEndOfAudio) runs to the end
// of the audio. An entry holding no track is skipped by every operation.
// The controller given at construction is handed to the undo commands the
// list makes. UI thread only.
#pragma once

#include "OxTagProperty.h"

#include <QtGlobal>

#include <boost/shared_ptr.hpp>

#include <limits>
#include <list>

class OxQmlController;

// The end of a track that runs to the end of the audio.
constexpr qint64 OxTrackEndOfAudio = std::numeric_limits<qint64>::max();

class OxFileProperties
{
public:
    using TrackList = std::list<OxTagPropertyPtr>;

    explicit OxFileProperties(OxQmlController* controller);

    // Removes every track.
    void clear();
    // Appends a track after the last one; the caller keeps the order (the
    // project reader, which reads the tracks in list order).
    void AppendTrack(OxTagPropertyPtr track);
    // The tracks in order; entries may be null.
    const TrackList& GetTrackList() const { return m_tracks; }
    int GetNumTracks() const;

    bool HasTracks() const;
    // False where a track starts at f, and at the end of the audio when no
    // track starts at or after it.
    bool CanSetTrackStart(qint64 f) const;
    // The last track ending at or before f decides: false when it ends at f.
    // With no such track, true only after frame 0.
    bool CanSetTrackEnd(qint64 f) const;
    // False at a boundary between two tracks, at 0 when the first track
    // starts there, and at the end of the audio when the last track before it
    // is open-ended. True for an empty list.
    bool CanSplitTrack(qint64 f) const;
    // True when a track holds f, or an empty track starts at or before it
    // (the scan stops at the first track starting after f).
    bool CanDeleteTrack(qint64 f) const;
    // The first track boundary after f in list order (a start, else an end,
    // which may be OxTrackEndOfAudio); -1 when none.
    qint64 GetNextSection(qint64 f) const;
    // The first boundary before f, scanning from the last track backwards
    // (an end, else a start); -1 when none.
    qint64 GetPrevSection(qint64 f) const;
    // The start of the track holding f; -1 when none.
    qint64 GetTrackStart(qint64 f) const;
    // The track holding f and its 1-based place among the tracks; null and 0
    // when none. The track stays owned by the list.
    OxTagProperty* GetCurrentTrackProperty(qint64 f, int& number) const;
    // The neighbours of a listed track; null when there is none or the track
    // is null or not in the list.
    OxTagProperty* GetNextTrackProperty(OxTagProperty* track) const;
    OxTagProperty* GetPrevTrackProperty(OxTagProperty* track) const;

private:
    OxQmlController* m_pController;
    TrackList m_tracks;
};

using OxFilePropertiesPtr = boost::shared_ptr<OxFileProperties>;
