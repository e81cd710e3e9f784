#include "Core/Main/CO_GameMain.h"
#include "Core/CO_LocalisedStrings.h"
#include "Localisation/CR_StringTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

TEST(CoDatabaseStartup, TheGameMainLoadsTheThreeDatabasesAndTheStringTables)
{
    const char* binary = getenv("TW_BINARY_DIR");
    const std::string data = std::string(binary != nullptr ? binary : ".") + "/data";
    twScopedTempDir directory;
    twLogCapture capture;
    twScopedEnvironment environment({"tarnwing", "-trace", "-dataroot", data, "-frames", "1"}, false);
    EXPECT_EQ(coGameMain(environment.Argc(), environment.Argv()), 0);
    const std::string text = capture.Text();
    EXPECT_THAT(text, HasSubstr("loaded startup/database/system.db.w32 into /system: 8 sub-folder(s), 27 object(s)"));
    EXPECT_THAT(text, HasSubstr("loaded gdata/database/volatile.db.w32 into /volatile: 1 sub-folder(s), 1 object(s)"));
    // "stringtables/demo", "input/Win32InputMapping", six effects in "input/rumbleeffects", the
    // collision and plane damage settings in "ai", and the collision records of the demo aircraft
    // (twelve each), lorry (three) and tank (four) in "collision/planes/{spitfire,hurricane,bf109}", "collision/vehicles/opel"
    // and "collision/vehicles/tiger",
    // eight weapon records in "weapons" and four load-outs in "weapons/loadouts"; the player
    // effects and intensity settings, thirteen more rumble effects, twelve shake records in
    // "camera/shakeeffects", three difficulty records in "difficulty", the destroyer's and the
    // bomber's turret load-outs in "swarms/turrets", the bomber's plane record, the "default" plane and "allPlanes" in "swarms/planes", the four demo planes' effect points in "swarms/planeEffectPoints", the flak gun's and the tank's records and the "default" records of "swarms/Vehicles", "swarms/Trains", "swarms/LittlePersons", "swarms/Spotlights" and "swarms/Ships", the soldier's record "Soldier" in "swarms/LittlePersons" and the destroyer's record in "swarms/Ships"; the enemy-kill-zone parameters in "ai"; the ace-kill tuning
    // (two parameter records and eight target types) in "ai/acekill"; the fire zones'
    // settings, the default fade times, the vignette, the stage settings and the trail manager, the list of particle effect files, the particle vertex-data size overrides, the speed lines' properties and the proximity birds' parameters in "effects" and the "default" pixel coverage in "effects/PixelCoverage"; the shader definitions in "shaders" (the start-up set, the debug primitives', the models', the deferred shading's, the terrain's forty-one (36 variants, 4 overdraw variants and the shadow depth), the clouds' seven, the cityscape's twelve (three sets of three, the impostor depth and two shadow shaders) and the twenty-three of the full-screen passes and overlays, the deferred point light, the two-bone skinning shader, the textured immediate shader the trails draw with and the lit smoke's two lighting passes the nine particle shaders, the UI host's 2-D shader and the nine plane shaders); the sound categories (a master with in-game effects, interface and music below it), four sound properties, the game sound settings, the ten interface sounds, the eight screen musics and the ground reverb filter in "sound"; the camera records in "camera" (globals, free look, look-to-target,
    // bombing camera and the follow cameras), five cockpit offsets and four hand-held camera modes;
    // the demo terrain's configuration and the default one in "terrains"; the default and the demo
    // mission's ambient-occlusion settings in "ssao"; the "Default" plane pack in "metagame/planepacks";
    // the loading screens' "LoadScreens" and the front end's "startupfonts" in "ui"; the level environments of "environment" (the
    // default, the demo level and the demo by night) and the sky dome's shader definition in "shaders";
    // the city's memory records ("default", "demo") and structure health in "cityscape", its LOD
    // distances in "cityscape/lods" and the demo's two structures in "cityscape/structures"; the
    // network message log's and the multiplayer scoreboard's config records in "hud"; the networked
    // play's tuning record "globals" in "network"; a cheat code
    // in each of "cheats" and "cheats_win32", the press unlocks "PressUnlocks", two front-end planes
    // in "metagame/planes", their two variants in "metagame/planevariants" and the menu order
    // "planeSelectOrder" in "metagame"; the demo's sound records (effects, ace kill, environment,
    // explosions, filters, planes, weapons, the test mission's music, the radio's breaker and
    // interference, the demo's two music tracks, the two default speakers, the pilot banter
    // settings and its two generic voice-over sets, the flares' and the flak shell's weapon sound
    // types) under "sound", the rain and snow effects and
    // the vertical sprite's shader definition; the reward manager's record; the landmarks' six
    // shader records, the crew definitions, the data vehicles', the goods train's and the searchlight's records, "allVehicles" in "swarms/Vehicles" and the ship and vehicle
    // sound types; the front end's video queue "intro" in "videoqueues" and the subtitle players
    // "intro" and "globe" in "subtitles/video"; the planes' decal shader "DiffuseNormalSpecDecal",
    // their decal textures "decalTextures", the shadow buffers' weapon shader "ShadowBuffer" and the
    // crews' two skinning shaders and their models' textured one; the plane view's three
    // environments in "environment/planes"; the three platform environment folders the start-up
    // validation names, empty; the multiplayer menus' thirteen pages in "ui/network/lan"; the
    // Blenheim's collision model and its nine hit locations in their folder, the HUD editor's two
    // marks, the rain splatter's shader record, the debrief's filters in "network/Filters", the
    // escort plane pack, the network error dialog's record in "ui/network", the plane packs'
    // seven mode folders, each with four map folders holding both packs, and the match options',
    // searching, browse results', login and leaderboard screens in "ui/network/screens", and the
    // vehicles' own shader record ("DiffuseNormalSpecular") and the unfogged immediate shader's;
    // the four network maps' mission records in "metagame/missions" and the Dover, Alps, London
    // and Berlin levels' terrain records; the deferred sun pass's shader record.
    EXPECT_THAT(text, HasSubstr("loaded gdata/database/global.db.w32 into /global: 140 sub-folder(s), 637 object(s)"));
    EXPECT_EQ(text.find("Unable to find object type"), std::string::npos);
    EXPECT_EQ(text.find("no input configuration"), std::string::npos);
    EXPECT_THAT(text, HasSubstr("DB_DEMO_WELCOME = \"Welcome to Tarnwing\""));
    EXPECT_THAT(text, HasSubstr("FS_DEMO_TITLE = \"Tarnwing\""));
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

TEST(CoLocalisedStrings, EmptyAndUnknownKeysGiveTheEmptyText)
{
    twLogCapture capture;
    EXPECT_STREQ(coLocalisedStrings_GetString("").c_str(), "");
    EXPECT_STREQ(coLocalisedStrings_GetString("NO_SUCH_KEY").c_str(), "");
    EXPECT_THAT(capture.Text(), HasSubstr("The string <NO_SUCH_KEY> was not localised."));
}
