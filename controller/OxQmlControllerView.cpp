// The view state every view shares: the position with its time texts and
// source file, the horizontal zoom and the vertical level range.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFrameSizeInfo.h"
#include "OxLevelRange.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Milliseconds of frames, truncated to 32 bits as the time texts show them.
qint32 FramesToMs(qint64 frames, const OxFrameSizeInfoPtr& format)
{
    // Worked out in double, so neither the product nor the division loses precision to integers:
    // 100 frames of 1152 samples at 44100 Hz give 2612.24, cut to 2612.
    return qint32(double(format->GetSamplesPerFrame()) * double(frames) * 1000 / format->GetSampleRate());
}

} // namespace

// The stored position can hold a fraction during playback or a glide; callers of this get the
// whole frame.
double OxQmlController::scrollFrame() const
{
    return std::trunc(m_dblScrollFrame);
}

// Runs after the new position is stored and before scrollFrameChanged, so that listeners find the
// time texts and command states up to date.
void OxQmlController::RunPositionChecks()
{
    CheckTrackCommandsEnabled();
    CheckTimerDisplaysChanged();
    CheckTrackNavigatePointsChanged();
    CheckEditPointsChanged();
    CheckQmlFileInfoChanged();
}

void OxQmlController::setScrollFrame(double pos)
{
    // The total itself is allowed: it is the position behind the last frame.
    const double p = std::min(std::max(0.0, std::trunc(pos)), double(TotalFrames()));
    if (p == m_dblScrollFrame)
        return;
    m_dblScrollFrame = p;
    RunPositionChecks();
    emit scrollFrameChanged(p);
}

void OxQmlController::setDblScrollFrame(double pos)
{
    double v = std::min(double(TotalFrames()), std::max(0.0, pos));
    // Fractions survive only while something moves. Without them a slow forward glide at high
    // zoom, less than a frame a tick, would be cut back to the same frame each time and stick.
    if (!isPlaying() && m_flingVelocity == 0)
        v = std::trunc(v);
    if (v == m_dblScrollFrame)
        return;
    m_dblScrollFrame = v;
    RunPositionChecks();
    // Listeners get whole frames, so several small moves within one frame signal the same number.
    emit scrollFrameChanged(std::trunc(v));
}

void OxQmlController::SetFramesScrollPosition(double pos, bool)
{
    const double v = std::max(0.0, std::min(double(TotalFrames()), pos));
    if (v == m_dblScrollFrame)
        return;
    // Both ends of the played range still belong to it; going past either one ends play of the
    // selection as such.
    if (m_playState == OxPlayingSel && (v < m_nPlayRangeStart || v > m_nPlayRangeEnd)) {
        // The thread plays on; from now on it counts as a play to the end.
        m_playState = OxPlaying;
        // Stops a glide here, so it does not carry the view further from the range.
        m_flingVelocity = 0;
        CheckCanSaveDirtyProject();
        emit playStateChanged(OxPlaying);
    }
    setDblScrollFrame(v);
}

// Steps from the whole frame, dropping any fraction. A target outside the document is bounded by
// SetFramesScrollPosition, but reaches ScrubPlayAudioPos as it is.
void OxQmlController::ChangeFramesScrollPosition(int frames)
{
    const qint32 target = qint32(qint64(scrollFrame()) + frames);
    if (!ScrubPlayAudioPos(target))
        SetFramesScrollPosition(target);
}

void OxQmlController::scrubSetFramesScrollPosition(double pos, bool, bool)
{
    // Must come first: a glide still running would move the view away again on the next tick.
    m_flingVelocity = 0;
    if (!ScrubPlayAudioPos(qint64(pos)))
        SetFramesScrollPosition(pos);
}

// Does nothing when the document cannot be locked. The work is in scrubSetFramesScrollPosition,
// which takes no lock itself, so code already holding the document can call that.
void OxQmlController::actionScrubSetScrollPos(double dbScrollFrame, bool useInertia, bool release)
{
    OxDocumentLock lock(model());
    if (!lock)
        return;
    scrubSetFramesScrollPosition(dbScrollFrame, useInertia, release);
}

void OxQmlController::setPlayPositionTime(const QString& text)
{
    Store(m_playPositionTime, text, &OxQmlController::playPositionTimeChanged);
}

