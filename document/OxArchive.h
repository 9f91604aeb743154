// The edit-list archive and the path helpers that the engine and the
// document flows share.
#pragma once

#include <QString>

class OxArchive
{
public:
    // Canonical path (links, "." and ".." resolved) when the file exists,
    // else the absolute path; native separators either way.
    static QString absoluteFilenamePath(const QString& path);
    // The file-name part of a path, without its folder.
    static QString strippedName(const QString& path);
};
