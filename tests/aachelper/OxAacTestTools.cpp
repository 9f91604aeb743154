/*
 * Runs ffprobe and ffmpeg through the shell and turns what they print or write into values a test
 * can compare, beside an ADTS frame walk done directly on bytes. File paths pass through Quote on
 * their way into a command, and Run collects the standard output that ProbePackets and FrameHashes
 * split into lines. Decode instead lets ffmpeg write samples and messages to two files named by
 * TempPath, reads them back and deletes them.
 */
#include "OxAacTestTools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The shell takes all between single quotes literally except the quote itself, so that one is
// written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
} // namespace

std::string OxAacTestTools::Fixture(const std::string& name)
{
    return std::string(FRAMELACE_FIXTURES) + "/aac/" + name;
}

std::string OxAacTestTools::TempPath(const std::string& name)
{
    // Removed with everything in it when the test program ends.
    struct Folder {
        Folder() : path("/tmp/oxaac_test_" + std::to_string(getpid())) { std::filesystem::create_directories(path); }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static const Folder folder;
    // Two calls with the same name still get different paths, such as 1_a.aac and 2_a.aac.
    static int serial = 0;
    return folder.path + "/" + std::to_string(++serial) + "_" + name;
}

std::string OxAacTestTools::Run(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    // Closed only after the output is drained; closing earlier could end the command with a broken
    // pipe.
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

std::vector<OxAacTestTools::Packet> OxAacTestTools::ProbePackets(const std::string& path)
{
    std::vector<Packet> packets;
    std::istringstream lines(Run("ffprobe -v error -select_streams a:0 -show_entries packet=size,pos,pts -of csv=p=0 " +
                                 Quote(path)));
    std::string line;
    while (std::getline(lines, line)) {
        Packet p{};
        // ffprobe prints the fields in its own order, pts first, whatever order the command asks
        // for. A line with N/A in a field gives fewer than three numbers and is dropped.
        if (std::sscanf(line.c_str(), "%ld,%ld,%ld", &p.pts, &p.size, &p.pos) == 3)
            packets.push_back(p);
    }
    return packets;
}

std::vector<std::string> OxAacTestTools::FrameHashes(const std::string& path)
{
    std::vector<std::string> hashes;
    std::istringstream lines(Run("ffmpeg -nostdin -v error -i " + Quote(path) +
                                 " -map 0:a:0 -c copy -bsf:a aac_adtstoasc -f framemd5 -"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // stream, dts, pts, duration, size, hash[, side data]
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> parts;
        while (std::getline(fields, field, ','))
            parts.push_back(field.substr(field.find_first_not_of(' ')));
        // Timestamps are left out, so the same raw frames compare equal in containers with
        // different time bases.
        if (parts.size() >= 6)
            hashes.push_back(parts[4] + ":" + parts[5]);
    }
    return hashes;
}

std::vector<float> OxAacTestTools::Decode(const std::string& path, int* channels, std::string* errors,
                                          bool ignoreEditList)
{
    const std::string pcm = TempPath("decoded.f32");
    const std::string log = TempPath("decode.log");
    *channels = std::atoi(Run("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 " +
                              Quote(path))
                              .c_str());
    // The option belongs to the MP4 demuxer, hence the suffix test, and has to stand before -i.
    // The size check keeps the subtraction from wrapping on short paths.
    Run(std::string("ffmpeg -nostdin -v error ") + (ignoreEditList && path.size() > 4 && path.compare(path.size() - 4, 4, ".m4a") == 0 ? "-ignore_editlist 1 " : "") + "-i " + Quote(path) +
        " -map 0:a:0 -f f32le -c:a pcm_f32le -y " + Quote(pcm) + " 2> " + Quote(log));
    if (errors) {
        const std::vector<uint8_t> text = ReadFile(log);
        errors->assign(text.begin(), text.end());
    }
    const std::vector<uint8_t> bytes = ReadFile(pcm);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float), reinterpret_cast<uint8_t*>(samples.data()));
    std::remove(pcm.c_str());
    std::remove(log.c_str());
    return samples;
}

std::vector<OxAacTestTools::AdtsFrame> OxAacTestTools::AdtsFrames(const uint8_t* data, size_t size)
{
    std::vector<AdtsFrame> frames;
    for (size_t at = 0; at + 7 <= size;) {
        const uint8_t* h = data + at;
        // The mask leaves the version bit and the CRC bit free: f0, f1, f8 and f9 pass.
        if (h[0] != 0xff || (h[1] & 0xf6) != 0xf0)
            break;
        // Thirteen bits over three bytes: low bits 0 of h[3], h[4] = 0x2e and h[5] = 0x60 give 368
        // + 3 = 371.
        const size_t length = size_t(h[3] & 3) << 11 | size_t(h[4]) << 3 | h[5] >> 5;
        const size_t header = (h[1] & 1) ? 7 : 9;
        // Also guarantees progress, since a length of 0 would never move on.
        if (length <= header || at + length > size)
            break;
        frames.push_back({at, length, header});
        at += length;
    }
    return frames;
}

std::vector<uint8_t> OxAacTestTools::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void OxAacTestTools::WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
