/*
 * Changes the gain of frames in place by walking the document with an iterator and adding a ramp
 * of whole numbers. Redo and undo both go through Fade, which combines calls of RepeatFade with
 * opposite signs, so the ramp is computed again each time and not stored. View, selection and
 * recalculation follow the gain changes.
 */
#include "OxVolumeFade.h"

#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxQmlController.h"

#include <cmath>
#include <cstdlib>

OxVolumeFade::OxVolumeFade(OxRepackInfoPtrListPtr document, qint64 scrollFrame, qint64 start, int startGain,
                           qint64 end, int endGain, OxQmlController* controller, int repeat, QUndoCommand* parent)
    : OxUndo(nullptr, document, 0, controller, parent)
    , m_repeat(repeat)
    , m_startFrame(start)
    , m_endFrame(end)
    , m_startGain(startGain)
    , m_endGain(endGain)
{
    m_redoScrollFrame = scrollFrame;
}

OxVolumeFade::OxVolumeFade(const OxVolumeFade& other, int repeat, QUndoCommand* parent)
    : OxVolumeFade(other.m_pDocument, other.m_redoScrollFrame, other.m_startFrame, other.m_startGain,
                   other.m_endFrame, other.m_endGain, other.m_pController, repeat, parent)
{
    // The gains are passed on for a single repeat; the count multiplies them later, in RepeatFade.
    setText(other.text());
}

bool OxVolumeFade::Equals(const OxVolumeFade& other) const
{
    return m_pDocument == other.m_pDocument && m_startFrame == other.m_startFrame && m_endFrame == other.m_endFrame
        && m_startGain == other.m_startGain && m_endGain == other.m_endGain;
}

void OxVolumeFade::RepeatFade(int times, bool negate)
{
    const qint64 length = m_endFrame - m_startFrame;
    if (length > 0) {
        // One extra step at the far end, so that it is reached whenever the
        // range has room for every step.
        const qint32 d = (m_endGain - m_startGain) * times;
        // For gains 0 to 10 over 20 frames the step is 11/20, or 0.55. The first frame is 19 steps
        // from the end and gets 10 minus 10, so 0; with 10/20 it would get 10 minus 9 and stop at
        // 1.
        const qint32 s = d > 0 ? d + 1 : d < 0 ? d - 1 : 0;
        const double step = double(s) / double(length);
        // The ramp is counted from the end of larger magnitude, where the offset is zero, so
        // rounding cannot shift that end.
        const bool fromStart = std::abs(m_startGain) >= std::abs(m_endGain);
        const int sign = negate ? -1 : 1;
        OxFrameListIteratorPtr it = OxFrameListIterator_Factory(m_pDocument);
        // The iterator moves one frame at a time, so frames before the range are stepped over. A
        // document shorter than the range ends the loop early.
        for (qint64 i = 0; i < m_endFrame && it->MoveNext(); ++i) {
            if (i < m_startFrame)
                continue;
            const int v = fromStart ? m_startGain * times + int(std::trunc(double(i - m_startFrame) * step))
                                    : m_endGain * times + int(std::trunc(double(m_endFrame - 1 - i) * -step));
            // The sign is applied after rounding, so adding and subtracting a ramp use the same
            // whole numbers.
            it->IncCurrentGainChange(sign * v);
        }
    }
    ShowRange();
}

void OxVolumeFade::Fade(bool undo)
{
    // For a count of 3, redo subtracts the ramp of 2 and adds that of 3, and undo does the
    // reverse. A count of 1 has no earlier ramp to swap.
    if (m_repeat >= 2)
        RepeatFade(m_repeat - 1, !undo);
    RepeatFade(m_repeat, undo);
}

void OxVolumeFade::ShowRange()
{
    ShowFrame(m_redoScrollFrame);
    Select(m_startFrame, m_endFrame);
}

void OxVolumeFade::undo()
{
    Fade(true);
    OxUndo::undo();
    m_pController->RaiseCalcViews();
}

void OxVolumeFade::redo()
{
    Fade(false);
    OxUndo::redo();
    m_pController->RaiseCalcViews();
}
