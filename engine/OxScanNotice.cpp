/*
 * Collects a scan's findings as plain frame numbers and turns them into text only when Text() is
 * called. Ms() reads the sample rate and frame length at that moment, so a non-null format must
 * still be alive then. Text() adds one part for each kind of finding that occurred, in a fixed
 * order, and joins them with spaces.
 */
#include "OxScanNotice.h"

#include "OxFrameSizeInfo.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// A user text; n, when given, fills %n.
QString translate(const char* text, qint64 n = -1)
{
    // The plural argument is an int, so larger counts are capped; -1 leaves %n alone.
    return QCoreApplication::translate("OxScanNotice", text, nullptr, static_cast<int>(std::min<qint64>(n, INT_MAX)));
}

} // namespace

OxScanNotice::OxScanNotice(OxFrameSizeInfo* format)
    : m_format(format)
{
}

void OxScanNotice::SetCut(qint64 frame, const QString& reason)
{
    m_cutFrame = frame;
    m_cutReason = reason;
}

void OxScanNotice::SetLeftOut(qint64 count, qint64 frame)
{
    m_leftOut = count;
    m_firstLeftOut = frame;
}

void OxScanNotice::AddDamagedPlace(qint64 frame, qint64 lostMs)
{
    m_damagedPlaces.emplace_back(frame, lostMs);
}

void OxScanNotice::AddCrcFailure(qint64 frame)
{
    // Adjoining frames share a run: 7, 8, 9, 12 become (7, 3) and (12, 1).
    ++m_crcFailures;
    if (!m_crcRuns.empty() && m_crcRuns.back().first + m_crcRuns.back().second == frame)
        ++m_crcRuns.back().second;
    else
        m_crcRuns.emplace_back(frame, 1);
}

// Start of the frame, rounded down: frame 100 with 1152 samples at 44100 Hz gives 2612. Without a
// format the result is 0.
qint64 OxScanNotice::Ms(qint64 frame) const
{
    const qint64 rate = m_format && m_format->GetSampleRate() > 0 ? m_format->GetSampleRate() : 1;
    return frame * (m_format ? m_format->GetSamplesPerFrame() : 0) * 1000 / rate;
}

QString OxScanNotice::TimeText(qint64 ms, bool milliseconds)
{
    // Cut, not rounded: 3725678 ms gives 1:02:05.678 or 1:02:05.67.
    const QString fraction = milliseconds ? QString("%1").arg(ms % 1000, 3, 10, QChar('0'))
                                          : QString("%1").arg(ms % 1000 / 10, 2, 10, QChar('0'));
    return QString("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(fraction);
}

// total counts every place, since callers stop filling places at the limit: 13 lists ten, then
// "and 3 more".
QString OxScanNotice::List(const QStringList& places, qint64 total)
{
    QString text = places.mid(0, kListedPlaces).join("; ");
    if (total > kListedPlaces)
        text += "; " + translate("and %n more", total - kListedPlaces);
    return text;
}

QString OxScanNotice::Text() const
{
    QStringList parts;
    // A cut at frame 0 counts too; -1 means none. One arg() call fills both, so a "%1" within the
    // reason stays as it is.
    if (m_cutFrame >= 0)
        parts << translate("The file could be opened only up to %1: %2").arg(TimeText(Ms(m_cutFrame), true), m_cutReason);
    if (m_leftOut > 0)
        parts << translate("%n damaged frame(s) were left out, the first at %1.", m_leftOut)
                     .arg(TimeText(Ms(m_firstLeftOut), true));
    if (!m_damagedPlaces.empty()) {
        QStringList places;
        for (const auto& place : m_damagedPlaces) {
            if (places.size() == kListedPlaces)
                break;
            // Skipped bytes have no frames in the table, so the end is the start plus the lost
            // time.
            const qint64 from = Ms(place.first);
            places << translate("damaged between %1 and %2, skipped")
                          .arg(TimeText(from, false), TimeText(from + place.second, false));
        }
        parts << translate("Parts of the file could not be read: %1.")
                     .arg(List(places, static_cast<qint64>(m_damagedPlaces.size())));
    }
    if (m_crcFailures > 0) {
        QStringList places;
        for (const auto& run : m_crcRuns) {
            if (places.size() == kListedPlaces)
                break;
            // A run ends where the frame after it starts: (7, 3) reaches to frame 10.
            places << (run.second == 1 ? translate("at %1").arg(TimeText(Ms(run.first), false))
                                       : translate("between %1 and %2")
                                             .arg(TimeText(Ms(run.first), false),
                                                  TimeText(Ms(run.first + run.second), false)));
        }
        // %n counts frames, while the list's remainder counts runs.
        parts << translate("%n frame(s) failed their CRC check and will be silent: %1.", m_crcFailures)
                     .arg(List(places, static_cast<qint64>(m_crcRuns.size())));
    }
    return parts.join(' ');
}
