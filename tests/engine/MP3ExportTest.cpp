// Exports of edited MP3 lists, judged by independent readings: every output
// decodes cleanly with mpg123 and ffmpeg, carries a correct Info or Xing
// frame, keeps every frame's main data byte for byte, and decodes to the
// source's PCM wherever the edit leaves a frame and its two predecessors
// alone (scaled by 2^(N/4) where N gain steps were applied, silent where
// frames were silenced).
#include "EngineTestMedia.h"
#include "Mp3TestTools.h"

#include "OxFrameListIterator.h"
#include "OxMP3RepackInfoPtrList.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// What one output frame should be.
struct Expect
{
    // Indexes the model's sources and, in the fixture, m_files and m_sources alike, so -1 must be
    // filtered out before any lookup.
    int source = -1; // -1: generated silence
    qint64 frame = 0;
    // Sum of the gain steps applied to this frame; overlapping edits add up.
    int gain = 0;
    bool silent = false;
};

// Applies each edit to the engine's list and to a plain model of it.
class EditModel
{
public:
    EditModel(std::vector<OxAudioFilePtr> sources)
        : m_sources(std::move(sources))
    {
        // The one-frame fragment only gives the list its format. The list itself starts with no
        // frames, matching the empty m_expect, and Verify checks that both have the same length.
        m_list = OxRepackInfoPtrListPtr_Factory(m_sources[0]->GetAudioFragment(0, 1, OxFragmentNormal));
    }

    void append(int source, qint64 start, qint64 count)
    {
        m_list->Append(m_sources[source]->GetAudioFragment(start, count, OxFragmentNormal));
        for (qint64 i = 0; i < count; ++i)
            m_expect.push_back({source, start + i, 0, false});
    }
    // Both sides drop the half-open range from position to position + length, so what followed
    // moves up by length.
    void remove(qint64 position, qint64 length)
    {
        m_list->Delete(position, length);
        m_expect.erase(m_expect.begin() + position, m_expect.begin() + position + length);
    }
    void insertSilence(qint64 position, qint64 count)
    {
        // The silence takes its format from the list's first frames, so something must have been
        // appended before this is called.
        OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(m_list->GetFirstFramesSizeInfo(), 0);
        m_list->Insert(position, silence->GetSilentFragment(count));
        m_expect.insert(m_expect.begin() + position, count, Expect{-1, 0, 0, true});
    }
    // Gain steps and silence go through the list's frame iterator.
    void gain(qint64 position, qint64 length, int steps)
    {
        walk(position, length, [steps](OxFrameListIterator& it, Expect& e) {
            it.IncCurrentGainChange(steps);
            e.gain += steps;
        });
    }
    void silence(qint64 position, qint64 length)
    {
        walk(position, length, [](OxFrameListIterator& it, Expect& e) {
            // The model is marked only when the engine accepts the frame; a frame that cannot be
            // silenced stays expected as audible.
            if (it.GetCurrentCanMakeSilent()) {
                it.SetCurrentMakeSilentFlag(true);
                e.silent = true;
            }
        });
    }

    OxRepackInfoPtrListPtr list() const { return m_list; }
    const std::vector<Expect>& expect() const { return m_expect; }

private:
    // Steps the iterator from the start of the list, since MoveNext must run once before the first
    // frame is current. With position 2 and length 3 it passes frames 0 and 1 untouched and
    // changes 2, 3 and 4. The engine's frame and m_expect[i] stay in step because both count
    // output frames.
    template <typename F>
    void walk(qint64 position, qint64 length, F change)
    {
        OxFrameListIteratorPtr it = OxFrameListIterator_Factory(m_list);
        for (qint64 i = 0; it->MoveNext() && i < position + length; ++i)
            if (i >= position)
                change(*it, m_expect[i]);
    }

    std::vector<OxAudioFilePtr> m_sources;
    OxRepackInfoPtrListPtr m_list;
    std::vector<Expect> m_expect;
};

