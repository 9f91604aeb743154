// The shortest of several timings of one step, in milliseconds: the
// benchmarks report the best run, the one least disturbed by the machine.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

class BestTime
{
public:
    // Runs call once and keeps its time when it is the best so far.
    template <typename Call> void Time(Call call)
    {
        QElapsedTimer timer;
        timer.start();
        call();
        m_bestNs = std::min(m_bestNs, timer.nsecsElapsed());
    }
    double Ms() const { return m_bestNs / 1e6; }

private:
    qint64 m_bestNs = std::numeric_limits<qint64>::max();
};
