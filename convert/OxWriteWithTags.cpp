/*
 * Runs the writer with a tagging step before the commit, and a second time without that step when
 * tagging fails.
 */
#include "OxWriteWithTags.h"

#include "OxTagLibGlue.h"

QString OxWriteWithTags(const OxFileWriter& write, const OxTagInfo* tags, bool& tagsWritten, QString& tagsError)
{
    tagsWritten = true;
    tagsError.clear();
    if (!tags)
        return write(OxSaveFile::BeforeCommit());
    const QString error = write([&](const QString& tempPath) {
        tagsWritten = SaveFileTagInfo(tags, tempPath, &tagsError);
        return tagsWritten;
    });
    // A writer that fails before the tagging step leaves tagsWritten true, so its error is
    // returned without a second try.
    return tagsWritten ? error : write(OxSaveFile::BeforeCommit());
}
