// OxMacSandboxFile: whether a path lies outside the places a sandboxed
// program may read without the user picking the file (the Music folder, the
// temporary folder and a few system folders).
//
// A pure path test: it calls no sandbox or bookmark function. The Music-
// folder notice uses it.
#pragma once

#include <QString>

class OxMacSandboxFile
{
public:
    OxMacSandboxFile() = delete;

    // True when the path needs the user's explicit permission. audioFile is
    // true when the caller knows the path names an audio file; otherwise a
    // project name always needs it. The path is not changed.
    static bool NeedsSandboxing(QString& path, bool audioFile);
};
