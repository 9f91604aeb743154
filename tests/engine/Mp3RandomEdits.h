// Edit lists made from a stream of numbers (a seeded generator's, or a
// fuzzer's input bytes) over one MP3 source and the sources that may join
// it: cuts, joins with another file, fragments of one to three frames,
// inserted silence, gain and silence changes of single frames, or all of
// these mixed. Shared by the export tests and the export fuzz target, over
// the same table of media.
#pragma once

#include "Mp3ExportScenarios.h"

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The media of tests/fixtures/make_mp3.sh that the edit lists are made
// over: LAME's own in many formats, and files from other encoders or joined
// from two files, whose frames and reservoirs differ from LAME's.
inline std::vector<const char*> mp3EditMedia()
{
    return {"nores160.mp3",     "ffmpeg_libshine.mp3",  "ffmpeg_libmp3lame.mp3", "mpeg2_dual_abr24.mp3",
            "mpeg25_11k.mp3",   "mpeg25_8k.mp3",        "crc_joint.mp3",         "crc_mpeg2_mono.mp3",
            "catjoined.mp3",    "midtag.mp3",           "cbr128_joint.mp3",      "cbr192_stereo48.mp3",
            "cbr96_dual32.mp3", "vbr_joint.mp3",        "vbr_stereo.mp3",        "mono64.mp3",
            "mpeg2_22k.mp3",    "mpeg2_mono24k_8k.mp3", "mpeg2_vbr16k.mp3",      "reservoir.mp3",
            "stereo128.mp3",    "tags.mp3",             "midstart.mp3"};
}

// The media of tests/fixtures/make_lowrate.sh, in the folder of that name:
// spoken word at low rates, whose main data begins up to 85 frames before
// its frame, and a stream written frame by frame whose main data begins 255
// frames before.
inline const char* mp3LowRateFolder()
{
    return "lowrate";
}
inline std::vector<const char*> mp3LowRateMedia()
{
    return {"lame_v8.mp3",          "lame_v9.mp3",          "lame_v4_22k.mp3",       "lame_v4_24k.mp3",
            "lame_v2_22k_pause.mp3", "lame_b8_22k_mono.mp3", "lame_b8_22k_stereo.mp3", "lame_b8_24k_mono.mp3",
            "lame_b8_24k_stereo.mp3", "lame_abr32_24k.mp3", "lame_abr40_dual_24k.mp3", "ffmpeg_q4_22k.mp3",
            "deepest_reach.mp3"};
}

enum class Mp3EditKind { Cuts, Joins, ShortFragments, Silence, FrameChanges, Mixed };
constexpr int kMp3EditKinds = 6;

inline const char* mp3EditKindName(Mp3EditKind kind)
{
    const char* names[] = {"cuts", "joins", "short_fragments", "silence", "frame_changes", "mixed"};
    return names[static_cast<int>(kind)];
}

// An edit list over sources[0]; the other sources, compatible with it, are
// what joins take from (sources[0] itself when there are none). next()
// gives numbers of at least 8 bits.
inline OxRepackInfoPtrListPtr mp3RandomEdits(Mp3EditKind kind, const std::vector<OxAudioFilePtr>& sources,
                                             const std::function<unsigned()>& next)
{
    using namespace mp3scenario;
    // A number in [0, n) from two bytes, the first one high.
    auto below = [&](qint64 n) {
        if (n <= 1)
            return qint64(0);
        const qint64 high = next() & 0xff;
        return ((high << 8) | (next() & 0xff)) % n;
    };
    const OxAudioFilePtr main = sources.front();
    auto other = [&] { return sources.size() > 1 ? sources[size_t(1 + below(qint64(sources.size()) - 1))] : main; };
    const qint64 mainFrames = main->GetTotalFrames();

    OxRepackInfoPtrListPtr list = emptyList(main);
    if (kind == Mp3EditKind::Cuts) {
        const qint64 start = below(mainFrames);
        append(list, main, start, 1 + below(mainFrames));
    } else
        append(list, main, 0, mainFrames);

    // A fragment of source: anywhere and of any length, or of 1 to 3 frames.
    auto fragment = [&](OxAudioFilePtr source, bool shortOne) {
        const qint64 total = source->GetTotalFrames();
        const qint64 start = below(total);
        const qint64 count = shortOne ? 1 + below(3) : 1 + below(total - start);
        return source->GetAudioFragment(start, std::min(count, total - start), OxFragmentNormal);
    };
    const int steps = 1 + int(below(6));
    for (int step = 0; step < steps; ++step) {
        const qint64 total = list->GetTotalFrames();
        const qint64 at = below(total + 1);
        Mp3EditKind op = kind;
        if (kind == Mp3EditKind::Mixed)
            op = Mp3EditKind(below(kMp3EditKinds - 1));
        switch (op) {
        case Mp3EditKind::Cuts: {
            const int what = int(below(3));
            if (what == 0 && at < total && total > 1)
                list->Delete(at, 1 + below(std::min(total - 1, total - at)));
            else if (what == 1)
                list->Insert(at, fragment(main, false));
            else if (at < total)
                list = list->Select(at, 1 + below(total - at));
            break;
        }
        case Mp3EditKind::Joins: {
            const OxAudioFilePtr source = other();
            list->Insert(at, fragment(source, below(2) == 0));
            break;
        }
        case Mp3EditKind::ShortFragments:
            list->Insert(at, fragment(below(2) == 0 ? main : other(), true));
            break;
        case Mp3EditKind::Silence: {
            OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(list->GetFirstFramesSizeInfo(), 0);
            list->Insert(at, silence->GetSilentFragment(1 + below(8)));
            break;
        }
        case Mp3EditKind::FrameChanges: {
            const bool silent = below(2) == 0;
            const int gain = int(below(17)) - 8;
            walk(list, std::min(at, total - 1), 1, [&](OxFrameListIterator& it, qint64) {
                if (!silent)
                    it.IncCurrentGainChange(gain);
                else if (it.GetCurrentCanMakeSilent())
                    it.SetCurrentMakeSilentFlag(true);
            });
            break;
        }
        case Mp3EditKind::Mixed:
            break;
        }
    }
    return list;
}

// The fragments, as "name start+count" (silence as "silence+count").
inline QString mp3EditsText(OxRepackInfoPtrListPtr list)
{
    QStringList parts;
    for (const OxRepackInfoPtr& f : *list->GetStdList()) {
        const QString name = f->GetAudioFilename().section('/', -1);
        parts << (name.isEmpty() ? QString("silence+%1").arg(f->GetNumFrames())
                                 : QString("%1 %2+%3").arg(name).arg(f->GetStartFrame()).arg(f->GetNumFrames()));
    }
    return parts.join(", ");
}

// main, then each candidate whose format a list over main accepts.
inline std::vector<OxAudioFilePtr> mp3JoinSources(OxAudioFilePtr main, const std::vector<OxAudioFilePtr>& candidates)
{
    std::vector<OxAudioFilePtr> sources = {main};
    OxRepackInfoPtrListPtr list = mp3scenario::whole(main);
    for (const OxAudioFilePtr& candidate : candidates)
        if (candidate != main && list->IsCompatibleFragment(candidate->GetFrameRepacker()->GetFramesSizeInfo()))
            sources.push_back(candidate);
    return sources;
}
