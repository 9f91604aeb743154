// OxMP3RepackInfoPtrList: the MP3 edit list.
//
// Adds to the edit list the MP3 answers to source lookup and compatibility,
// the output frame sizing and the state of the Xing or Info frame that the
// file writer puts in front of a written file. Sizing gives every output
// frame a bitrate_index and a main_data_begin such that all main data fits
// the output stream's bit reservoir: where a frame does not fit its bit rate
// is raised, and where it does not fit even at the highest rate its data is
// dropped and the frame becomes silent.
#pragma once

#include "OxRepackInfoPtrList.h"
#include "pvmp3_header.h"

class OxMP3FrameSizeInfo;
class OxMP3FramesItem;

// The Xing or Info frame of a written file.
struct OxCalcFrameSize
{
    bool m_bVariableBitrate = false;
    unsigned char m_toc[100] = {};
    mp3Header m_xingHeader = {};
    mp3SideInfo m_xingSideInfo = {};
    qint64 m_frameCount = 0; // Xing or Info frame included
    qint64 m_byteCount = 0;  // Xing or Info frame included
    int m_xingFrameSize = 0;
    bool m_bJointStereo = false;
};

class OxMP3RepackInfoPtrList : public OxRepackInfoPtrList
{
public:
    OxRepackInfoPtr FindAudioFileFragment(const QString& path, qint64 start, qint64 count) override;
    void CompressGainChangeInfo() override;
    // Same channels, samples per frame, sample rate and format string as the
    // first fragment; stereo and joint stereo mix.
    bool IsCompatibleFragment(OxFrameSizeInfoPtr format) override;
    OxRepackInfoPtrListPtr NewList() override;
    OxAudioListFileIO* NewStreamDevice() override;
    int SizeOutputFrames(bool trial) override;

    // Sizes every output frame (trial false, returns 0). With trial, sizes
    // as if every frame were coded at index 14 and returns the list index at
    // which a chunk can start without reservoir (firstCut or more), or 0.
    static int CalcNewFrameSizes(OxRepackInfoPtrListPtr list, bool trial, int firstCut = 100);
    // Fills the Xing state from the sized records.
    static void CalcXingToc(OxRepackInfoPtrListPtr list);
    static void AddXingTocEntry(OxRepackInfoPtrListPtr list, qint64 frameIndex, qint64 byteOffset, int& tocIndex);

    OxCalcFrameSize m_xing;
};

int side_info_bytes(OxMP3FramesItem& item);
int side_info_bytes(const OxMP3FrameSizeInfo& format);
int xing_bitrate_index(OxMP3FramesItem& item);
// Output length of the current frame: header, CRC, side information, main data.
int output_frame_bytes(OxMP3FramesItem& item);
