// The selection's state and the navigation points the views show.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"

#include <cmath>

bool OxQmlController::StoreSelectionFrame(qint64& end, double frame)
{
    // Ends come from outside too (project files), and an edit of a range
    // outside the document would end the program: -1 below 0, the total
    // past it.
    qint64 f = qint64(std::trunc(frame));
    f = f < 0 ? -1 : std::min(f, TotalFrames());
    if (f == end)
        return false;
    end = f;
    return true;
}

void OxQmlController::setSelectionStart(double frame)
{
    if (!StoreSelectionFrame(m_nSelectionStart, frame))
        return;
    emit selectionStartChanged(double(m_nSelectionStart));
    CheckSelectionChanged();
}

void OxQmlController::setSelectionEnd(double frame)
{
    if (!StoreSelectionFrame(m_nSelectionEnd, frame))
        return;
    emit selectionEndChanged(int(m_nSelectionEnd));
    CheckSelectionChanged();
}

bool OxQmlController::hasSelection() const
{
    return m_nSelectionStart != -1 && m_nSelectionEnd != -1 && m_nSelectionStart != m_nSelectionEnd;
}

void OxQmlController::setMouseDragSelecting(MouseDragSelType mode)
{
    Store(m_mouseDragSelecting, mode, &OxQmlController::mouseDragSelectingChanged);
}

void OxQmlController::resetSelection()
{
    setSelectionStart(-1);
    setSelectionEnd(-1);
    m_mouseDragSelecting = selectionNone;
}

void OxQmlController::CheckSelectionChanged()
{
    const bool had = m_nLastSelectionStart != -1 && m_nLastSelectionEnd != -1
        && m_nLastSelectionStart != m_nLastSelectionEnd;
    if (m_nSelectionStart != m_nLastSelectionStart || m_nSelectionEnd != m_nLastSelectionEnd) {
        CheckTimerDisplaysChanged();
        emit selectionChanged();
    }
    if (hasSelection() != had)
        emit hasSelectionChanged(hasSelection());
    Store(m_totalFramesSeen, totalFrames(), &OxQmlController::totalFramesChanged);
    const bool frames = TotalFrames() > 0;
    if (frames != m_bHasFragmentsSeen) {
        m_bHasFragmentsSeen = frames;
        CheckTrackCommandsEnabled();
        CheckTimerDisplaysChanged();
        CheckTrackNavigatePointsChanged();
        CheckEditPointsChanged();
        CheckCanSaveDirtyProject();
        emit hasFragmentsChanged(frames);
    }
    if (OxRepackInfoPtrListPtr edits = EditList())
        setAudioType(OxAudioType_Factory(edits));
    m_nLastSelectionStart = m_nSelectionStart;
    m_nLastSelectionEnd = m_nSelectionEnd;
}

void OxQmlController::CheckTrackNavigatePointsChanged()
{
    double next = -1;
    double previous = -1;
    if (OxFileProperties* tracks = Tracks()) {
        const qint64 p = qint64(scrollFrame());
        const qint64 total = TotalFrames();
        const qint64 section = tracks->GetNextSection(p);
        if (section == OxTrackEndOfAudio)
            next = total > p ? double(total) : -1;
        else
            next = double(section);
        previous = double(tracks->GetPrevSection(p));
    }
    Store(m_nextTrackPoint, next, &OxQmlController::nextTrackPointChanged);
    Store(m_previousTrackPoint, previous, &OxQmlController::previousTrackPointChanged);
}

void OxQmlController::CheckEditPointsChanged()
{
    double previous = -1;
    double next = -1;
    if (TotalFrames() >= 1) {
        OxAudioFragmentListPtr list = FragmentList();
        const qint64 p = qint64(scrollFrame());
        previous = double(list->GetPrevEditPoint(p));
        next = double(list->GetNextEditPoint(p));
    }
    Store(m_previousEditPoint, previous, &OxQmlController::previousEditPointChanged);
    Store(m_nextEditPoint, next, &OxQmlController::nextEditPointChanged);
}

void OxQmlController::setNavigateBlockSecs(double secs)
{
    Store(m_navigateBlockSecs, secs, &OxQmlController::navigateBlockSecsChanged);
}

void OxQmlController::setNavigatePageSecs(double secs)
{
    Store(m_navigatePageSecs, secs, &OxQmlController::navigatePageSecsChanged);
}
