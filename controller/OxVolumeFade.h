// OxVolumeFade: adds a gain ramp to a frame range of the document.
//
// Fade in, fade out, a uniform volume step and normalising are this one
// command with other gains. The frames of [start, end) follow a straight
// line from repeat x start gain at the start frame to repeat x end gain at
// the last frame; the end of larger magnitude is reached exactly. Fading the
// same range again pushes a copy whose repeat count is one higher: its redo
// swaps the ramp of the previous count for its own, rounded frame by frame
// as one ramp, so that each undo steps back exactly one repeat. No frame
// boundary moves, so no track follows and no copy of frames is kept.
#pragma once

#include "OxUndo.h"

class OxVolumeFade : public OxUndo
{
public:
    // The view goes to scrollFrame on undo and redo; no text is set.
    OxVolumeFade(OxRepackInfoPtrListPtr document, qint64 scrollFrame, qint64 start, int startGain, qint64 end,
                 int endGain, OxQmlController* controller, int repeat, QUndoCommand* parent);
    // A repeat of other with the given count and other's text; its undo
    // position is the controller's position now.
    OxVolumeFade(const OxVolumeFade& other, int repeat, QUndoCommand* parent);

    // The same document list object, range and gains; the repeat count and
    // the text are not compared.
    bool Equals(const OxVolumeFade& other) const;
    bool operator==(const OxVolumeFade& other) const { return Equals(other); }
    bool operator!=(const OxVolumeFade& other) const { return !Equals(other); }
    int RepeatCount() const { return m_repeat; }

    // Adds (or with negate subtracts) the ramp of times repeats to the
    // range's gain changes, then shows and selects the range.
    void RepeatFade(int times, bool negate);
    // Redo: the previous count's ramp out, this command's in; undo: back.
    void Fade(bool undo);

    void undo() override;
    void redo() override;

private:
    void ShowRange();

    int m_repeat;
    qint64 m_startFrame;
    qint64 m_endFrame;
    int m_startGain;
    int m_endGain;
};