struct Scenario
{
    const char* name;
    bool needsSecondSource;
    // Receives a model with an empty list, the frame count of the first source, and q, an eighth
    // of that count.
    std::function<void(EditModel&, qint64 total, qint64 q)> edit;
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list = {
        {"whole file", false, [](EditModel& m, qint64 t, qint64) { m.append(0, 0, t); }},
        {"cut from the middle", false,
         [](EditModel& m, qint64 t, qint64 q) {
             m.append(0, 0, t);
             // With 80 source frames q is 10: frames 20 to 39 go, and output frame 20 is source
             // frame 40.
             m.remove(2 * q, 2 * q);
         }},
        {"join of two ranges", false,
         [](EditModel& m, qint64, qint64 q) {
             // The later range goes first, so the join jumps backwards in the source.
             m.append(0, 4 * q, 2 * q);
             m.append(0, q, 2 * q);
         }},
        {"join of two files", true,
         [](EditModel& m, qint64, qint64 q) {
             m.append(0, 0, 3 * q);
             m.append(1, q, 3 * q);
         }},
        {"inserted silence", false,
         [](EditModel& m, qint64 t, qint64 q) {
             m.append(0, 0, t);
             m.insertSilence(3 * q, q);
         }},
        {"gain steps", false,
         [](EditModel& m, qint64 t, qint64 q) {
             m.append(0, 0, t);
             // Four steps double the amplitude, -3 scales it by about 0.59 and 2 by about 1.41.
             // The stretches between stay at gain 0 and are compared as unchanged.
             m.gain(q, 2 * q, 4);
             m.gain(4 * q, q, -3);
             m.gain(6 * q, q, 2);
         }},
        {"fade out", false,
         [](EditModel& m, qint64 t, qint64 q) {
             m.append(0, 0, t);
             // Each pass starts half a q later and runs to the end, so the steps pile up. With t =
             // 80 and q = 10 the passes start at frames 40, 45, 50 and 55, which leaves gains of
             // -2, -4, -6 and finally -8, a quarter of the amplitude.
             for (int step = 0; step < 4; ++step)
                 m.gain(4 * q + step * q / 2, t - 4 * q - step * q / 2, -2);
         }},
        {"silenced frames", false,
         [](EditModel& m, qint64 t, qint64 q) {
             m.append(0, 0, t);
             m.silence(3 * q, q);
         }},
    };
    return list;
}

// Readings of one source file made without the engine. Frames and main data are indexed by source
// frame; the PCM is interleaved, so frame f starts at f times the samples per frame.
struct SourceData
{
    std::vector<ParsedMp3Frame> frames;
    std::vector<QByteArray> mainData;
    std::vector<qint16> pcm;
    std::vector<float> pcmFloat;
};

class MP3ExportTest : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {GetParam().first, GetParam().second}) {
            // A null second name means the fixture has no partner to join with.
            if (!name)
                continue;
            m_files.push_back(openMp3(name));
            SourceData data;
            data.frames = mp3AudioFrames(mp3Fixture(name));
            data.mainData = mp3MainData(data.frames);
            data.pcm = decodeMpg123(mp3Fixture(name));
            data.pcmFloat = decodeFfmpeg(mp3Fixture(name));
            // Expect::frame counts the engine's frames but is used to index the parsed ones, so
            // the two counts must agree.
            ASSERT_EQ(qint64(data.frames.size()), m_files.back()->GetTotalFrames()) << name;
            m_sources.push_back(std::move(data));
        }
    }

    void Verify(const Scenario& scenario, const EditModel& model);

    QTemporaryDir m_dir;
    std::vector<OxAudioFilePtr> m_files;
    std::vector<SourceData> m_sources;
};

// Output frame k decodes like its source frame when k and the two frames
// before it continue the source unchanged (the decoder's overlap reaches
// back that far).
bool continuesSource(const std::vector<Expect>& e, size_t k)
{
    for (size_t d = 1; d <= 2; ++d) {
        if (k < d) {
            // The output has no frame d places back. That is harmless only if the source had none
            // either: source frame 0 at output frame 0 passes, source frame 40 there does not.
            if (e[k].frame >= qint64(d))
                return false;
            continue;
        }
        const Expect& p = e[k - d];
        // A change of gain or silence between neighbours also breaks the run, because the overlap
        // would mix two different levels.
        if (p.source != e[k].source || p.frame != e[k].frame - qint64(d) || p.gain != e[k].gain
            || p.silent != e[k].silent)
            return false;
    }
    return e[k].source >= 0 && !e[k].silent;
}

// The first two frames of a silent stretch may still carry overlap from the sound before it. For
// silence at frames 30 to 39 only 32 to 39 count, and output frames 0 and 1 never do.
bool silentRun(const std::vector<Expect>& e, size_t k)
{
    for (size_t d = 0; d <= 2; ++d)
        if (k < d || !e[k - d].silent)
            return false;
    return true;
}