void OxQmlController::setCurrentSelectionTime(const QString& text)
{
    Store(m_currentSelectionTime, text, &OxQmlController::currentSelectionTimeChanged);
}

void OxQmlController::setCurrentPosFileName(const QString& name)
{
    Store(m_currentPosFileName, name, &OxQmlController::currentPosFileNameChanged);
}

// Both texts become empty when there are no frames or no format to convert them with.
void OxQmlController::CheckTimerDisplaysChanged()
{
    QString position;
    QString selection;
    OxAudioFragmentListPtr list = FragmentList();
    const qint64 total = TotalFrames();
    OxFrameSizeInfoPtr format = total >= 1 ? list->GetFirstFramesSizeInfo() : OxFrameSizeInfoPtr();
    if (format) {
        qint64 length = 0;
        // An end at -1 is not set. A missing end or a reversed pair leaves the length at 0, which
        // is shown as a zero time.
        if (m_nSelectionStart != -1 && m_nSelectionEnd != -1 && m_nSelectionEnd > m_nSelectionStart)
            length = m_nSelectionEnd - m_nSelectionStart;
        length = std::max<qint64>(0, std::min(length, total));
        position = GetTimeString(FramesToMs(qint64(scrollFrame()), format), false, false);
        selection = GetTimeString(FramesToMs(length, format), true, false);
    }
    setPlayPositionTime(position);
    setCurrentSelectionTime(selection);
}

// Without fullMs the time is rounded to hundredths: 83456 ms gives "01:23.46" in the short form
// and "0:01:23.46" in the long one. Below a minute the short form drops the minutes, so 5004 ms
// gives "05.00".
QString OxQmlController::GetTimeString(qint64 ms, bool shortForm, bool fullMs)
{
    if (!fullMs) {
        // Rounded before the time is split up, so that a carry reaches the minutes: 59996 ms
        // becomes 60000 and shows as "01:00.00".
        const qint64 q = ms / 10;
        const qint64 r = ms - 10 * q;
        ms = r < 5 ? 10 * q : 10 * q + 10;
    }
    const qint64 hours = ms / 3600000;
    // QTime holds less than a day, so the hours are taken out first and printed separately; 25
    // hours show as 25.
    const QTime t = QTime(0, 0).addMSecs(int(ms - hours * 3600000));
    QString text;
    if (shortForm && ms < 3600000)
        text = t.toString(t.minute() == 0 ? "ss.zzz" : "mm:ss.zzz");
    else
        text = QStringLiteral("%1:%2").arg(hours).arg(t.toString("mm:ss.zzz"));
    // The last digit is 0 after the rounding, so cutting it loses nothing.
    if (!fullMs)
        text.chop(1);
    return text;
}

void OxQmlController::CheckQmlFileInfoChanged()
{
    OxAudioFragmentListPtr list = FragmentList();
    OxRepackInfoPtrListPtr edits = EditList();
    if (TotalFrames() < 1 || !edits) {
        setCurrentPosFileName("");
        return;
    }
    qint64 offset = -1;
    qint64 number = 0;
    OxRepackInfoPtr fragment = list->GetCurrentRepackInfo(qint64(scrollFrame()), offset, number);
    // Within the same fragment only the offset moves on, and the name is left alone.
    if (fragment && fragment == m_pPosFileFragment && number == m_nPosFileNumber) {
        m_nPosFileOffset = offset;
        return;
    }
    const OxRepackInfoPtrList::FragmentListPtr fragments = edits->GetStdList();
    if (fragments->empty() || !fragments->front()->GetFramesSizeInfo())
        return;
    // With no fragment at the position the last name stays, but null is remembered below, so the
    // next fragment found sets the name again.
    if (fragment)
        setCurrentPosFileName(fragment->GetAudioFilename());
    m_pPosFileFragment = fragment;
    m_nPosFileOffset = offset;
    m_nPosFileNumber = number;
}

// The zoom never falls below 1, even if maxHZoom() does. The marker's width is recomputed only
// when the zoom has changed.
void OxQmlController::setHZoom(int zoom)
{
    zoom = std::max(1, std::min(maxHZoom(), zoom));
    if (!Store(m_hZoom, zoom, &OxQmlController::hZoomChanged))
        return;
    Store(m_playPosWidth, MarkerWidth(m_hZoom, m_nKeptDevicePixelRatio, Code_Dp(3), Code_Dp(5)),
          &OxQmlController::playPosWidthChanged);
}

