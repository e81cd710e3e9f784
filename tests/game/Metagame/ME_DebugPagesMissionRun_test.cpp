// The debug pages over their own mission (data/missions/test_mission_pages: the test mission's
// placements over the demo level, with a two-engined Blenheim) in a real development run
// ("-serve <host> -forcecd", its road and rail network beside the waypoint loop):
// data/recordings/debug_pages_mission.txt opens the cityscape page
// and clicks the city until a placement is picked, then opens its pop-up menu; switches the
// waypoint page's waypoints and paths on; selects the player's aircraft on the AI entity page and
// turns its axes on; probes the ground on the ground mesh page; walks the HUD editor to a
// grouped element, moves the group and edits the element's first colour a step down and back
// (the edit pictured; the frame of the moved group draws the mission's script messages); selects the player on the scratch pad; then opens and
// closes every other page but the one-shot toggles; last it turns the waypoint page's road and
// rail switches on, walks the hand-held camera's four modes, presses a render switch twice, opens
// the HUD toggle twice, walks the physics tweaker's records round both ways and the full-screen
// effects' blur modes round, turns the avoidance page's switches and the environment page's
// day/night switch on and off again, moves the ocean's height to both ends of its slider and
// back, presses the dogfight page's hidden button (out of a dogfight), turns the file system's
// graph and the fire-zone and cloud pages' overlays on and off (the pointer passing through the
// fire zones' progress sliders, which leaves the zones alone), presses the colour page's four
// decal buttons and edits a colour twice, switches the follow camera tweaker's attribute set
// there and back, moves the camera information's two sliders a step and back, presses the
// profile's own difficulty and picks an aircraft on the occlusion-zone page, cycles its hit
// locations and clears the pick on empty sky, saves the follow camera tweaker's folder, turns
// the little people page's two switches and the projectiles page's switch on and off, walks the
// effects page's views and, by clicks, the swarm plane page's forced level and render mode round,
// walks the hand-held camera's rotational components round, turns its graph on and off and saves
// its modes, walks the sound page's views round, saves the HUD editor's moved element,
// switches the scratch pad's mode twice, turns every other render switch over and back, asks
// for the render targets' usage, edits the ocean's colour twice and, by clicks alone, picks the
// player's aircraft on the occlusion-zone page again, shows its cockpit and cycles that
// location's two zones round (the null device's run checks each press by what it left, as
// the page logged it, and the saved files). The frames it
// takes on the headless GL device hold the pixels of debug_pages_mission_probes.txt beside it
// and match their reference pictures ("reference/debug_pages_mission_<shot>.png" beside this
// file). The null device's run goes through the same pages, and ends on the state hash of a
// retail run of the same keys and clicks, which shows no overlay at all.
// The references are made anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R DebugPagesMissionRun
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"
#include "Database/DB_RTUTestSupport.h"
#include "ME_DebugPagesRunSupport.h"
#include "TW_ReferenceImage.h"

