// The debug pages' controls that change the flight, pressed as a developer does, in a real
// development run over the pages' mission ("-serve <host> -forcecd", test_mission_pages):
// data/recordings/debug_pages_controls.txt razes, damages and resets a city placement from the
// cityscape page's menu and forces every placement round the damage states,
// picks each difficulty on the difficulty page, turns speed matching off and on again and its
// debug rendering on and off on its page, plays the mission's four sequences from the sequence
// trigger page, moves the bomb camera tweaker's sliders on the bombing camera and the sight, edits
// the sight's colour, saves the camera folder and kills the
// player's aircraft from the AI entity page's menu, which fails the mission. These presses part
// the run from a retail run of the same keys, so they have a recording of their own: the other
// walks keep their state hashes. The null device's run checks what each press left (as the
// pages logged it); the frames the headless GL device takes hold the pixels of
// debug_pages_controls_probes.txt beside the recording and match their reference pictures
// ("reference/debug_pages_controls_<shot>.png" beside this file), made anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R DebugPagesControlsRun
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"
#include "ME_DebugPagesRunSupport.h"
#include "TW_ReferenceImage.h"

namespace pagescontrols
{
const twPagesShot kShots[] = {
    {347, "cityscape_all_dead"},
    {512, "difficulty_hard"},
    {616, "speed_matching_off"},
    {872, "sequence_playing"},
    {1936, "bomb_camera_hud_sliders"},
    {2294, "ai_entity_menu"},
    {2668, "failure_pause"},
};
constexpr int kLastFrame = 2700;

// The run starts in `folder` (its design-source root and shots are there); `logName` is read from
// the current folder.
twGameRun ControlsRun(const std::string& device, const std::string& mode, const std::string& extra,
                      const std::string& logName, int seconds, const std::string& folder = ".")
{
    const std::string build = twBinaryDir();
    return twRunCommand("cd " + folder + " && TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(seconds) + build +
                            "/tarnwing -trace " + mode +
                            " -bootlevel test_mission_pages -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 -inputReplay " + twPagesSourceDir() +
                            "/data/recordings/debug_pages_controls.txt -designsource design " + extra,
                        logName);
}

// Each press and what it left, in the recording's order: "=" lines are the pages' own reports,
// the others the pressed control's text after the press.
struct Press
{
    const char* page;
    std::vector<const char*> results;
};
const Press kPresses[] = {
    // The placement the clicks picked (a street's tower, the city on the ground), from its menu:
    // razed (all its health taken, state 3), then each choice from undamaged: minor damage just
    // under the structure's minor threshold (of 900), major just over it (both past the tower's
    // major threshold, state 2), reset; then "Force All Undamaged" five times round its four
    // states, undamaged again at the fifth.
    {"Cityscape Debug Page",
     {"=dpCityScape - Raze: placement 40/6 took 900 of 900, damage state 3",
      "=dpCityScape - MinorDamage: placement 40/6 took 674 of 900, damage state 2",
      "=dpCityScape - MajorDamage: placement 40/6 took 676 of 900, damage state 2",
      "=dpCityScape - Reset: placement 40/6 took 0 of 900, damage state 0",
      "=dpCityScape - every placement forced to damage state 0", "=dpCityScape - every placement forced to damage state 1",
      "=dpCityScape - every placement forced to damage state 2", "=dpCityScape - every placement forced to damage state 3",
      "=dpCityScape - every placement forced to damage state 0"}},
    // Each difficulty becomes the game's: the multipliers the flight reads are the record's, and
    // its speed-matching switch is published (on in Normal and Intermediate only).
    {"Difficulty",
     {"=dpDifficulty - profile difficulty Normal, game settings Normal",
      "=dpDifficulty - in effect: damage to player x1.00, player max health x1.00, secondary respawn x1.00", "Normal",
      "=dpDifficulty - profile difficulty Hard, game settings Hard",
      "=dpDifficulty - in effect: damage to player x1.50, player max health x1.00, secondary respawn x1.00", "Hard",
      "=dpDifficulty - profile difficulty Multiplayer, game settings Multiplayer",
      "=dpDifficulty - in effect: damage to player x1.00, player max health x1.00, secondary respawn x1.00",
      "Multiplayer", "=dpDifficulty - profile difficulty Intermediate, game settings Intermediate",
      "=dpDifficulty - in effect: damage to player x1.25, player max health x1.00, secondary respawn x1.00",
      "Intermediate"}},
    // Intermediate matches speeds: the first press turns it off (the label offers it again), the
    // player's record left with the speed it matched (its wingman's ahead in the first frames),
    // the second on again. Debug rendering on and off: no aircraft ahead of the player by then,
    // so no speed-matching record to label.
    {"Speed Matching Info",
     {"=dpSpeedMatching - speed matching off; player strength 0.00, target speed 59.85", "Enable speed matching",
      "=dpSpeedMatching - speed matching on;", "Disable speed matching",
      "=dpSpeedMatching - debug rendering on: 0 speed-matching record(s)", "Disable debug rendering",
      "=dpSpeedMatching - debug rendering off", "Enable debug rendering"}},
    // The test mission's two cutscenes, then the pages' mission's own camera cut and spline pass,
    // each button in the mission's list order.
    {"Sequence Trigger",
     {"=dpSequenceTrigger - \"test_intro\" playing", "test_intro", "=dpSequenceTrigger - \"test_outro\" playing",
      "test_outro", "=twDebugPage - \"Sequence Trigger\" opened", "=dpSequenceTrigger - \"pages_river_view\" playing",
      "pages_river_view", "=dpSequenceTrigger - \"pages_spline_pass\" playing", "pages_spline_pass"}},
    // The sliders edit the bombing camera's live attributes (made after the page): its field of
    // view, pivot and offset, a step up each; the HUD sliders the "BombIndicator" element's floats,
    // each a step up from the record's value (which the slider shows as it is) and read back from
    // the element; its colour's red a step down, committed; "Save" writes the camera folder under
    // the run's design-source root.
    {"Bomb Camera Tweaker",
     {"Field of View = 38.000", "Field of View = 38.100", "Pivot Offset = 9.600", "Pivot Offset = 9.700",
      "Camera Offset = 19.600", "Camera Offset = 19.700", "Darkened Radius = 40.000",
      "=dpBombCamTweaker - \"BombIndicator\" value 0 = 41.000", "Darkened Radius = 41.000",
      "Darkness Height = -1.000", "=dpBombCamTweaker - \"BombIndicator\" value 2 = -0.900",
      "Darkness Height = -0.900", "Max Sight Radius Alt = 1500.000",
      "=dpBombCamTweaker - \"BombIndicator\" value 3 = 1501.000", "Max Sight Radius Alt = 1501.000",
      "Min Sight Radius Alt = 100.000", "=dpBombCamTweaker - \"BombIndicator\" value 4 = 101.000",
      "Min Sight Radius Alt = 101.000", "Max Sight Radius = 60.000",
      "=dpBombCamTweaker - \"BombIndicator\" value 5 = 61.000", "Max Sight Radius = 61.000",
      "Min Sight Radius = 8.000", "=dpBombCamTweaker - \"BombIndicator\" value 6 = 9.000", "Min Sight Radius = 9.000",
      "Minimum bombing height = 10.000", "=dpBombCamTweaker - \"BombIndicator\" value 8 = 11.000",
      "Minimum bombing height = 11.000", "Interpolate Speed = 2.000",
      "=dpBombCamTweaker - \"BombIndicator\" value 7 = 2.500", "Interpolate Speed = 2.500",
      "Transition Time = 0.000", "=dpBombCamTweaker - \"BombIndicator\" value 9 = 0.050", "Transition Time = 0.050",
      "=dpBombCamTweaker - \"BombIndicator\" colour 0 = 0xFEFFFFC0",
      "=Wrote database source file: design/database/global/camera/bombingcamera.db.xml",
      "Save bombingOffsets.xml"}},
    // The menu's "Kill" on the player's aircraft: it goes dying, the statistics count its death,
    // its death sequence starts the fall that ends on the ground: dead, the page's selection
    // dropped.
    // While it falls, the Blenheim (entity 22) selected by the slider and followed, its left
    // engine chosen from its menu: that engine alone goes, the other keeps it flying; then a
    // rectangle dragged round it kills it; the camera back on the player and the player selected
    // again before it dies.
    {"AI Entity",
     {"=dpAIEntity - killed entity 0\n", "=dpAIEntity - entity 0's death counted: 1",
      "=twDebugPage - \"AI Entity\" pointer on \"Select Entity = 0.000\"", "Toggle Follow Camera",
      "=dpAIEntity - Engine (hit location 2) of entity 22 destroyed, the aircraft flies on\n",
      "=Entity (22) is now a DyingAircraft.",
      "=dpAIEntity - the rectangle (250, 170) to (390, 250) killed 1 entity(ies)", "Toggle Follow Camera",
      "=twDebugPage - \"AI Entity\" pointer on \"Select Entity = 22.000\"",
      "=dpAIEntity - entity 0 died, selection dropped; its deaths 1"}},
};

std::vector<std::string> PressLines()
{
    std::vector<std::string> lines;
    for (const Press& press : kPresses)
    {
        lines.push_back("twDebugPageManager - overlay shown");
        lines.push_back(std::string("twDebugPage - \"") + press.page + "\" opened");
        for (const char* result : press.results)
            lines.push_back(result[0] == '=' ? std::string(result + 1)
                                             : std::string("twDebugPage - \"") + press.page + "\" activated \"" + result +
                                                   "\"");
    }
    // The pages' mission ends with the player's death: once the death fade is full, the failure
    // pause.
    lines.push_back("meInGameFocusObject - the player's death failed the mission: failure pause");
    return lines;
}

// The null device's run: each press left what it must, and the flight they changed ends
// elsewhere than a retail run of the same keys (no overlay, no presses).
TEST(DebugPagesControlsRun, EachPressChangesWhatItMustAndTheFlightWithIt)
{
    twScopedTempDir directory;
    const std::string frames = "-frames " + std::to_string(kLastFrame);
    const twGameRun development = ControlsRun("null", "-serve 127.0.0.1 -forcecd", frames, "null.txt", 240);
    ASSERT_TRUE(twRunEndedAsAsked(development, 0, kLastFrame));
    EXPECT_EQ(twPagesLinesMissingInOrder(development.log, PressLines()), "");
    EXPECT_NE(development.log.find("Entity (0) is now a DyingAircraft."), std::string::npos);
    EXPECT_EQ(development.log.find("Couldn't resolve death behaviour name"), std::string::npos);
    // The rectangle's kill is the Blenheim's only death: one engine of two did not kill it.
    EXPECT_EQ(development.log.find("Entity (22) is now a DyingAircraft."),
              development.log.rfind("Entity (22) is now a DyingAircraft."));
    // The bomb camera's Save wrote the live attributes the sliders stepped.
    const std::string saved = twReadFile("design/database/global/camera/bombingcamera.db.xml");
    // Each value as the slider showed it (a step of 0.1 once saved 38.101).
    EXPECT_NE(saved.find("\"Fov\" value=\"38.1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Pivot\" value=\"9.7\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Offset\" value=\"19.7\""), std::string::npos) << saved;
    const twGameRun retail = ControlsRun("null", "", frames, "retail.txt", 240);
    ASSERT_TRUE(twRunEndedAsAsked(retail, 0, kLastFrame));
    EXPECT_EQ(retail.log.find("twDebugPageManager - overlay"), std::string::npos);
    EXPECT_EQ(retail.log.find("Entity (0) is now a DyingAircraft."), std::string::npos);
    EXPECT_EQ(retail.log.find("failure pause"), std::string::npos);
    const std::string hash = twStateHash(development.log);
    EXPECT_FALSE(hash.empty());
    EXPECT_NE(hash, twStateHash(retail.log));
}

TEST(DebugPagesControlsRun, TheFramesHoldTheProbesAndMatchTheirReferences)
{
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    std::string frames;
    for (const auto& shot : kShots)
        frames += (frames.empty() ? "" : ",") + std::to_string(shot.frame);
    const twGameRun run = ControlsRun("headless", "-serve 127.0.0.1 -forcecd",
                                      "-screenshotframe " + frames + " -screenshotexit -screenshotdir shots", "gl.txt", 560);
    ASSERT_TRUE(twRunEndedAsAsked(run, 0)) << (twHeadlessRunHadNoGL(run.log) ? "no headless GL context" : "");
    ASSERT_FALSE(twHeadlessRunHadNoGL(run.log)) << "no headless GL context: the shots were not drawn by llvmpipe";
    twPagesCheckShots({std::begin(kShots), std::end(kShots)}, "data/recordings/debug_pages_controls_probes.txt",
                      twPagesSourceDir() + "/tests/game/Metagame/reference/debug_pages_controls_");
}
// Every frame of a "renderAllFrames" run is one simulated step: what it draws follows the steps,
// not the wall clock. A run whose wall clock jumps by up to ten seconds at each reading
// ("-jumpingClock", as a loaded machine's does between frames) draws the same frames as a plain
// one: the recording's two-frame presses of the bomb camera tweaker's sliders step them once (a
// held button's repeat timed by the wall clock stepped them again), the frame-rate counter
// counts the frames of a simulated second.
TEST(DebugPagesControlsRun, AJumpingWallClockDrawsTheSameFrames)
{
    twScopedTempDir directory;
    const std::string frames = "-screenshotframe 1936,2668 -screenshotexit -screenshotdir shots";
    const std::string here = std::filesystem::current_path().string();
    for (const char* folder : {"plain", "jumping"})
        std::filesystem::create_directories(std::string(folder) + "/shots");
    auto plain = std::async(std::launch::async, [&] {
        return ControlsRun("headless", "-serve 127.0.0.1 -forcecd", frames, here + "/plain.txt", 560, "plain");
    });
    const twGameRun jumping = ControlsRun("headless", "-serve 127.0.0.1 -forcecd", frames + " -jumpingClock",
                                          here + "/jumping.txt", 560, "jumping");
    const twGameRun run = plain.get();
    ASSERT_TRUE(twRunEndedAsAsked(run, 0)) << (twHeadlessRunHadNoGL(run.log) ? "no headless GL context" : "");
    ASSERT_TRUE(twRunEndedAsAsked(jumping, 0));
    ASSERT_FALSE(twHeadlessRunHadNoGL(run.log)) << "no headless GL context: the shots were not drawn by llvmpipe";
    EXPECT_EQ(twStateHash(jumping.log), twStateHash(run.log));
    EXPECT_NE(jumping.log.find("activated \"Field of View = 38.100\""), std::string::npos);
    for (const char* shot : {"shots/screenshot000.png", "shots/screenshot001.png"})
    {
        const twImageComparison comparison =
            twCompareFileWithReference(std::string("jumping/") + shot, std::string("plain/") + shot, 0);
        EXPECT_TRUE(comparison.sameSize && comparison.total == 640u * 360u && comparison.matching == comparison.total)
            << shot << ": same size " << comparison.sameSize << ", " << comparison.matching << " of " << comparison.total
            << " pixels equal, PSNR " << comparison.psnr << " dB";
    }
}
} // namespace pagescontrols