// A third of the zoom, rounded up, kept within the two bounds times the ratio. With ratio 2 and
// bounds 3 and 5, zoom 10 gives 6, zoom 24 gives 8 and zoom 40 gives 10.
int OxQmlController::MarkerWidth(int zoom, int ratio, int dp3, int dp5)
{
    return std::min(ratio * dp5, std::max((zoom + 2) / 3, ratio * dp3));
}

// Divides as double to keep halves: zoom 3 at ratio 2 is 1.5.
double OxQmlController::effectiveHZoom() const
{
    return double(m_hZoom) / m_nKeptDevicePixelRatio;
}

void OxQmlController::actionHorizontalZoomInOut(bool isZoomIn)
{
    OxDocumentLock lock(model());
    if (!lock)
        return;
    setHZoom(isZoomIn ? m_hZoom + 1 : m_hZoom - 1);
    emit updateWidget();
}

void OxQmlController::setHasDisplayGap(bool gap)
{
    if (Store(m_bHasDisplayGap, gap, &OxQmlController::hasDisplayGapChanged))
        emit updateWidget();
}

void OxQmlController::setDisplayOffset(int offset)
{
    // A damaged settings store may hold anything; the view needs a percentage.
    if (Store(m_displayOffset, std::max(0, std::min(100, offset)), &OxQmlController::displayOffsetChanged))
        emit updateWidget();
}

void OxQmlController::setCeiling(double ceiling)
{
    Store(m_ceiling, ceiling, &OxQmlController::ceilingChanged);
}

void OxQmlController::setFloor(double floor)
{
    Store(m_floor, floor, &OxQmlController::floorChanged);
}

void OxQmlController::setCeilingAndFloor(double ceiling, double floor)
{
    // The pair is clamped before either value is stored. The setters then signal one by one, so a
    // listener to the first still sees the old floor.
    OxLevelRange::Clamp(ceiling, floor);
    setCeiling(ceiling);
    setFloor(floor);
}

// Works on copies: changing the members directly would leave the setters nothing to compare with,
// and no signal would go out.
void OxQmlController::ChangeLevelRange(void (*change)(bool, double&, double&), bool direction)
{
    double c = m_ceiling;
    double f = m_floor;
    change(direction, c, f);
    setCeilingAndFloor(c, f);
    emit updateWidget();
}

void OxQmlController::verticalZoomInOut(bool isZoomIn)
{
    ChangeLevelRange(&OxLevelRange::Zoom, isZoomIn);
}

void OxQmlController::verticalShiftUpDown(bool isShiftUp)
{
    ChangeLevelRange(&OxLevelRange::Shift, isShiftUp);
}

// Derives the level range from the audio, with one histogram of levels per fragment. The range
// stays as it was when there is no edit list or FromHistograms returns false.
void OxQmlController::CalcInitialFramesViewPos()
{
    OxRepackInfoPtrListPtr edits = EditList();
    if (!edits)
        return;
    std::vector<OxLevelRange::Histogram> histograms;
    for (const OxRepackInfoPtr& fragment : *edits->GetStdList()) {
        // The counts live in the fragment, so without this a second call would add to the first.
        fragment->ResetUsedGains();
        const qint64 frames = fragment->GetNumFrames();
        for (qint64 i = 0; i < frames; ++i) {
            const qint16 level = fragment->GetPowerLevel(i);
            // Negative levels are left out, and a level of 300 goes into the last of the 256 bins.
            if (level >= 0)
                fragment->IncUsedGain(std::min<int>(level, 255));
        }
        OxLevelRange::Histogram counts;
        for (int v = 0; v < 256; ++v)
            counts[v] = fragment->GetUsedGainCount(v);
        histograms.push_back(counts);
    }
    double c = 0;
    double f = 0;
    if (OxLevelRange::FromHistograms(histograms, c, f))
        setCeilingAndFloor(c, f);
}

void OxQmlController::actionScaleView()
{
    // The range comes first, so that the views are recalculated with it.
    CalcInitialFramesViewPos();
    RaiseCalcViews();
}