namespace pagesmission
{
std::string SourceDir() { return twPagesSourceDir(); }

// The recording's frames, in shot order, and what each shows.
const twPagesShot kShots[] = {
    {216, "cityscape_menu"}, {320, "waypoints"},   {406, "ai_entity_axes"},
    {510, "ground_probe"},   {604, "hud_element"}, {760, "hud_group_moved"},
    {772, "hud_editor_after"}, {806, "hud_colour_edit"}, {954, "scratch_pad"},
};
// The recording's last step, after the other pages have been opened and closed in turn and the
// waypoint page's road and rail switches, the hand-held camera's modes, a render switch, the HUD
// toggle, the physics tweaker's record walk, the forced blur mode, the avoidance overlay's switches
// the day/night switch, the ocean's height, the dogfight page's hidden button, the file system's
// graph switch, the fire-zone and cloud pages' overlay switches, the colour page, the follow
// camera tweaker, the camera information, the difficulty and the occlusion-zone page have been
// driven, the follow camera tweaker's folder saved, and the little people, effects, swarm plane
// and projectiles pages, the hand-held camera tweaker, the sound page, the HUD editor's save
// and the scratch pad's mode, the other render switches and the ocean's colour driven, and the
// occlusion zones cycled by clicks.
constexpr int kLastFrame = 7348;
// The frame of the run without a recording that shows the safe-area band over the flight.
constexpr int kBandFrame = 150;
const char* const kOtherPages[] = {
    "Difficulty",          "Squads",                 "Projectiles",
    "File System",         "Acekill occlusion zones", "Network Debugger",
    "Sequence Trigger",    "AI Avoidance Info",      "Dogfighting",
    "Full Screen Effects", "Sound Information",      "Swarm Plane Information",
    "Environment Information", "Water",              "Camera Information",
    "Player Statistics",   "Multiplayer Statistics", "Solvane Effects",
    "Bomb Camera Tweaker", "AI Plane Physics Tweaker", "Little People Info",
    "Follow Camera Tweaker", "Render Information",   "Speed Lines Effect Tweaks",
    "Speed Matching Info", "Handy Cam Tweaker",      "Fire Zone Info",
    "Color And Decals Information", "Cloud vs entity testing", "Profile",
    "Rumble"};

// A run of the pages' mission, replaying the recording (none when it is empty).
twGameRun PagesRun(const std::string& device, const std::string& mode, const std::string& extra,
                   const std::string& logName, int seconds, const std::string& recording = "debug_pages_mission.txt")
{
    const std::string build = twBinaryDir();
    const std::string replay =
        recording.empty() ? "" : "-inputReplay " + SourceDir() + "/data/recordings/" + recording + " ";
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(seconds) + build + "/tarnwing -trace " +
                            mode + " -bootlevel test_mission_pages -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 " + replay + extra,
                        logName);
}

std::vector<std::string> PageSequence()
{
    std::vector<std::string> sequence;
    for (const char* page : {"Cityscape Debug Page", "Waypoint Information", "AI Entity", "Ground Mesh Information"})
    {
        sequence.push_back("twDebugPageManager - overlay shown");
        sequence.push_back(std::string("twDebugPage - \"") + page + "\" opened");
        sequence.push_back("twDebugPageManager - overlay hidden");
    }
    // The HUD editor's group move hides the overlay and opens the page again when it ends.
    for (const char* line : {"twDebugPageManager - overlay shown", "twDebugPage - \"HUD Editor\" opened",
                             "twDebugPageManager - overlay hidden", "twDebugPage - \"HUD Editor\" opened",
                             "twDebugPageManager - overlay hidden", "twDebugPageManager - overlay shown",
                             "twDebugPage - \"Scratch Pad\" opened"})
        sequence.push_back(line);
    return sequence;
}

