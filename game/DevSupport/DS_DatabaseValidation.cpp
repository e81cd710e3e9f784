/*
 * Checks the loaded database for records that should not have been checked in as they are and
 * reports through the log, giving no result back. Run does not ask IsWanted itself, so the caller
 * has to, and the object manager must be filled first.
 */
#include "DevSupport/DS_DatabaseValidation.h"

#include "Collision/CN_CollisionSettings.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

bool dsDatabaseValidation_IsWanted() { return !enEnvironment_IsRetail() && !enEnvironment_IsForceCD(); }

void dsDatabaseValidation_Run()
{
    for (const char* folder : {"global/environment", "global/environment_360", "global/environment_ps3",
                               "global/environment_win32"})
        dsDatabaseValidation_ValidateEnvironmentFolder(folder);
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    // No manager, no such record or a record of another class all give null here, and the check is
    // then skipped without a message.
    const cnCollisionSettings* collision =
        objects != nullptr ? dynamic_cast<const cnCollisionSettings*>(objects->FindObjectByPath("global/ai/CollisionSettings"))
                           : nullptr;
    if (collision != nullptr && collision->BreakApart.ForceDeathType.length() != 0)
        crLog_Error("global/ai/CollisionSettings/BreakApart/ForceDeathType should not be checked in as it has an "
                    "override value set");
}

void dsDatabaseValidation_ValidateEnvironmentFolder(const char* path)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* folder = objects != nullptr ? objects->FindObject(path) : nullptr;
    // A missing object manager ends here too, reported as a missing folder; the return keeps the
    // loop off the null pointer.
    if (folder == nullptr)
    {
        crLog_Fatal("Failed to find environments folder %s", path);
        return;
    }
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        if (const auto* level = dynamic_cast<const gfxLevelEnvironmentSettings*>(folder->GetObjectAt(i)))
            gfxLevelEnvironmentSettings_ValidateFarClip(*level);
}
