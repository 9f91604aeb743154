/*
 * Runs OxPlayThread against the harness's TestPlayer, which stands in for the sound output and
 * logs what it is asked to do. Each test installs a player first, because the thread makes its
 * player while it runs, then starts the thread and checks the log and the position reports.
 * Reports reach the test through the event loop of the UI thread, so a test that waits for them
 * has to keep processing events.
 */
#include "ControllerHarness.h"
#include "OxPlayThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

class OxPlayThreadTest : public HarnessTest
{
protected:
    // Runs the event loop until done() holds or the time is up.
    static bool RunUntil(const std::function<bool()>& done, int ms = 5000)
    {
        // The wait polls in slices of at most 5 ms, so queued signals are delivered while it
        // waits. The last call of done() counts a condition met in the final slice.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    // 1000 frames, so a play from 700 to the end is 300 long.
    OxRepackInfoPtrListPtr list = SilentList(1000);
};

// No player (the program's default) or one that cannot set up its output:
// the thread ends at once without a position report.
TEST_F(OxPlayThreadTest, APlayWithoutAWorkingPlayerEndsAtOnce)
{
    for (bool installed : {false, true}) {
        if (installed)
            TestPlayer::Install({1, 1, true, 0});
        OxPlayThread thread(list, 0, 1000, 1.0, 0, 0);
        int reports = 0;
        QObject::connect(&thread, &OxPlayThread::PlayFrameQueued, [&] { ++reports; });
        thread.start();
        EXPECT_TRUE(thread.wait(1000)) << installed;
        // wait() does not run the event loop; a report still queued would otherwise be missed by
        // the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(reports, 0) << installed;
    }
    // Only the second pass has a factory, and a player that fails its setup still counts as made.
    EXPECT_EQ(TestPlayer::Log().made, 1);
}

TEST_F(OxPlayThreadTest, PlaysTheRangeReportingPositionsOnTheUiThread)
{
    TestPlayer::Install({1, 5, false, 0});
    OxPlayThread thread(list, 10, 50, 0.5, 2.0, 30.0);
    std::vector<double> positions;
    bool onUiThread = true;
    bool finished = false;
    // Without a context object the lambda runs in whichever thread emits, so the check inside it
    // shows that the signal itself is emitted on the UI thread.
    QObject::connect(&thread, &OxPlayThread::PlayFrameQueued, [&](double frame, short left, short right) {
        positions.push_back(frame);
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        EXPECT_EQ(left, 1000);
        EXPECT_EQ(right, 2000);
    });
    QObject::connect(&thread, &QThread::finished, [&] { finished = true; });
    thread.start();
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    QCoreApplication::processEvents();

    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The third argument is a length, not an end frame: starting at 10, the first report is 15 and
    // the last 10 + 50 = 60.
    EXPECT_EQ(positions.front(), 15);
    EXPECT_EQ(positions.back(), 60);
    const TestPlayer::Calls calls = TestPlayer::Log();
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.ranges, (std::vector<std::pair<qint64, qint64>>{{10, 50}}));
    EXPECT_EQ(calls.volume, 0.5);
    EXPECT_EQ(calls.pitch, 2.0);
    EXPECT_EQ(calls.tempo, 30.0);
    EXPECT_EQ(calls.stops, 0);
}

TEST_F(OxPlayThreadTest, RequestsReachThePlayerOnlyWhileItExists)
{
    // The last value makes the factory sleep 100 ms, which leaves time for requests before the
    // player exists.
    TestPlayer::Install({5, 1, false, 100});
    OxPlayThread thread(list, 0, 1000, 1.0, 0, 0);
    thread.start();
    // The factory is still sleeping: dropped.
    thread.VolumeChanged(0.1);
    thread.ScrubPlayAudio(500, 10);
    ASSERT_TRUE(RunUntil([] { return TestPlayer::Log().positionsReported > 0; }));

    thread.VolumeChanged(0.25);
    thread.PitchChanged(-3);
    thread.TempoChanged(50);
    // A length of -1 plays to the end of the list, logged below as 1000 - 700 = 300.
    thread.ScrubPlayAudio(700, -1);
    ASSERT_TRUE(RunUntil([] { return TestPlayer::Log().ranges.size() == 2 && TestPlayer::Log().tempo == 50; }));
    TestPlayer::Calls calls = TestPlayer::Log();
    EXPECT_EQ(calls.volume, 0.25);
    EXPECT_EQ(calls.pitch, -3);
    EXPECT_EQ(calls.ranges, (std::vector<std::pair<qint64, qint64>>{{0, 1000}, {700, 300}}));

    thread.StopPlay();
    EXPECT_TRUE(thread.wait(1000));
    EXPECT_EQ(TestPlayer::Log().stops, 1);
    // After the end: dropped again.
    thread.VolumeChanged(0.75);
    EXPECT_EQ(TestPlayer::Log().volume, 0.25);
}

// A stop at any moment ends the thread promptly: before the player exists
// (the factory is slow), while it is being set up, or while it plays a range
// that would last for minutes.
TEST_F(OxPlayThreadTest, AStopAtAnyMomentEndsThePlayWithinASecond)
{
    const int delays[] = {0, 1, 3};
    for (int i = 0; i < 200; ++i) {
        TestPlayer::Install({10, 0.01, false, delays[i % 3]});
        OxPlayThread thread(list, 0, 1000, 1.0, 0, 0);
        // The thread has to remember a stop that comes before start().
        if (i % 7 == 0)
            thread.StopPlay(); // before start
        thread.start();
        // Sleeps 0 to 4 ms to move the stop around the factory's delay: i = 5 stops after 2.5 ms
        // of a 3 ms delay, i = 17 after 4 ms.
        if (i % 4 == 1)
            QThread::usleep(500 * (i % 9));
        thread.StopPlay();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(thread.wait(1000)) << "iteration " << i;
        EXPECT_LT(clock.elapsed(), 1000);
    }
}

TEST_F(OxPlayThreadTest, DestroyingAPlayingThreadStopsIt)
{
    TestPlayer::Install({10, 0.01, false, 0});
    auto* thread = new OxPlayThread(list, 0, 1000, 1.0, 0, 0);
    thread->start();
    // Waits for a position so that the destructor meets a player that is already playing.
    ASSERT_TRUE(RunUntil([] { return TestPlayer::Log().positionsReported > 0; }));
    QElapsedTimer clock;
    clock.start();
    delete thread;
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(TestPlayer::Log().stops, 1);
}
