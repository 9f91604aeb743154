// File names made from track titles, for the files a track export or a
// track conversion writes into a folder.
#pragma once

#include <QString>

// A name safe as a file name, without suffix, from a title: ':' becomes a
// space; '/', '\', '*', '?', '"', '<', '>', '|', '^' and control characters
// other than white space (tabs, line breaks) become '_'; white space is
// collapsed to single spaces; dots at the start (a hidden file) and at the
// end go; the name is cut between characters so that its UTF-8 form takes
// at most SafeFileNameBytes bytes. Empty for an empty or all-dots title:
// callers supply their own name then.
QString GetSafeFileName(QString name);

// The same name with " (number)" behind it, for a second file of one name,
// cut so that the whole still fits.
QString GetNumberedFileName(const QString& safeName, int number);

// 255 bytes less a suffix of four (".mp3", ".m4a", ".wav") and the eight
// more that the temporary name of a save may take.
constexpr int SafeFileNameBytes = 243;
