// The built game on the demo mission with the sound module running (the SDL dummy output) and
// with "-disablesound": both complete, exit 0 and log the same final-state hash; only the first
// starts the module, makes the sound manager and runs the level's sound start-up (two DSPs: the
// ground reverb and the ace-kill filter), its entities' sound handlers (the player's with its
// cockpit filter) and shutdown, and plays the level script's radio lines and music and the
// pilots' banter.
#include <gtest/gtest.h>

#include <string>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
twGameRun PlayDemo(bool sound, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand(std::string(sound ? "SDL_AUDIODRIVER=dummy " : "") + "TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + build +
                            "/tarnwing -trace -audio -bootlevel demo_dogfight" + (sound ? "" : " -disablesound") +
                            " -renderAllFrames -jobWorkers 4 -dataroot " + build + "/data",
                        logName);
}

TEST(SoundRun, SoundNeverChangesTheSimulation)
{
    twScopedTempDir directory;
    const twGameRun silent = PlayDemo(false, "silent.txt");
    const twGameRun sounding = PlayDemo(true, "sounding.txt");
    ASSERT_TRUE(twRunEndedAsAsked(silent, 0));
    ASSERT_TRUE(twRunEndedAsAsked(sounding, 0));
    const std::string hash = twStateHash(silent.log);
    ASSERT_EQ(hash.size(), 16u);
    EXPECT_EQ(twStateHash(sounding.log), hash);
    for (const twGameRun* run : {&silent, &sounding})
        EXPECT_EQ(twCountOf(run->log, "Mission Status - Mission Complete!"), 1);

    struct Line
    {
        const char* text;
        int silent;
        int sounding;
    };
    for (const Line& line : {Line{"soFrontendSoundManager entering phase <MetaGame>.", 0, 1},
                             Line{"soFrontendSoundManager leaving phase <MetaGame>.", 0, 1},
                             Line{"Subsystem Startup FMOD Resource Info: DSPs 2,", 0, 1},
                             Line{"Subsystem Shutdown FMOD Resource Info: DSPs 0,", 0, 1},
                             // The demo's results screen enters its phase with the sound on (it
                             // leaves after its first frame: nobody answers in a run without input).
                             Line{"IO Error streaming", 0, 0},
                             Line{"meResultsScreen - ExitGame \"DebriefScreen\"", 1, 1},
                             Line{"soFrontendSoundManager entering phase <MissionResult>.", 0, 1},
                             // The demo's five aircraft have sound handlers, each with its sounds.
                             Line{"soEntityEffectsListener created <5> plane, <0> vehicle and <0> ship handlers.", 0, 1},
                             Line{"soEntityEffectsListener bound <5> handlers, <5> of them with their sounds.", 0, 1},
                             Line{"Failed to load project", 0, 0}, Line{"is not empty", 0, 0},
                             // The radio records, the speakers, the banter settings and the tracks are
                             // found; the level's script plays two lines and cycles two tracks.
                             Line{"Failed to find database entry for", 0, 0},
                             Line{"using default settings", 0, 0}, Line{"contains no V/Os", 0, 0},
                             Line{"Failed to find music sound properties", 0, 0},
                             Line{"soMusicManager: Script call to play track <demo_dogfight/patrol>.", 0, 1},
                             Line{"soMusicManager: Script call to cycle track <demo_dogfight/combat>.", 0, 1},
                             Line{"VO: VO_DEMO_BRIEFING removed from the queue.", 0, 1},
                             Line{"VO: VO_DEMO_WATCH_SUN removed from the queue.", 0, 1},
                             // Every line and layer fits the mixer's block and plays.
                             Line{"failed to play", 0, 0}, Line{"memory block is full", 0, 0},
                             Line{"Speech queue limit", 0, 0}})
    {
        EXPECT_EQ(twCountOf(silent.log, line.text), line.silent) << line.text;
        EXPECT_EQ(twCountOf(sounding.log, line.text), line.sounding) << line.text;
    }
    // The player's cockpit takes its low-pass filter from the data.
    EXPECT_EQ(twCountOf(silent.log, "Added DSP of type <19> to filter <Cockpit>."), 0);
    EXPECT_GT(twCountOf(sounding.log, "Added DSP of type <19> to filter <Cockpit>."), 0);
    EXPECT_EQ(twCountOf(sounding.log, "for cockpit."), 0);
    // The pilots' generic banter reaches the speech manager only with sound on.
    EXPECT_EQ(twCountOf(silent.log, "Banter added to queue."), 0);
    EXPECT_GT(twCountOf(sounding.log, "Banter added to queue."), 0);
}
} // namespace
