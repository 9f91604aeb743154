// A play thread's player without sound, for the tests.
//
// Install() makes every play thread started afterwards play through it: a
// timer in the play thread advances the position by framesPerTick every
// tickMs milliseconds and reports it (levels 1000 and 2000); the play
// finishes at the end of its range or when stopped. Scrubs continue from
// the new frame. What the players were asked is kept in a log the tests
// read with Log(). The harness uninstalls it around every test.
#pragma once

#include "OxEngineTypes.h"
#include "OxPlayer.h"

#include <QTimer>

#include <utility>
#include <vector>

struct TestPlayerOptions
{
    int tickMs = 2;
    double framesPerTick = 1;
    // InitPlayList fails: no output device.
    bool failInit = false;
    // The factory sleeps this long before it hands out the player.
    int factoryDelayMs = 0;
};

class TestPlayer : public OxPlayer
{
    Q_OBJECT
public:
    using Options = TestPlayerOptions;

    struct Calls
    {
        int made = 0;
        int stops = 0;
        // The range of InitPlayList, then each scrub's.
        std::vector<std::pair<qint64, qint64>> ranges;
        double volume = -1;
        double pitch = 0;
        double tempo = 0;
        int positionsReported = 0;
    };

    static void Install(Options options = Options());
    // Back to the program's default: no player, a play ends at once.
    static void Uninstall();
    // A copy of what the players were asked since Install.
    static Calls Log();

    TestPlayer(OxRepackInfoPtrListPtr list, Options options);

    bool InitPlayList(qint64 startFrame, qint64 numFrames) override;
    bool StartPlayList() override;

public slots:
    void ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames) override;
    void StopAudioOutput() override;
    void VolumeChanged(double value) override;
    void PitchChanged(double value) override;
    void TempoChanged(double value) override;

private:
    void Tick();

    OxRepackInfoPtrListPtr m_pList;
    Options m_options;
    QTimer m_timer;
    double m_position = 0;
    double m_end = 0;
};