// The presses of the recording, per page, in order, and what each left: the pressed control's
// text after the press (a switch names its new state, the mode button the mode that comes next)
// and the lines the page logged of the state it acted on.
struct Press
{
    const char* page;
    std::vector<const char*> results;
};
const Press kPresses[] = {
    {"Waypoint Information", {"Disable waypoint rendering", "Disable path rendering"}},
    {"AI Entity", {"Toggle Draw Entity Axis"}},
    {"HUD Editor",
     {"Next Element", "Next Element", "Next Element", "Next Element", "Next Element", "Next Element", "Next Element",
      "Next Element", "Next Element", "Move EditorMarkers group",
      // The ring's first colour edited: red a step down (the step and the commit each write
      // it), then up again.
      "=dpHUDEditor - EditorMarkers.Ring colour 0: 0xFEFFFFFF", "=dpHUDEditor - EditorMarkers.Ring colour 0: 0xFEFFFFFF",
      "=dpHUDEditor - EditorMarkers.Ring colour 0: 0xFFFFFFFF", "=dpHUDEditor - EditorMarkers.Ring colour 0: 0xFFFFFFFF"}},
    {"Waypoint Information",
     {"=dpWaypointInfo - Road and rail network: 1 road segment(s), 2 junction(s), 1 rail segment(s)",
      "Disable road rendering",
      "=dpWaypointInfo - Road and rail network: 1 road segment(s), 2 junction(s), 1 rail segment(s)",
      "Disable rail rendering"}},
    // Four presses walk the four modes back to the one the camera had.
    {"Handy Cam Tweaker",
     {"Next Mode (WarSpeed)", "Next Mode (AceKill)", "Next Mode (Default)", "Next Mode (None)"}},
    // A render switch pressed twice is back as it was, label and switch.
    {"Render Information", {"Plane rendering disabled", "Plane rendering enabled"}},
    // The one-shot page opened twice: the HUD hidden by the first, shown again by the second
    // (closing the page in between undoes nothing).
    {"Toggle HUD", {"=dpToggleHUD - HUD hidden", "=dpToggleHUD - HUD shown"}},
    // Prev on the first record shows the last, Next on the last the first.
    {"AI Plane Physics Tweaker",
     {"=dpAIPlanePhysicsTweaker - record 5 of 6: Hurricane (AI)", "< Prev",
      "=dpAIPlanePhysicsTweaker - record 0 of 6: Spitfire (Player)", "Next >"}},
    // The forced blur mode round: the label names the mode the press set, the third back to none.
    {"Full Screen Effects", {"DepthOfField", "RadialBlur", "None"}},
    // Each overlay switch on and off again: the label names the press the switch takes next.
    {"AI Avoidance Info",
     {"Hide bounding boxes", "Show bounding boxes", "Hide candidate lists", "Show candidate lists"}},
    // The label names the state after the press.
    {"Environment Information", {"Day/Night: Night", "Day/Night: Day"}},
    // A slider activated names its value: the ocean's height stops at exactly 200 and -200, and
    // goes back to where it was.
    {"Water",
     {"Ocean Height = 0.000", "Ocean Height = 200.000", "Ocean Height = -200.000", "Ocean Height = 0.000"}},
    {"File System", {"Disable Graph", "Enable Graph"}},
    // The switch on and off, then the pointer through both zones' progress sliders and back to
    // the switch: neither slider, left unedited, writes its zone (checked below).
    {"Fire Zone Info",
     {"Disable debug rendering", "Enable debug rendering",
      "=twDebugPage - \"Fire Zone Info\" pointer on \"ID:392 MaxRadius:50.0 = 0.000\"",
      "=twDebugPage - \"Fire Zone Info\" pointer on \"ID:700 MaxRadius:200.0 = 25.000\"",
      "=twDebugPage - \"Fire Zone Info\" pointer on \"Enable debug rendering\""}},
    {"Cloud vs entity testing",
     {"Hide camera-entity tests", "Show camera-entity tests", "Hide entity-entity tests", "Show entity-entity tests"}},
    // The mission's aircraft carry no decal set, so the player's has no colour scheme: each decal
    // button and each step and commit of the colour edit (red up one, then down one) leave the
    // aircraft as it was.
    {"Color And Decals Information",
     {"=dpColorAndDecals - decal slot 0 unchanged: the player's aircraft has no colour scheme", "Next Decal 0",
      "=dpColorAndDecals - decal slot 1 unchanged: the player's aircraft has no colour scheme", "Next Decal 1",
      "=dpColorAndDecals - decal slot 2 unchanged: the player's aircraft has no colour scheme", "Next Decal 2",
      "=dpColorAndDecals - decal slot 3 unchanged: the player's aircraft has no colour scheme", "Next Decal 3",
      "=dpColorAndDecals - Diffuse Color 0 unchanged: the player's aircraft has no colour scheme",
      "=dpColorAndDecals - Diffuse Color 0 unchanged: the player's aircraft has no colour scheme",
      "=dpColorAndDecals - Diffuse Color 0 unchanged: the player's aircraft has no colour scheme",
      "=dpColorAndDecals - Diffuse Color 0 unchanged: the player's aircraft has no colour scheme"}},
    // The field of view slider shows the live set edited: the Spitfire's, the near-ground set's
    // after a switch, the Spitfire's again after the second.
    {"Follow Camera Tweaker",
     {"Field of View = 50.000", "=dpCamTweaker - editing the near ground attributes: Default_NEARGROUND",
      "Switch attribute set being edited", "Field of View = 55.000",
      "=dpCamTweaker - editing the current attributes: Spitfire", "Switch attribute set being edited",
      "Field of View = 50.000"}},
    // A Right and a Left on each slider: a step up and back (the slider names its value).
    {"Camera Information",
     {"Default Field of View = 50.000", "Default Field of View = 50.100", "Default Field of View = 50.000",
      "Slew Cam Speed = 1.000", "Slew Cam Speed = 1.010", "Slew Cam Speed = 1.000"}},
    // The profile's own difficulty pressed: the game selects its settings again, nothing changes
    // (another would change the flight, and the state compared with the retail run's).
    {"Difficulty", {"=dpDifficulty - profile difficulty Intermediate, game settings Intermediate", "Intermediate"}},
    // A click on the player's aircraft selects it (the first hit location shown); two presses
    // show the next two; a click on empty sky clears the selection.
    {"Acekill occlusion zones",
     {"=dpAceKillOcclusion - [Selected: Spitfire eID=0 pID=100]",
      "=dpAceKillOcclusion - Hit location: Cockpit (COL_Cockpit) [1/7]", "Cycle hit locations",
      "=dpAceKillOcclusion - Hit location: Engine (COL_Engine) [2/7]", "Cycle hit locations",
      "=dpAceKillOcclusion - no selection"}},
    // Save writes the camera folder, a file an object, under the run's design-source root.
    {"Follow Camera Tweaker",
     {"=Wrote database source file: design/database/global/camera/followcamerascollection.db.xml", "Save"}},
    {"Little People Info",
     {"Disable debug rendering", "Enable debug rendering", "Enable actor rendering", "Disable actor rendering"}},
    // Without cloud impostors the cloud view is the last before rendering again.
    {"Solvane Effects", {"Heap", "Modules", "Cloud: <no impostors>", "Rendering"}},
    // Clicks (the page takes no keys): the sixth on the forced level is back where it began, the
    // third on the render mode too; the label names what the next press sets.
    {"Swarm Plane Information",
     {"=dpSwarmPlane - pressed, now \"Force all planes to use LOD1\"",
      "=dpSwarmPlane - pressed, now \"Force all planes to use LOD2\"",
      "=dpSwarmPlane - pressed, now \"Force all planes to use LOD3\"",
      "=dpSwarmPlane - pressed, now \"Force all planes to use LOD4\"",
      "=dpSwarmPlane - pressed, now \"Do not force the LOD\"",
      "=dpSwarmPlane - pressed, now \"Force all planes to use LOD0\"",
      "=dpSwarmPlane - pressed, now \"Render Damage\"", "=dpSwarmPlane - pressed, now \"Render Without Damage\"",
      "=dpSwarmPlane - pressed, now \"Render Plane as usual\""}},
    {"Projectiles", {"Don't Render Bullets", "Render Bullets"}},
    // Thirteen presses bring the current mode's components back to where they were.
    {"Handy Cam Tweaker",
     {"RotationalComponents (3)", "RotationalComponents (4)", "RotationalComponents (5)", "RotationalComponents (6)",
      "RotationalComponents (7)", "RotationalComponents (8)", "RotationalComponents (9)", "RotationalComponents (10)",
      "RotationalComponents (11)", "RotationalComponents (12)", "RotationalComponents (0)", "RotationalComponents (1)",
      "RotationalComponents (2)", "Disable camera change graph", "Render camera change graph",
      "=Wrote database source file: design/common/database/cameraeffects.db.xml", "Save"}},
    // Seven views: the music controls only in the fourth, the engine sliders in the fifth, the
    // seventh press back to the first with none shown.
    {"Sound Information",
     {"=dpSoundInfo - view 1: 0 music and 0 engine control(s) shown", "View",
      "=dpSoundInfo - view 2: 0 music and 0 engine control(s) shown", "View",
      "=dpSoundInfo - view 3: 0 music and 0 engine control(s) shown", "View",
      "=dpSoundInfo - view 4: 6 music and 0 engine control(s) shown", "View",
      "=dpSoundInfo - view 5: 0 music and 3 engine control(s) shown", "View",
      "=dpSoundInfo - view 6: 0 music and 0 engine control(s) shown", "View",
      "=dpSoundInfo - view 0: 0 music and 0 engine control(s) shown", "View"}},
    {"HUD Editor", {"=Wrote database source file: design/database/global/hud/editormarkers.ring.db.xml", "Save to database"}},
    {"Scratch Pad", {"=dpScratchPad - mode 0", "Switch Mode", "=dpScratchPad - mode 1", "Switch Mode"}},
    // Each switch over and back (the label names the state after the press; the normal map
    // overdraw starts off); the usage is logged a frame after the targets are counted.
    {"Render Information",
     {"Plane shadow rendering disabled", "Plane shadow rendering enabled", "Terrain rendering disabled",
      "Terrain rendering enabled", "Terrain normal map overdraw enabled", "Terrain normal map overdraw disabled",
      "Cityscape rendering disabled", "Cityscape rendering enabled", "Plane body rendering disabled",
      "Plane body rendering enabled", "Landmark rendering disabled", "Landmark rendering enabled",
      "Vehicle rendering disabled", "Vehicle rendering enabled", "Flak Guns rendering disabled",
      "Flak Guns rendering enabled", "Weapons rendering disabled", "Weapons rendering enabled",
      "Infantry rendering disabled", "Infantry rendering enabled", "Sky rendering disabled", "Sky rendering enabled",
      "Print Render Target Usage", "=Render Target Stats:"}},
    // The edit starts from the ocean's live colour (0.12, 0.22, 0.29, 1 taken as 30, 56, 73, 255):
    // red one up, committed, then one down, committed (the step and the commit each write it).
    {"Water",
     {"=dpWater - ocean colour 0.1216 0.2196 0.2863 1.0000", "=dpWater - ocean colour 0.1216 0.2196 0.2863 1.0000",
      "=dpWater - ocean colour 0.1176 0.2196 0.2863 1.0000", "=dpWater - ocean colour 0.1176 0.2196 0.2863 1.0000"}},
    // Clicks alone: the player's aircraft picked (its first location), "Cycle hit locations" to
    // its cockpit, whose two zones bring "Cycle occlusion zones" up; two clicks on that show the
    // second zone and wrap to the first; empty sky clears the pick.
    {"Acekill occlusion zones",
     {"=dpAceKillOcclusion - [Selected: Spitfire eID=0 pID=100]",
      "=dpAceKillOcclusion - Hit location: Cockpit (COL_Cockpit) [1/7]",
      "=twDebugPage - \"Acekill occlusion zones\" pointer on \"Cycle occlusion zones\"",
      "=dpAceKillOcclusion - Occlusion zone: 1/1", "=dpAceKillOcclusion - Occlusion zone: 0/1",
      "=dpAceKillOcclusion - no selection"}},
};

