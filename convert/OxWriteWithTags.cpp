#include "OxWriteWithTags.h"

#include "OxTagLibGlue.h"

QString OxWriteWithTags(const OxFileWriter& write, const OxTagInfo* tags, bool& tagsWritten)
{
    tagsWritten = true;
    if (!tags)
        return write(OxSaveFile::BeforeCommit());
    const QString error = write([&](const QString& tempPath) {
        tagsWritten = SaveFileTagInfo(tags, tempPath);
        return tagsWritten;
    });
    return tagsWritten ? error : write(OxSaveFile::BeforeCommit());
}
