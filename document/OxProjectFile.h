// OxProjectFile: the text of a project file, written and read without any
// user interface; the controller's project members run it, show its texts
// and install what it read.
//
// A project is one text archive holding references and edits, never audio:
// the format marker "Framelace.ver.flxproj", the version (2), the audio
// type, the scroll frame, the selection, the project's own path when it was
// written (by which sources that moved with their project are found again),
// the edit-list body (OxArchive), the tracks and the file-level tags
// (OxTagRecordArchive). The earlier markers "Framelace.flxproj" (MP3) and
// "Cutlace.flxproj" (AAC) begin version 1 files, which hold only the path,
// the body, the tracks and the file-level tags.
//
// Reading takes the file's bytes and runs one pass of the edit-list reader
// (OxArchive::OxPastePass) over them. Texts inside a project (a comment, a
// path) may hold carriage returns, so the bytes are parsed as written; only
// when that fails are they parsed again with CR and CR LF line breaks
// turned into LF, for files another program converted. The result tells
// which way worked, so that a later pass parses the same way.
#pragma once

#include "OxArchive.h"
#include "OxEngineTypes.h"
#include "OxTagProperty.h"

#include <QString>

#include <ostream>
#include <string>
#include <vector>

class QUndoStack;
class QWidget;

class OxProjectFile
{
public:
    OxProjectFile() = delete;

    // What a project holds.
    struct Contents
    {
        // "mp3", "aac" or "m4a".
        QString audioType;
        qint64 scrollFrame = 0;
        qint64 selectionStart = -1;
        qint64 selectionEnd = -1;
        // The path the project was written to.
        QString projectPath;
        // Read: what the edit-list reader built (nothing in a check pass);
        // an empty list of the audio type for a body without fragments.
        OxRepackInfoPtrListPtr editList;
        // In list order; entries may be null.
        std::vector<OxTagPropertyPtr> tracks;
        // Null for no record.
        OxTagPropertyPtr fileTags;
    };

    // Writes the project text (ending with a line break). The edit list
    // must exist (asserted; in release builds std::invalid_argument is
    // thrown without one). Throws the archive's or the stream's exception
    // when the stream fails.
    static void Write(std::ostream& os, const Contents& contents);

    enum LineBreaks { LineBreaksUnknown, LineBreaksAsWritten, LineBreaksConverted };

    enum Outcome {
        Loaded,
        // A marker other than the three, a current-form file below version
        // 2, or an audio type other than the three.
        NotRecognized,
        // The edit-list reader refused a fragment (missing or changed
        // source, an incompatible fragment).
        FragmentsRefused,
        // The archive failed: damaged or cut short, a newer archive library
        // or class version.
        Damaged
    };

    // One pass over a project.
    struct Pass
    {
        OxArchive::OxPastePass pass = OxArchive::OxPasteCheck;
        // Searched for open sources; null for none.
        QUndoStack* stack = nullptr;
        // Where the project is now, compared with its stored path to find
        // moved sources.
        QString path;
        // The document's edit list, whose open sources are re-used; may be
        // null.
        OxRepackInfoPtrListPtr previous;
        // The parent of the relative-path question.
        QWidget* parent = nullptr;
        // LineBreaksUnknown: as written, and converted when that fails.
        LineBreaks lineBreaks = LineBreaksUnknown;
    };

    struct Result
    {
        Outcome outcome = Loaded;
        // Empty when loaded; else the text for the user (for Damaged the
        // whole load failure text).
        QString error;
        // As far as it was read.
        Contents contents;
        // A source path was replaced through the relative search.
        bool pathsChanged = false;
        // How the bytes were parsed.
        LineBreaks lineBreaks = LineBreaksAsWritten;
    };

    // One pass over the bytes of a project file; output is handed to the
    // edit-list reader (OxArchive::PasteFragments).
    static Result Read(const std::string& bytes, const Pass& pass, OxRepackInfoPtrListPtr& output);

    // "Unable to load project: %1 - please check for an updated version of
    // this application." with the reason.
    static QString LoadFailureText(const QString& reason);
    // The text refusing an unknown format.
    static QString NotRecognizedText();
};