// The value of the named attribute between the opener's first place and the next closer ("" when
// there is none).
std::string SavedAttributeAfter(const std::string& text, const std::string& opener, const std::string& closer,
                                const std::string& attribute)
{
    const size_t begin = text.find(opener);
    if (begin == std::string::npos)
        return "";
    const std::string key = "<dbAttribute name=\"" + attribute + "\" value=\"";
    const size_t at = text.find(key, begin);
    if (at == std::string::npos || at > text.find(closer, begin))
        return "";
    const size_t value = at + key.size();
    return text.substr(value, text.find('"', value) - value);
}

// The value of the named attribute in the saved collection's element whose "Name" is the given
// one ("" when there is none).
std::string SavedCameraAttribute(const std::string& text, const std::string& camera, const std::string& attribute)
{
    const size_t name = text.find("<dbAttribute name=\"Name\" value=\"" + camera + "\" />");
    const size_t element = name != std::string::npos ? text.rfind("<dbVectorElement ", name) : std::string::npos;
    if (element == std::string::npos)
        return "";
    const std::string key = "<dbAttribute name=\"" + attribute + "\" value=\"";
    const size_t at = text.find(key, element);
    const size_t end = text.find("</dbVectorElement>", element);
    if (at == std::string::npos || at > end)
        return "";
    const size_t begin = at + key.size();
    return text.substr(begin, text.find('"', begin) - begin);
}
std::vector<std::string> PressLines()
{
    std::vector<std::string> lines;
    for (const Press& press : kPresses)
        for (const char* result : press.results)
            lines.push_back(result[0] == '=' ? std::string(result + 1)
                                             : std::string("twDebugPage - \"") + press.page + "\" activated \"" + result + "\"");
    return lines;
}

