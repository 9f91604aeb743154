// OxMP3CopyPlan: which frames of a sized MP3 edit list go out as their
// source's own bytes, and which source frames need not be read at all.
//
// An output frame is verbatim when its bytes provably equal its source
// frame's: the same header (bit rate, mode) and side information (the same
// main_data_begin, no gain change, not silenced, a usable frame), and a
// main-data slot whose every byte is main data of source frames that keep
// their source neighbours and their place in the reservoir, with no stuffing
// between them (the repacker writes its own stuffing, so source stuffing in
// a slot is never taken as equal). Every other frame goes through the
// repacker. A frame is skippable when no repacked frame of its fragment can
// reach back into its main-data slot through the bit reservoir, so its bytes
// are needed only as they stand in the source.
//
// The plan has one entry per frame the edited stream visits, pre-frames
// included, in the order its iterator visits them.
#pragma once

#include "OxRepackInfoPtrList.h"

#include <cstdint>
#include <vector>

class OxMP3CopyPlan
{
public:
    enum Flags : uint8_t {
        Verbatim = 0x01,  // an own frame whose output bytes are its source bytes
        Skippable = 0x02  // no repacked frame reads main data from its slot
    };

    // Plans the list, whose output frames must have been sized;
    // forceJointStereo is the stream's flag (stereo frames go out as joint
    // stereo).
    OxMP3CopyPlan(OxRepackInfoPtrList& list, bool forceJointStereo);

    // The flags of the visit-th frame the stream visits; 0 past the end.
    uint8_t At(qint64 visit) const
    {
        return visit >= 0 && visit < static_cast<qint64>(m_flags.size()) ? m_flags[static_cast<size_t>(visit)] : 0;
    }

private:
    std::vector<uint8_t> m_flags;
};
