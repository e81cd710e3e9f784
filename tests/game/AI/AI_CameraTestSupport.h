#pragma once
// Hand-held camera modes in the object database for the tests that switch modes by name.

#include <initializer_list>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"

// Puts modes of those names (default values) into "global/camera/handycammodes".
inline dbFolder* twAddHandyCamModes(std::initializer_list<const char*> names)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/camera/handycammodes");
    for (const char* name : names)
    {
        gfxHandyCamMode* mode = new gfxHandyCamMode();
        mode->SetName(name);
        folder->AddObject(mode, false);
    }
    return folder;
}

// The hand-held camera lets go of its modes, then the folder's modes go.
inline void twRemoveHandyCamModes()
{
    gfxCamera_GetHandyCamManipulator()->Reset();
    if (dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/camera/handycammodes"))
        folder->DeleteObjects();
}
