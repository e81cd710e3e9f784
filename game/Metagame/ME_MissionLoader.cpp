#include "Metagame/ME_MissionLoader.h"

namespace
{
const char* const kStepNames[meMissionLoader::kStepCount + 1] = {
    "Create RTU Folder",
    "Initialise Cutscene Manager",
    "Initialise Job Collision Model Manager",
    "IntitialiseParticleEffectManager",
    "Cache Common and Mission",
    "LUA",
    "InGameFlowNode (1)",
    "Waiting for Mission",
    "Mission String Tables",
    "MissionSpec",
    "Prepare Network",
    "Waiting for Common",
    "Sound (1)",
    "Planet Environment",
    "Effects (1)",
    "Cutscenes (1)",
    "Common String Tables",
    "Common Lua Scripts",
    "Bomb Effects",
    "HUD Fonts 1",
    "HUD Fonts 2",
    "HUD Fonts 3",
    "HUD Fonts 4",
    "CommonMissionEnd",
    "Weapons",
    "Cache Little People",
    "Spotlights",
    "Planet Environment (Water)",
    "Planet Environment (Cityscape)",
    "Planet Environment (Terrain)",
    "Plane Shadows",
    "Wait For City",
    "Swarm Manager",
    "InGameCommon (Init)",
    "Physics",
    "Network",
    "Statistics",
    "In-game front end",
    "Cutscenes (2)",
    "Debug (1)",
    "Effect Listeners",
    "Effects (2)",
    "Light Manager",
    "Full Screen Effects",
    "Landmarks",
    "Streamed Vehicle Resolve",
    "Streamed Train Resolve",
    "Streamed Spotlight Resolve",
    "Streamed Ship Resolve",
    "Streamed Plane Resolve",
    "Wait For Water",
    "Wait For Low Detail Landmark",
    "Entity Manager",
    "Job Collision Model Manager",
    "God Batch",
    "Pilot Banter",
    "Cut Scene Manager",
    "Stats Begin",
    "Clouds",
    "Camera Manager",
    "Lua Scripts",
    "NetworkConnection",
    "Render States",
    "Scene Shadows",
    "Wait for in-game front end",
    "HUD",
    "Sound (2)",
    "Debug (2)",
    "InGameCommon (Finish)",
    "Wait For City Models",
    "Waiting...",
    "Completed",
};
} // namespace

meMissionLoader::meMissionLoader() : m_index(new int32_t(0)) {}

meMissionLoader::~meMissionLoader()
{
    UnloadWorld(*m_index);
    UnloadLevel(*m_index);
    delete m_index;
}

const char* meMissionLoader::GetStepName(int32_t index)
{
    if (index < 0 || index > kStepCount)
        return "";
    return kStepNames[index];
}

bool meMissionLoader::Step()
{
    if (*m_index < kStepCount)
        ++*m_index;
    return *m_index == kStepCount;
}

void meMissionLoader::FinishLoad() {}

void meMissionLoader::UnloadWorld(int32_t) {}

void meMissionLoader::UnloadLevel(int32_t) {}