// The error lines the pages' floor logged itself (script reports reach the log through the
// message list at INFO and are the mission's own).
std::string PagesErrorLines(const std::string& log)
{
    std::string lines;
    for (size_t begin = 0; begin < log.size();)
    {
        size_t end = log.find('\n', begin);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(begin, end - begin);
        if (line.rfind("game/DevSupport/", 0) == 0 && line.find("\t: ERROR") != std::string::npos)
            lines += line + "\n";
        begin = end + 1;
    }
    return lines;
}

TEST(DebugPagesMissionRun, TheMissionLoadsItsTwoEnginedAircraftItsCityAndItsLakes)
{
    twScopedTempDir directory;
    const twGameRun run = PagesRun("null", "-serve 127.0.0.1 -forcecd", "-frames 60", "load.txt", 300);
    ASSERT_TRUE(twRunEndedAsAsked(run, 0, 60));
    // Its collision records bind both engines' hit boxes: none is dropped from the model.
    EXPECT_EQ(run.log.find("HitLocationTemplate ["), std::string::npos);
    EXPECT_EQ(run.log.find("global/collision/planes/Blenheim is not in the database"), std::string::npos);
    EXPECT_NE(run.log.find("Load Plane: Blenheim"), std::string::npos);
    EXPECT_NE(run.log.find("Cityscape mem settings for demo"), std::string::npos);
    EXPECT_NE(run.log.find("water: 2 lake(s), 1 river(s)"), std::string::npos);
}