void MP3ExportTest::Verify(const Scenario& scenario, const EditModel& model)
{
    SCOPED_TRACE(scenario.name);
    const std::vector<Expect>& e = model.expect();
    OxRepackInfoPtrListPtr list = model.list();
    ASSERT_EQ(list->GetTotalFrames(), qint64(e.size()));

    const QString out = m_dir.filePath(QString("%1 %2").arg(scenario.name).arg(GetParam().first));
    // The writer needs the new frame sizes, so this has to come after the last edit and before the
    // write.
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, out), QString());
    EXPECT_EQ(decoderComplaints(out), QStringList());

    XingTag tag;
    const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(out, &tag);
    ASSERT_EQ(frames.size(), e.size());
    bool varies = false;
    for (const ParsedMp3Frame& f : frames)
        varies |= f.bitrateIndex != frames.front().bitrateIndex;
    EXPECT_EQ(tag.tag, QByteArray(varies ? "Xing" : "Info"));
    // Flag bits: 1 for the frame count, 2 for the byte count, 4 for the seek table, which is
    // expected only when the bit rate varies.
    EXPECT_EQ(tag.flags, varies ? 7u : 3u);
    EXPECT_EQ(tag.frames, e.size());
    // The byte count covers the whole file, whereas the frame count above covers only the audio
    // frames.
    EXPECT_EQ(qint64(tag.bytes), QFileInfo(out).size());
    if (varies) {
        ASSERT_EQ(tag.toc.size(), 100);
        EXPECT_EQ(tag.toc[0], 0);
        for (int i = 1; i < 100; ++i)
            EXPECT_LE(quint8(tag.toc[i - 1]), quint8(tag.toc[i])) << "seek table entry " << i;
    }

    // Every frame keeps its main data, wherever the reservoir now puts it,
    // and its side information but for main_data_begin and changed gains.
    const std::vector<QByteArray> data = mp3MainData(frames);
    for (size_t k = 0; k < e.size(); ++k) {
        // Frames away from any join keep their source's bit rate; the
        // frames around a join may need more room for the reservoir.
        bool awayFromJoins = k >= 3 && k + 3 < e.size();
        // For a join at output frame 20, continuesSource fails at 20 and 21, so frames 17 to 24
        // are exempt. The flag is tested before j is used, which matters for k below 3, where k -
        // 3 wraps around.
        for (size_t j = k - 3; awayFromJoins && j <= k + 3; ++j)
            awayFromJoins = continuesSource(e, j) || e[j].silent;
        if (awayFromJoins && !e[k].silent)
            EXPECT_EQ(frames[k].bitrateIndex, m_sources[e[k].source].frames[e[k].frame].bitrateIndex)
                << "frame " << k;
        if (e[k].silent) {
            EXPECT_EQ(frames[k].dataBits, 0) << "frame " << k;
            // Inserted silence has source -1, so the source lookups below must not be reached.
            continue;
        }
        const ParsedMp3Frame& src = m_sources[e[k].source].frames[e[k].frame];
        EXPECT_EQ(data[k], m_sources[e[k].source].mainData[e[k].frame]) << "frame " << k;
        EXPECT_EQ(frames[k].sideMasked, src.sideMasked) << "frame " << k;
        // The loop below indexes both gain lists. A source gain of 254 raised by 4 steps is
        // expected as 255, not 258.
        ASSERT_EQ(frames[k].globalGains.size(), src.globalGains.size());
        // A frame without main data decodes to silence whatever its gains;
        // it goes out with gain 0.
        for (size_t g = 0; g < src.globalGains.size(); ++g)
            EXPECT_EQ(frames[k].globalGains[g],
                      src.dataBits == 0 ? 0 : std::clamp(src.globalGains[g] + e[k].gain, 0, 255))
                << "frame " << k << " granule/channel " << g;
    }

    // Samples per frame over all channels: version 0 is MPEG-1 and mode 3 is mono, giving 2304 for
    // MPEG-1 stereo and 576 for MPEG-2 mono.
    const int spf = (frames.front().version == 0 ? 1152 : 576) * (frames.front().mode == 3 ? 1 : 2);
    const std::vector<qint16> pcm = decodeMpg123(out);
    const std::vector<float> pcmFloat = decodeFfmpeg(out);
    // An exact length is what lets k * spf address output frame k; one trimmed or extra sample
    // would shift every comparison.
    ASSERT_EQ(pcm.size(), e.size() * spf);
    ASSERT_EQ(pcmFloat.size(), e.size() * spf);
    int checkedSame = 0, checkedGain = 0, checkedSilent = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        if (silentRun(e, k)) {
            for (int i = 0; i < spf; ++i)
                ASSERT_EQ(pcmFloat[k * spf + i], 0.0f) << "silent frame " << k;
            ++checkedSilent;
            continue;
        }
        if (!continuesSource(e, k))
            continue;
        const SourceData& src = m_sources[e[k].source];
        if (e[k].gain == 0) {
            // The decoders' synthesis rounds by the position of a frame in
            // the stream, so a frame that moved may differ by one step.
            for (int i = 0; i < spf; ++i)
                ASSERT_LE(std::abs(pcm[k * spf + i] - src.pcm[e[k].frame * spf + i]), 1)
                    << "frame " << k << " differs from source frame " << e[k].frame;
            ++checkedSame;
            continue;
        }
        // Gains pushed past the field's range are clamped: those frames
        // are not expected to scale exactly.
        bool clamped = false;
        // The two frames before are checked too, since their overlap reaches into this one. A gain
        // of 253 raised by 4 would be 257 and rules the frame out.
        for (qint64 f = std::max<qint64>(0, e[k].frame - 2); f <= e[k].frame; ++f)
            for (int g : src.frames[f].globalGains)
                clamped |= g + e[k].gain < 0 || g + e[k].gain > 255;
        if (clamped)
            continue;
        const double factor = std::pow(2.0, e[k].gain / 4.0);
        // The error is measured relative to the expected signal over the whole frame; the limit of
        // 1e-3 is a thousandth of its RMS level.
        double err = 0, ref = 0;
        for (int i = 0; i < spf; ++i) {
            const double want = src.pcmFloat[e[k].frame * spf + i] * factor;
            err += std::pow(pcmFloat[k * spf + i] - want, 2);
            ref += want * want;
        }
        // A practically silent source frame would make the ratio below meaningless.
        if (ref < 1e-9)
            continue;
        EXPECT_LT(std::sqrt(err / ref), 1e-3) << "frame " << k << " gain " << e[k].gain;
        ++checkedGain;
    }
    // The scenario must leave something to compare.
    const bool gained = std::any_of(e.begin(), e.end(), [](const Expect& x) { return x.gain != 0; });
    // True for inserted silence as well as for silenced frames.
    const bool silenced = std::any_of(e.begin(), e.end(), [](const Expect& x) { return x.silent; });
    // Applies to every scenario, so a new one must leave some audible frames at gain 0 that
    // continuesSource accepts.
    EXPECT_GT(checkedSame, 0);
    if (gained)
        EXPECT_GT(checkedGain, 0);
    if (silenced)
        EXPECT_GT(checkedSilent, 0);
}

