// Writing a new file with tags inside it.
//
// The tags go into the finished temporary file of the save, before it
// replaces the target (see OxSaveFile), so that a tag write that fails
// part-way never leaves a damaged file at the target. When the tags fail,
// the file is written once more without them: whole, and untagged.
#pragma once

#include "OxSaveFile.h"

#include <QString>

#include <functional>

class OxTagInfo;

// Writes a file, running beforeCommit on its finished temporary file; the
// error text, empty on success.
using OxFileWriter = std::function<QString(const OxSaveFile::BeforeCommit& beforeCommit)>;

// Writes the file with tags (none when null). tagsWritten tells whether the
// tags are in the file, and tagsError why not; the writer's error text,
// empty when the file was written.
QString OxWriteWithTags(const OxFileWriter& write, const OxTagInfo* tags, bool& tagsWritten, QString& tagsError);