TEST(DebugPagesMissionRun, TheFramesHoldTheProbesAndMatchTheirReferences)
{
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    std::string frames;
    for (const auto& shot : kShots)
        frames += (frames.empty() ? "" : ",") + std::to_string(shot.frame);
    const twGameRun run = PagesRun("headless", "-serve 127.0.0.1 -forcecd",
                                   "-screenshotframe " + frames + " -screenshotexit -screenshotdir shots", "gl.txt", 540);
    // The pictures are llvmpipe's: a machine without a headless GL context fails here too.
    ASSERT_TRUE(twRunEndedAsAsked(run, 0)) << (twHeadlessRunHadNoGL(run.log) ? "no headless GL context" : "");
    ASSERT_FALSE(twHeadlessRunHadNoGL(run.log)) << "no headless GL context: the shots were not drawn by llvmpipe";
    EXPECT_EQ(twPagesLinesMissingInOrder(run.log, PageSequence()), "");
    // The messages the group-moved frame draws while the overlay is hidden: the mission's script
    // reports, listed as they came.
    EXPECT_EQ(twPagesLinesMissingInOrder(run.log, {"twDebugPage - \"HUD Editor\" activated \"Move EditorMarkers group\"",
                                                   "<script> WARNING: Event <ApproachingBridge> was not received by anything!",
                                                   "<script> WARNING: Event <TimerWarning> was not received by anything!",
                                                   "coScreenshot - frame 760 written"}),
              "");
    EXPECT_EQ(PagesErrorLines(run.log), "");
    twPagesCheckShots({std::begin(kShots), std::end(kShots)}, "data/recordings/debug_pages_mission_probes.txt",
                      SourceDir() + "/tests/game/Metagame/reference/debug_pages_mission_");
}

