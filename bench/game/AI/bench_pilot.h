#pragma once
// One pilot kind ("Pilot") in the logic-properties archive, as missions load them, with the
// global pursuit constants; made once per benchmark program.

#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"

// The pilot's archive index.
inline uint32_t benchPilotIndex()
{
    static const uint32_t index = [] {
        dbTypeManager* types = dbTypeManager::Instance();
        dbObjectManager* objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("global/ai/logicproperties");
        auto* pilot = static_cast<aiLogicProperties*>(types->CreateObject("aiLogicProperties", "Pilot"));
        pilot->ExpLevel = aiExperienceLevel_RookieMinus;
        pilot->Name = "Pilot";
        folder->AddObject(pilot, false);
        objects->GetRootFolder()->CreateFolderPath("global/ai")->AddObject(
            types->CreateObject("aiGlobalLogicProperties", "logicpropertiesglobal"), false);
        return aiLogicPropertiesArchive::CreateInstance()->FindIndexByName("Pilot");
    }();
    return index;
}