TEST_P(MP3ExportTest, EditedExportsDecodeLikeTheirSources)
{
    const qint64 total = m_files[0]->GetTotalFrames();
    // The silence scenarios cover q frames and silentRun needs three in a row, so a fixture needs
    // at least 24 frames.
    const qint64 q = total / 8;
    for (const Scenario& scenario : scenarios()) {
        if (scenario.needsSecondSource && m_files.size() < 2)
            continue;
        // A fresh model for each scenario keeps the edits of one out of the next.
        EditModel model(m_files);
        scenario.edit(model, total, q);
        Verify(scenario, model);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MP3ExportTest,
    ::testing::Values(std::make_pair("cbr128_joint.mp3", "vbr_joint.mp3"),
                      std::make_pair("reservoir.mp3", "cbr128_joint.mp3"),
                      std::make_pair("crc_joint.mp3", static_cast<const char*>(nullptr)),
                      std::make_pair("mono64.mp3", static_cast<const char*>(nullptr)),
                      std::make_pair("mpeg2_22k.mp3", static_cast<const char*>(nullptr)),
                      std::make_pair("mpeg25_8k.mp3", static_cast<const char*>(nullptr))),
    [](const ::testing::TestParamInfo<std::pair<const char*, const char*>>& info) {
        // Test names may hold only letters, digits and underscores, so cbr128_joint.mp3 becomes
        // cbr128_joint_mp3. Only the first file of a pair is used, so no two pairs may start with
        // the same file.
        std::string name = info.param.first;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
