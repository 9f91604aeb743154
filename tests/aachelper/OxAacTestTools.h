// Helpers of the AAC helper library's tests: fixture paths, temporary files,
// and what ffprobe and ffmpeg report about a file (audio packets, the MD5 of
// each raw AAC frame, decoded PCM), used as the reference the library is
// checked against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OxAacTestTools {
public:
    struct Packet {
        int64_t size;
        int64_t pos;
        int64_t pts;
    };
    struct AdtsFrame {
        size_t offset;
        size_t length; // the header included
        size_t header; // 7, or 9 with a CRC
    };

    static std::string Fixture(const std::string& name);
    // A fresh file name in a per-process temporary folder.
    static std::string TempPath(const std::string& name);

    // Runs a shell command; its standard output, and its exit status in status.
    static std::string Run(const std::string& command, int* status = nullptr);

    // The audio stream's packets as ffprobe lists them.
    static std::vector<Packet> ProbePackets(const std::string& path);
    // Size and MD5 of every raw AAC frame (ADTS headers stripped).
    static std::vector<std::string> FrameHashes(const std::string& path);
    // Interleaved float samples as ffmpeg decodes them; errors receives
    // ffmpeg's error output.
    static std::vector<float> Decode(const std::string& path, int* channels, std::string* errors = nullptr,
                                     bool ignoreEditList = false);

    // The ADTS frames from the start of the bytes, one behind the other,
    // up to the first place that holds no header or a frame cut short.
    static std::vector<AdtsFrame> AdtsFrames(const uint8_t* data, size_t size);

    static std::vector<uint8_t> ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const uint8_t* data, size_t size);
};
