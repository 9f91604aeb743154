#include "OxFileProperties.h"

#include <vector>

namespace {

// The tracks of the list, without its empty entries.
std::vector<OxTagProperty*> Tracks(const OxFileProperties::TrackList& list)
{
    std::vector<OxTagProperty*> tracks;
    for (const OxTagPropertyPtr& t : list)
        if (t)
            tracks.push_back(t.get());
    return tracks;
}

} // namespace

OxFileProperties::OxFileProperties(OxQmlController* controller)
    : m_pController(controller)
{
}

void OxFileProperties::clear()
{
    m_tracks.clear();
}

void OxFileProperties::AppendTrack(OxTagPropertyPtr track)
{
    m_tracks.push_back(track);
}

int OxFileProperties::GetNumTracks() const
{
    return int(Tracks(m_tracks).size());
}

bool OxFileProperties::HasTracks() const
{
    return GetNumTracks() > 0;
}

bool OxFileProperties::CanSetTrackStart(qint64 f) const
{
    bool startsAtOrAfter = false;
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() == f)
            return false;
        startsAtOrAfter = startsAtOrAfter || t->startFrame() > f;
    }
    return startsAtOrAfter || f != OxTrackEndOfAudio;
}

bool OxFileProperties::CanSetTrackEnd(qint64 f) const
{
    OxTagProperty* last = nullptr;
    for (OxTagProperty* t : Tracks(m_tracks))
        if (t->endFrame() <= f)
            last = t;
    return last ? last->endFrame() != f : f > 0;
}

bool OxFileProperties::CanSplitTrack(qint64 f) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (size_t i = 0; i + 1 < tracks.size(); ++i)
        if (tracks[i]->endFrame() == f && tracks[i + 1]->startFrame() == f)
            return false;
    if (f == 0 && !tracks.empty() && tracks.front()->startFrame() == 0)
        return false;
    if (f == OxTrackEndOfAudio) {
        OxTagProperty* before = nullptr;
        for (OxTagProperty* t : tracks)
            if (t->startFrame() < f)
                before = t;
        if (before && before->endFrame() == OxTrackEndOfAudio)
            return false;
    }
    return true;
}

bool OxFileProperties::CanDeleteTrack(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() > f)
            return false;
        if (f < t->endFrame() || t->startFrame() == t->endFrame())
            return true;
    }
    return false;
}

qint64 OxFileProperties::GetNextSection(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (f < t->startFrame())
            return t->startFrame();
        if (f < t->endFrame())
            return t->endFrame();
    }
    return -1;
}

qint64 OxFileProperties::GetPrevSection(qint64 f) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (auto t = tracks.rbegin(); t != tracks.rend(); ++t) {
        if ((*t)->endFrame() < f)
            return (*t)->endFrame();
        if ((*t)->startFrame() < f)
            return (*t)->startFrame();
    }
    return -1;
}

qint64 OxFileProperties::GetTrackStart(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() > f)
            break;
        if (f < t->endFrame())
            return t->startFrame();
    }
    return -1;
}

OxTagProperty* OxFileProperties::GetCurrentTrackProperty(qint64 f, int& number) const
{
    int n = 0;
    for (OxTagProperty* t : Tracks(m_tracks)) {
        ++n;
        if (t->endFrame() > f) {
            if (t->startFrame() > f)
                break;
            number = n;
            return t;
        }
    }
    number = 0;
    return nullptr;
}

OxTagProperty* OxFileProperties::GetNextTrackProperty(OxTagProperty* track) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (size_t i = 0; track && i + 1 < tracks.size(); ++i)
        if (tracks[i] == track)
            return tracks[i + 1];
    return nullptr;
}

OxTagProperty* OxFileProperties::GetPrevTrackProperty(OxTagProperty* track) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (size_t i = 1; track && i < tracks.size(); ++i)
        if (tracks[i] == track)
            return tracks[i - 1];
    return nullptr;
}
