// OxTagProperty: one track, a frame range of the document with its tags, or
// (with both frames -1) the document's file-level tags.
//
// A track covers [startFrame, endFrame) of the document's edit list; an end
// of the largest signed 64-bit value runs to the end of the audio however
// long it becomes. Tracks are held by shared pointers: in the track list
// (OxFileProperties) and, for the file-level record, in the document model.
#pragma once

#include "OxTagInfo.h"

#include <QString>
#include <QtGlobal>

#include <boost/shared_ptr.hpp>

class OxTagProperty
{
public:
    // A record with both frames -1 and empty tags.
    OxTagProperty() = default;
    virtual ~OxTagProperty() = default;

    virtual qint64 startFrame() { return m_startFrame; }
    virtual void setStartFrame(qint64 frame) { m_startFrame = frame; }
    virtual qint64 endFrame() { return m_endFrame; }
    virtual void setEndFrame(qint64 frame) { m_endFrame = frame; }
    virtual QString trackArtist() { return m_trackInfo.artist; }
    // The title shown for the track and given to its exported file. number
    // is the track's 1-based place in the list, used when autoNumber is set
    // (otherwise the record's track number); format is the name template
    // whose codes %00N, %0N and %N (the number, at least three, two or one
    // digits), %T (the title, or "(Track N)" when it is blank) and %A (the
    // artist) are replaced. A template without a number or title code gets
    // "%0N " in front; an empty one gives "[NN] title". Only the template's
    // own codes are replaced: a title or artist holding a code keeps it.
    virtual QString trackTitle(int number, bool autoNumber, QString format);
    // The record itself, read and changed in place by the callers.
    virtual OxTagInfo* trackInfo() { return &m_trackInfo; }
    virtual void setTrackArtist(QString artist) { m_trackInfo.artist = artist; }
    virtual void setTrackTitle(QString title) { m_trackInfo.title = title; }
    virtual void setTrackInfo(OxTagInfo& info) { m_trackInfo = info; }

private:
    qint64 m_startFrame = -1;
    qint64 m_endFrame = -1;
    OxTagInfo m_trackInfo;
};

using OxTagPropertyPtr = boost::shared_ptr<OxTagProperty>;
