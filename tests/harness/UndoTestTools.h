// Shared helpers of the undo command tests: the document read back frame by
// frame and fragment by fragment, whether a fragment keeps its records
// packed, and a fixture that installs documents and tracks in the harness.
#pragma once

#include "ControllerHarness.h"
#include "OxEngineTypes.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

class OxFileProperties;
class QUndoCommand;
class QUndoStack;

// One frame of a list: its source and source frame (generated silence has
// an empty path), its gain change and its make-silent flag.
struct FrameRef
{
    QString path;
    qint64 frame = 0;
    int gain = 0;
    bool silent = false;
    bool operator==(const FrameRef& o) const;
};
void PrintTo(const FrameRef& frame, std::ostream* out);
std::vector<FrameRef> framesOf(OxRepackInfoPtrListPtr list);

// One fragment of a list: source path, first source frame, frame count.
struct FragmentRef
{
    QString path;
    qint64 start = 0;
    qint64 count = 0;
    bool operator==(const FragmentRef& o) const;
};
void PrintTo(const FragmentRef& fragment, std::ostream* out);
std::vector<FragmentRef> fragmentsOf(OxRepackInfoPtrListPtr list);

// Whether the fragment keeps its change records packed. Looking unpacks
// them, so ask once, at the end of what is being checked.
bool isPacked(OxRepackInfoPtr fragment);
// The number of packed fragments of the list.
int packedFragments(OxRepackInfoPtrListPtr list);

// What one frame of a document must be: a source frame (-1: generated
// silence) with a gain change and a make-silent flag (never set for
// generated silence, which is silent anyway).
struct ExpectedFrame
{
    qint64 frame = -1;
    int gain = 0;
    bool silent = false;
    bool operator==(const ExpectedFrame& o) const;
};
void PrintTo(const ExpectedFrame& frame, std::ostream* out);
// The list in that form, read through the family's frame iterator.
std::vector<ExpectedFrame> frameMap(OxRepackInfoPtrListPtr list);
// Frame k decodes like its source frame (scaled by its gain) when it and the
// two before it continue the source with the same gain and no silence: the
// decoder's overlap reaches that far.
bool continuesSource(const std::vector<ExpectedFrame>& frames, size_t k);

using Bounds = std::vector<std::pair<qint64, qint64>>;

class UndoTest : public ControllerTest
{
protected:
    // Installs the list as the document and returns the document's list.
    OxRepackInfoPtrListPtr Install(OxRepackInfoPtrListPtr list);
    OxRepackInfoPtrListPtr Document() const;
    OxFileProperties* Tracks() const;
    QUndoStack* Stack() const;
    void Push(QUndoCommand* command);
    // Appends a track with a title.
    void AddTrack(qint64 start, qint64 end, const QString& title = QString());
    void SetTracks(const Bounds& bounds);
    Bounds TrackBounds() const;
    QStringList TrackTitles() const;
    // The selection and the position as whole frames.
    std::vector<qint64> View() const;
};
