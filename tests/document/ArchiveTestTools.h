// Shared helpers of the document tests: fixtures, edit lists, archive texts
// written and read the program's way, and a scoped archive host.
#pragma once

#include "OxArchive.h"
#include "OxArchiveHost.h"
#include "OxAudioFile.h"
#include "OxRepackInfoPtrList.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

QString fixturePath(const char* family, const char* name);
// The path of a generated fixture; fails the test when there is no such
// file, so that a test cannot pass on what a missing file gives.
QString fixtureFile(const char* family, const char* name);
// The bytes of a generated fixture; fails the test when it is missing or
// empty.
QByteArray fixtureBytes(const char* family, const char* name);
// Opens a source; fails the test when it does not open or holds no frames.
OxAudioFilePtr openSource(const QString& path);
// The two families' sources the archive tests use, with a file suffix for
// their exports.
struct Family
{
    const char* name;
    QString path;
    const char* suffix;
};
std::vector<Family> families();

// A new list of the file's family holding these fragments of it, each
// given as (start, count).
OxRepackInfoPtrListPtr listOf(OxAudioFilePtr file, const std::vector<std::pair<qint64, qint64>>& ranges);
// Fragments of a source of at least 200 frames (with pre-frames for MP3),
// with gains, silenced frames and inserted silence in the source's format.
OxRepackInfoPtrListPtr editedListOf(OxAudioFilePtr file);
// A list of count silent frames in the file's format.
OxRepackInfoPtrListPtr silenceOf(OxAudioFilePtr file, qint64 count);

// Header and body of the whole list, as the program writes them (no
// trailing newline).
std::string bodyText(OxRepackInfoPtrListPtr list);
// (gain change, make-silent) of every frame of the list.
std::vector<std::pair<int, bool>> frameChanges(OxRepackInfoPtrListPtr list);

struct PasteResult
{
    QString errors;
    OxRepackInfoPtrListPtr output;
    OxRepackInfoPtrListPtr building;
    bool pathsChanged = false;
};

struct PasteArgs
{
    int pass = OxArchive::OxPasteCheckApply;
    OxRepackInfoPtrListPtr output;
    QString storedProjectPath;
    QString currentProjectPath;
    OxRepackInfoPtrListPtr building;
    OxRepackInfoPtrListPtr comparison;
    OxRepackInfoPtrListPtr further;
};

// Reads a text of header and body through PasteFragments.
PasteResult pasteBody(const std::string& text, PasteArgs args = PasteArgs());

// Installs a host for the lifetime of the object.
class ScopedHost
{
public:
    explicit ScopedHost(OxArchiveHost* host);
    ~ScopedHost();

private:
    OxArchiveHost* m_previous;
};
