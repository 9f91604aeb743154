// OxSaveFile: writes a new file without risking the one already at its
// path.
//
// The target is opened (and locked) through OxFile first, so a path that
// this process still reads, or that another process holds locked, is
// refused before anything is written. The bytes go to a temporary file
// beside the target, which replaces the target only on commit; a save that
// fails or is abandoned leaves an existing target untouched and removes
// what it created.
#pragma once

#include "OxFile.h"

#include <QString>

class OxSaveFile
{
public:
    OxSaveFile() = default;
    ~OxSaveFile();
    OxSaveFile(const OxSaveFile&) = delete;
    OxSaveFile& operator=(const OxSaveFile&) = delete;

    // Locks the target and creates the temporary file; false with
    // errorString set when either fails.
    bool open(const QString& target);
    // The temporary file the content goes to, named after the target with
    // the same extension; a writer may also write it by its name.
    OxFile& file() { return m_temp; }
    // Writes all bytes; false (with errorString set) on a short write.
    bool write(const char* data, qint64 size);
    // Moves the temporary file over the target; false when that fails.
    bool commit();
    // Removes the temporary file and a target this save created.
    void discard();
    QString errorString() const { return m_error; }
    // The target's absolute path.
    QString targetPath() const { return m_target.fileName(); }

private:
    OxFile m_target;
    OxFile m_temp;
    bool m_bCreatedTarget = false;
    bool m_bOpen = false;
    QString m_error;
};
