/*
 * Fills the shared object manager with one pilot and one global properties object, then recreates
 * the logic-properties archive; the destructor takes both down again. All of this is process-wide
 * state, so two of these helpers must not live at the same time.
 */
#pragma once
// A logic-properties archive of one pilot kind ("Pilot", its own fall-back) and the global
// pursuit constants, for tests whose aircraft think with logic properties.

#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"

class twPilotArchive
{
public:
    twPilotArchive()
    {
        dbTypeManager* types = dbTypeManager::Instance();
        m_objects = dbObjectManager::Instance();
        types->SetObjectManager(m_objects);
        types->ResolveAll();
        // Drops whatever the shared manager still holds from earlier tests.
        m_objects->Clear();
        dbFolder* folder = m_objects->GetRootFolder()->CreateFolderPath("global/ai/logicproperties");
        auto* pilot = static_cast<aiLogicProperties*>(types->CreateObject("aiLogicProperties", "Pilot"));
        pilot->ExpLevel = aiExperienceLevel_RookieMinus;
        pilot->Name = "Pilot";
        folder->AddObject(pilot, false);
        m_objects->GetRootFolder()->CreateFolderPath("global/ai")->AddObject(
            types->CreateObject("aiGlobalLogicProperties", "logicpropertiesglobal"), false);
        // An earlier archive is replaced only after both objects are in their folders, so the new
        // one is created with them in place.
        aiLogicPropertiesArchive::DestroyInstance();
        aiLogicPropertiesArchive::CreateInstance();
    }
    ~twPilotArchive()
    {
        // Reverse of construction: the archive goes before the objects.
        aiLogicPropertiesArchive::DestroyInstance();
        m_objects->Clear();
    }
    twPilotArchive(const twPilotArchive&) = delete;
    twPilotArchive& operator=(const twPilotArchive&) = delete;

    // The pilot's archive index.
    static uint32_t PilotIndex() { return aiLogicPropertiesArchive::GetInstance()->FindIndexByName("Pilot"); }

private:
    dbObjectManager* m_objects = nullptr;
};
