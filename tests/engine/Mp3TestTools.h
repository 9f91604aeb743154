// Independent readings of MP3 files for the export tests: a frame walker
// written from the format's definition (not the engine's parser), and the
// outside decoders mpg123 and ffmpeg.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct ParsedMp3Frame
{
    qint64 offset = 0;
    int length = 0;
    int version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int bitrateIndex = 0;
    int mode = 0;
    bool crc = false;
    int mainDataBegin = 0;
    int dataBits = 0; // sum of part2_3_length
    std::vector<int> globalGains;
    QByteArray slot;  // main-data slot: the bytes behind the side information
    QByteArray side;  // side information
    QByteArray sideMasked; // the same with main_data_begin and the global gains zeroed
    QByteArray tagArea; // where a Xing or Info tag stands: 4 + side-information bytes into the frame
};

struct XingTag
{
    QByteArray tag; // "Xing", "Info" or empty
    quint32 flags = 0;
    quint32 frames = 0;
    quint32 bytes = 0;
    QByteArray toc;
};

// Walks the frames of a clean stream (a leading ID3v2 tag is skipped).
std::vector<ParsedMp3Frame> parseMp3Frames(const QByteArray& file);
// The Xing or Info tag of a frame, when it carries one.
XingTag readXingTag(const ParsedMp3Frame& frame);
// Each frame's main data as the bit reservoir places it; empty when it
// would begin before the stream.
std::vector<QByteArray> mp3MainData(const std::vector<ParsedMp3Frame>& frames);
// The audio frames of a file, without a leading Xing or Info frame.
std::vector<ParsedMp3Frame> mp3AudioFrames(const QString& path, XingTag* tag = nullptr);

// mpg123's 16-bit output without gapless trimming, interleaved.
std::vector<qint16> decodeMpg123(const QString& path);
// ffmpeg's float output without encoder-delay trimming, interleaved.
std::vector<float> decodeFfmpeg(const QString& path);
// Every complaint of mpg123's test mode and of ffmpeg (with CRC checks).
QStringList decoderComplaints(const QString& path);
QByteArray readFile(const QString& path);
