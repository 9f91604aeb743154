// OxMP3FrameRepacker: the frame table of one MP3 source.
//
// mpg123 supplies the list of frame offsets; every frame is then read again
// and its header, CRC and side information parsed into one 18-byte record
// (OxMP3GainFrameInfo). Junk in the stream (a bad sector, a broken
// download) is skipped with the false frames mpg123 finds in it, and the
// stream goes on behind it; a frame of another format ends the table only
// when that format holds for several frames in a row. The scan's notice
// names each damaged place, the end of a table cut short and the frames
// whose CRC fails. A frame whose CRC fails or whose main data lies in bytes
// the stream lost is kept as unusable (it goes out silent); the frames
// after it keep theirs. The table is built once and then only read; the
// source stays open with a shared lock while any fragment holds the table.
#pragma once

#include "OxFrameRepacker.h"
#include "OxMP3GainFrameInfo.h"

#include <QString>
#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <vector>

class OxMP3FrameSizeInfo;

class OxMP3FrameRepacker : public OxFrameRepacker
{
public:
    // Scan codes of FindGainsOffsets.
    enum ScanResult {
        ScanOpenFailed = -1,
        ScanTooLarge = -2,      // 2 GiB or more: offsets are 32-bit
        ScanNoIndex = -3,
        ScanSeekFailed = -4,
        ScanReadFailed = -5,
        ScanFirstFrameBad = -6,
        ScanInterrupted = -12
    };

    OxMP3FrameRepacker();
    // A silent source: no file, no records, the largest frame count.
    OxMP3FrameRepacker(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count);

    qint64 GetTotalFileFrames() override;
    qint64 FindGainsOffsets(const QString& path, QString& error) override;
    OxFrameSizeInfoPtr GetFramesSizeInfo() override;
    // The stream format as an MP3 format; NULL when absent.
    OxMP3FrameSizeInfo* GetMP3FramesSizeInfo();
    // Whether a source of that many bytes fits the 32-bit frame offsets.
    static bool SourceSizeSupported(qint64 bytes);

    // The frame records, the end record included; empty for a silent source.
    boost::shared_array<OxMP3GainFrameInfo> m_pGainFrameInfo;

private:
    boost::shared_ptr<OxFrameSizeInfo> m_pFramesSizeInfo;
};

// The offsets of total frames from an index that holds every step-th one,
// each gap filled by walking Layer III frame lengths.
std::vector<qint64> expand_thinned_index(FILE* file, const std::vector<qint64>& indexed, qint64 step,
                                         qint64 total);
// The frame offsets mpg123 finds: {count, offset 0, ..., offset count-1},
// or NULL. The caller frees the array with delete[].
int32_t* find_all_offsets(const QString& path);