// The safe-area band in a drawn development run: the live database link, on a port of the test's
// own ("rtuport"), turns the game state's "EnableVisibleUnsafeArea" on in the first frames; the
// flight's frames then carry the four bands over the world (no page shown). Nothing of the
// simulation changes: the run's state hash is a plain run's.
TEST(DebugPagesMissionRun, TheLiveLinkTurnsTheSafeAreaBandOnOverTheFlight)
{
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    dbRTUFakeTool tool;
    ASSERT_TRUE(tool.peer.IsListening());
    std::thread thread([&tool] {
        tool.Run(2, dbRTUScript().Set("global/GameState", "EnableVisibleUnsafeArea", "true").Bytes(), false, 120000);
    });
    const std::string link = "-serve 127.0.0.1 -forcecd -rtu 127.0.0.1 -rtuport " + std::to_string(tool.peer.Port());
    const twGameRun run = PagesRun("headless", link,
                                   "-frames " + std::to_string(kBandFrame + 1) + " -screenshotframe " +
                                       std::to_string(kBandFrame) + " -screenshotdir shots",
                                   "band.txt", 300, "");
    thread.join();
    ASSERT_TRUE(twRunEndedAsAsked(run, 0, uint32_t(kBandFrame + 1)))
        << (twHeadlessRunHadNoGL(run.log) ? "no headless GL context" : "");
    ASSERT_FALSE(twHeadlessRunHadNoGL(run.log)) << "no headless GL context: the shot was not drawn by llvmpipe";
    EXPECT_TRUE(tool.sawHello);
    EXPECT_EQ(twPagesLinesMissingInOrder(
                  run.log, {"Got set attribute - obj path: global/GameState, attribute name: EnableVisibleUnsafeArea",
                            "coScreenshot - frame " + std::to_string(kBandFrame) + " written"}),
              "");
    EXPECT_EQ(run.log.find("Failed to"), std::string::npos);
    twPagesCheckShots({{kBandFrame, "safe_area_band"}}, "data/recordings/debug_pages_band_probes.txt",
                      SourceDir() + "/tests/game/Metagame/reference/debug_pages_mission_");

    const twGameRun plain = PagesRun("null", "-serve 127.0.0.1 -forcecd -rtu 127.0.0.1 -rtuport 0",
                                     "-frames " + std::to_string(kBandFrame + 1), "plain.txt", 300, "");
    ASSERT_TRUE(twRunEndedAsAsked(plain, 0, uint32_t(kBandFrame + 1)));
    EXPECT_NE(plain.log.find("Database real time updates are off (port 0)"), std::string::npos);
    EXPECT_FALSE(twStateHash(run.log).empty());
    EXPECT_EQ(twStateHash(run.log), twStateHash(plain.log));
}

