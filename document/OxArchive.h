// OxArchive: the edit-list archive and the path helpers of the file flows.
//
// An edit list is stored as text: the fragment count, then per fragment its
// source path, start frame and frame count (for generated silence its
// stream-format codes instead of a source) and its frames as runs of equal
// (make-silent, gain, gain) triples. Projects and the frames clipboard use
// this one body. The reader
// rebuilds fragments over sources that are already open wherever it can,
// opens the rest, and finds files that moved together with their project by
// the project's relative path. Only references and per-frame changes are
// stored, never audio.
//
// Archive text may come from outside, so the reader opens regular files
// only, takes no count from the text as a reason to allocate more than the
// referenced source holds, and reports a damaged body through the archive's
// own exception (boost::archive::archive_exception), which it leaves to the
// caller. All members are static.
#pragma once

#include "OxEngineTypes.h"

#include <QString>
#include <QtGlobal>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

#include <string>

class OxArchiveHost;
class QUndoStack;
class QWidget;

// The first item of a frames clipboard text.
extern const QString g_clipboardFormatName;

class OxArchive
{
public:
    // Bit 0 (1): interactive, wait cursor and the relative-path question.
    // Bits 1 and 2 (mask 6): file fragments are opened, tested and given
    // their stored changes. Bit 2 (4): every rebuilt fragment is appended.
    enum OxPastePass { OxPasteCheck = 1, OxPastePrepare = 2, OxPasteApply = 4, OxPasteCheckApply = 5 };

    OxArchive() = delete;

    // Appends the body of the whole list.
    static void CopyFragments(OxRepackInfoPtrListPtr list, boost::archive::text_oarchive& ar);
    // The frames clipboard text of [start, start + count), count -1 to the
    // end: header, the format name, the body; no trailing newline.
    static QString CopyFragments(OxRepackInfoPtrList* list, qint64 start, qint64 count);
    // Reads one body. Open sources are looked for in output, further,
    // comparison and building (each when not empty), then in the undo
    // history. Returns the error lines, empty on success; pathsChanged is
    // set when a path was replaced through the relative search.
    static QString PasteFragments(OxPastePass pass, QUndoStack* stack, OxRepackInfoPtrListPtr& output,
                                  QString storedProjectPath, QString currentProjectPath,
                                  OxRepackInfoPtrListPtr& building, OxRepackInfoPtrListPtr& comparison,
                                  OxRepackInfoPtrListPtr further, boost::archive::text_iarchive& ar,
                                  bool& pathsChanged, QWidget* parent);
    // A new fragment over a source that an undo command still holds open.
    static OxRepackInfoPtr FindAudioFileFragment(QUndoStack* stack, QString path, qint64 start, qint64 count);
    // Opens the referenced file and cuts [start, start + count) from it.
    // Nothing when no regular file is there; otherwise a failure appends one
    // "message: path" line to errors. heAac reports an HE-AAC source.
    static OxRepackInfoPtr OpenAudioFragmentWithSandboxing(QWidget* parent, QString path, qint64 start,
                                                           qint64 count, QString& errors, bool& heAac);

    // One line of a batch's error report: "message: path" and a line break,
    // the message without its closing full stop.
    static QString ErrorLine(const QString& message, const QString& path);

    // The engine's path helpers (OxFilePath), for the file flows.
    static QString absoluteFilenamePath(const QString& path);
    static QString fullSystemName(const QString& path);
    // The file-name part of a path, without its folder.
    static QString strippedName(const QString& path);
    // No file counts as temporary.
    static bool isTempFileOrFolder(QString path);
    static boost::filesystem::path toBoostPath(QString path);

    // The program's user interface around a reading; NULL for none.
    static void SetHost(OxArchiveHost* host);
    static OxArchiveHost* Host();
};

// A QString is archived as a class (version 1, never tracked) whose body is
// one counted string of its UTF-8 bytes. Version 0 archives put a newline in
// front of the bytes, which the reader drops.
BOOST_SERIALIZATION_SPLIT_FREE(QString)
BOOST_CLASS_VERSION(QString, 1)
BOOST_CLASS_TRACKING(QString, boost::serialization::track_never)

namespace boost {
namespace serialization {
void save(boost::archive::text_oarchive& ar, const QString& text, unsigned int version);
void load(boost::archive::text_iarchive& ar, QString& text, unsigned int version);
} // namespace serialization
} // namespace boost
