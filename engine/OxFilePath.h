// OxFilePath: how the engine names files.
//
// Every source and output path is resolved here before a file is opened, so
// that the same file always has the same name (the key by which scanned
// sources are found again and by which OxFile's registry refuses to
// overwrite a file still being read).
#pragma once

#include <QString>

class OxFilePath
{
public:
    OxFilePath() = delete;

    // Canonical path (links, "." and ".." resolved) when the file exists,
    // else the absolute path; native separators either way. Never fails.
    static QString absoluteFilenamePath(const QString& path);
    // The file-name part of a path, without its folder.
    static QString strippedName(const QString& path);
};