// The null device's run of the same recording goes through the same pages, then opens and closes
// every other page in turn. The overlay, its picks and HUD edits change no simulation: the
// development run ends on the state hash of a retail run of the same keys and clicks, which
// makes no overlay.
TEST(DebugPagesMissionRun, TheNullDeviceGoesThroughTheSamePagesAndTheOverlayChangesNoState)
{
    twScopedTempDir directory;
    const std::string frames = "-frames " + std::to_string(kLastFrame + 10);
    const twGameRun development =
        PagesRun("null", "-serve 127.0.0.1 -forcecd", frames + " -designsource design", "null.txt", 240);
    ASSERT_TRUE(twRunEndedAsAsked(development, 0, kLastFrame + 10));
    std::vector<std::string> sequence = PageSequence();
    sequence.push_back("twDebugPageManager - overlay hidden");
    for (const char* page : kOtherPages)
    {
        sequence.push_back("twDebugPageManager - overlay shown");
        sequence.push_back(std::string("twDebugPage - \"") + page + "\" opened");
        sequence.push_back("twDebugPageManager - overlay hidden");
    }
    for (const char* page : {"Waypoint Information", "Handy Cam Tweaker", "Render Information", "Toggle HUD", "Toggle HUD",
                             "AI Plane Physics Tweaker", "Full Screen Effects", "AI Avoidance Info",
                             "Environment Information", "Water", "Dogfighting", "File System", "Fire Zone Info",
                             "Cloud vs entity testing", "Color And Decals Information", "Follow Camera Tweaker",
                             "Camera Information", "Difficulty", "Acekill occlusion zones", "Follow Camera Tweaker",
                             "Little People Info", "Solvane Effects", "Swarm Plane Information", "Projectiles",
                             "Handy Cam Tweaker", "Sound Information", "HUD Editor", "Scratch Pad", "Render Information", "Water",
                             "Acekill occlusion zones"})
    {
        sequence.push_back("twDebugPageManager - overlay shown");
        sequence.push_back(std::string("twDebugPage - \"") + page + "\" opened");
        sequence.push_back("twDebugPageManager - overlay hidden");
    }
    EXPECT_EQ(twPagesLinesMissingInOrder(development.log, sequence), "");
    EXPECT_EQ(twPagesLinesMissingInOrder(development.log, PressLines()), "");
    // A pass through a fire zone's progress slider leaves the zone alone.
    EXPECT_EQ(development.log.find("dpFireZones - "), std::string::npos);
    // Out of a dogfight the page hides its one button: the press on it does nothing.
    EXPECT_EQ(development.log.find("twDebugPage - \"Dogfighting\" activated"), std::string::npos);
    // The saved collection holds the field of view the tweaker showed for each set it edited.
    const std::string saved = twReadFile("design/database/global/camera/followcamerascollection.db.xml");
    EXPECT_EQ(SavedCameraAttribute(saved, "Spitfire", "Fov"), "50");
    EXPECT_EQ(SavedCameraAttribute(saved, "Default_NEARGROUND", "Fov"), "55");
    // The hand-held camera's modes as one file: the current mode's components as they ended.
    const std::string modes = twReadFile("design/common/database/cameraeffects.db.xml");
    EXPECT_EQ(SavedAttributeAfter(modes, "<dbNamedObject name=\"Default\" type=\"gfxHandyCamMode\">", "</dbNamedObject>",
                                  "RotationalComponents"),
              "2");
    // The HUD element where the group move left it: twenty Lefts and twelve Ups of 0.002 of the
    // screen from (85, 64) on the wide screen.
    const std::string hud = twReadFile("design/database/global/hud/editormarkers.ring.db.xml");
    const auto coordinate = [&](const char* axis) {
        const std::string value = SavedAttributeAfter(hud, "<dbAttribute name=\"Position_Widescreen\">", "</dbAttribute>", axis);
        return value.empty() ? -1.0 : std::strtod(value.c_str(), nullptr);
    };
    EXPECT_NEAR(coordinate("x"), 81.0, 1e-3);
    EXPECT_NEAR(coordinate("y"), 61.6, 1e-3);
    EXPECT_EQ(PagesErrorLines(development.log), "");
    EXPECT_EQ(development.log.find("aiRoadAndRailMap:"), std::string::npos) << "the network's ids are all good";
    const twGameRun retail = PagesRun("null", "", frames, "retail.txt", 240);
    ASSERT_TRUE(twRunEndedAsAsked(retail, 0, kLastFrame + 10));
    EXPECT_EQ(retail.log.find("twDebugPageManager - overlay"), std::string::npos);
    const std::string hash = twStateHash(development.log);
    EXPECT_FALSE(hash.empty());
    EXPECT_EQ(hash, twStateHash(retail.log));
}
} // namespace pagesmission
