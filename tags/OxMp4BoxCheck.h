// OxMp4BoxCheck: whether the boxes of an MPEG-4 file fit the file, before
// TagLib saves tags into it.
//
// TagLib takes the box sizes in the file as they are and computes with them
// when it saves: a box that claims more than there is (up to 2^63 bytes)
// makes it grow the file by gigabytes or write parents' sizes that wrap
// around, after which no player finds the audio. So every box TagLib reads
// as a container (moov down to ilst and the sample tables) must lie inside
// its parent and the file, and every chunk-offset table, which a save
// rewrites, inside its box.
#pragma once

namespace TagLib {
class IOStream;
}

class OxMp4BoxCheck
{
public:
    OxMp4BoxCheck() = delete;

    // Reads the box tree through the stream, whose position it moves.
    static bool Fits(TagLib::IOStream& stream);
};
