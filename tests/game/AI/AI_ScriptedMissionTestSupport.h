#pragma once
// A demo mission as the build packs it, started with the data tree's master scripts.

#include <sys/stat.h>

#include <string>

#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_MissionTestSupport.h"

class twScriptedMissionFixture : public twMissionFixture
{
protected:
    // Copies the master scripts into "scripts/", makes the script environment and the mission and
    // starts the loaded spec. False when the environment cannot be made.
    bool StartWithMasterScripts()
    {
        mkdir("scripts", 0755);
        const std::string data = twBinaryDir() + "/../../data/scripts/";
        for (const char* name : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
            WriteText((std::string("scripts/") + name).c_str(), twReadFile(data + name));
        if (!aiScriptManager_CreateEnvironment())
            return false;
        aiMission::CreateInstance();
        aiScriptManager_StartMission(spec);
        return true;
    }
};
