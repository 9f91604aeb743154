// OxScanNotice: what a scan that could not take a file as it is tells the
// user, in one line.
//
// It names where the frame table ends before the file does and why, how
// many frames were left out as damaged, each damaged place whose bytes were
// skipped, and the frames that stay in the table but go out silent because
// their CRC fails. Times are positions in the table, where the user finds
// the place in the document: "h:mm:ss.zzz" for the end of the table,
// "h:mm:ss.zz" for places. Long lists name the first places and count the
// rest, so that a badly damaged file still gives a readable line.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

class OxFrameSizeInfo;

class OxScanNotice
{
public:
    // Frame times follow the format, read when the text is made.
    explicit OxScanNotice(OxFrameSizeInfo* format);

    // The table ends in front of frame, for the reason given (a sentence
    // that ends with its full stop).
    void SetCut(qint64 frame, const QString& reason);
    // count frames were left out as damaged, the first in front of frame.
    void SetLeftOut(qint64 count, qint64 frame);
    // Damaged bytes that would have played for lostMs were skipped in
    // front of frame.
    void AddDamagedPlace(qint64 frame, qint64 lostMs);
    // The frame failed its CRC check; it stays in the table and goes out
    // silent. Frames are added in order.
    void AddCrcFailure(qint64 frame);
    // The line; "" when the scan took the file as it is.
    QString Text() const;

private:
    // How many places a list names before it counts the rest.
    static constexpr int kListedPlaces = 10;

    qint64 Ms(qint64 frame) const;
    static QString TimeText(qint64 ms, bool milliseconds);
    static QString List(const QStringList& places, qint64 total);

    OxFrameSizeInfo* m_format;
    qint64 m_cutFrame = -1;
    QString m_cutReason;
    qint64 m_leftOut = 0;
    qint64 m_firstLeftOut = 0;
    std::vector<std::pair<qint64, qint64>> m_damagedPlaces; // frame, lost ms
    std::vector<std::pair<qint64, qint64>> m_crcRuns;       // first frame, frames
    qint64 m_crcFailures = 0;
};
