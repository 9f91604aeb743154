// Tags inside audio files: an OxTagInfo record read from and written into
// MP3 files (ID3v2) and MPEG-4 files (MP4 items) through TagLib.
//
// Texts cross between Qt and TagLib as UTF-8 in both directions, so that
// characters outside the basic multilingual plane survive; paths are handed
// to TagLib in the local 8-bit encoding, with native separators. UI thread
// only: covers pass through the cover registry of OxTagInfo. No exception leaves these
// functions.
#pragma once

#include <QString>

class OxTagInfo;

namespace TagLib {
namespace ID3v2 {
class Tag;
}
} // namespace TagLib

// Writes tags into the existing file at path and saves it. MP3 files get
// every field (album artist, composer, disc and copyright as the ID3v2 text
// frames "TPE2", "TCOM", "TPOS" and "TCOP"); MPEG-4 files get the generic
// fields and the cover. A cover replaces every picture in the file; without
// one the file's pictures stay. True when saved, and also when TagLib
// offers no tag for the file's type (an ADTS stream), which is then left as
// it was; false, with the reason in reason when given, when the save fails,
// path names no regular file, or TagLib cannot read a file of a type it
// tags (a damaged MPEG-4 file, an MP3-named file without MPEG audio), which
// is left as it was. A save that failed part-way (a full disk)
// may leave the file damaged; a file whose sizes do not fit it is refused
// and left as it was.
bool SaveFileTagInfo(const OxTagInfo* tags, QString path, QString* reason = nullptr);

// Empties tags, then fills it from the file at path. A cover larger than
// 600 pixels on either side comes back as a 600 by 600 JPEG; a cover Qt
// cannot decode is dropped. True when the file had tags TagLib could read;
// false for files TagLib does not open and for MP3-named files that hold
// no MPEG audio, whose record stays empty.
bool LoadFileTagInfo(OxTagInfo* tags, QString path);

// The text of the first frameId frame of tag, cut at its first NUL; empty
// when there is none.
QString ID3v2TagString(TagLib::ID3v2::Tag* tag, const char* frameId);

// A non-empty text replaces the text of the first frameId frame (other
// frames with that identifier stay), or goes into a new text frame when
// there is none; an empty text removes every frameId frame.
void SetID3v2TagString(TagLib::ID3v2::Tag* tag, const char* frameId, QString text);

// Cuts text at its first NUL character; a text without one stays whole.
void purifyString(QString& text);
