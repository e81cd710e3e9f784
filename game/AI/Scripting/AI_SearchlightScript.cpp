// Searchlights on the main thread: making the components, the entity hooks, the ships'
// spotlights and the operations scripts call.

#include <algorithm>
#include <cmath>
#include <string>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_NamedObject.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kSearchlightScriptPi = 3.14159265358979f;

// Scripts name entities by placement id, while the lights store entity ids. Script operations
// convert through here on the way in, and aiSpotlight_GetTargetID converts back on the way out.
aiEntity* FindByPlacement(int32_t placementId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->FindEntityByPlacementId(placementId) : nullptr;
}

// The entity's first Spotlight component; null (and the count 0) without one.
aiSpotlight* FirstLight(const aiEntity& entity)
{
    // The count decides, so callers need only test the result for null. Further lights on the same
    // entity are not reached through this helper.
    uint32_t count = 0;
    aiSpotlight* lights = aiSpotlight_GetComponents(entity, &count);
    return count != 0 ? lights : nullptr;
}

void StartAngles(aiSpotlight& light)
{
    // Makes the present angles the start of the next move, so that it begins where the light now
    // points.
    light.startPitch = light.currentPitch;
    light.startYaw = light.currentYaw;
    light.moveFinished = 1;
}
} // namespace

aiSpotlight* aiSpotlight_GetComponents(const aiEntity& entity, uint32_t* count)
{
    // The pointer is to the first component only. Others are reached through the array's At, which
    // knows the spacing between them.
    const aiEntityComponentArray lights = aiEntityComponentArray::FromComponent(entity, aiEntityComponentType_Spotlight);
    *count = lights.first != nullptr ? lights.count : 0;
    return static_cast<aiSpotlight*>(lights.first);
}

void aiSpotlight_UpdateEntity(aiEntity& entity, float dt)
{
    const aiEntityComponentArray lights = aiEntityComponentArray::FromComponent(entity, aiEntityComponentType_Spotlight);
    if (lights.first == nullptr)
        return;
    aiSpotlightOwner owner;
    // The owner's pose is read once, so all its lights are updated against the same matrix and
    // position.
    owner.world = entity.GetWorldMatrix();
    owner.position = entity.GetPosition();
    for (uint32_t i = 0; i < lights.count; ++i)
        aiSpotlight_Update(*static_cast<aiSpotlight*>(lights.At(i)), owner, dt);
}

// ---------------------------------------------------------------------------
// Entity hooks

void aiSpotlight_OnSearchlightActivated(aiEntity& entity)
{
    // An entity without a spotlight is ignored silently here, unlike in the script operations
    // below.
    if (aiSpotlight* light = FirstLight(entity))
        aiSpotlight_SetState(*light, aiSpotlightState_Searching);
}

void aiSpotlight_OnSearchlightDeactivated(aiEntity& entity)
{
    aiSpotlight* light = FirstLight(entity);
    if (light == nullptr)
        return;
    // State and target are read before the light is switched off. Only a locked light has a hold
    // on its target to give up, and the entity layer is told which target that was.
    if (light->state == aiSpotlightState_Locked)
        aiEntityModify::LoseConedTarget(entity.GetId(), light->conedTarget);
    aiSpotlight_SetState(*light, aiSpotlightState_Off);
}

void aiSpotlight_SetShipLights(aiEntity& ship, int32_t state)
{
    uint32_t count = 0;
    aiSpotlight* lights = aiSpotlight_GetComponents(ship, &count);
    const aiEntityComponentArray array = aiEntityComponentArray::FromComponent(ship, aiEntityComponentType_Spotlight);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A zero stride offers no way to step through the array, so the first component is used
        // instead.
        aiSpotlight* light = array.stride != 0 ? static_cast<aiSpotlight*>(array.At(i)) : lights;
        aiSpotlight_SetState(*light, state);
    }
}

// ---------------------------------------------------------------------------
// Ship spotlights

const aiShipSpotlightProperties* aiShipSpotlights_FindProperties(const char* shipName)
{
    dbObjectManager* database = dbObjectManager::GetInstance();
    const char* folderPath = "global/swarms/ships";
    // The folder is looked up on its own first, so that an absent database or folder gives a
    // different warning from a ship that is not in it.
    dbNamedObject* folder = database != nullptr ? database->FindObjectByPath(folderPath) : nullptr;
    if (folder == nullptr)
    {
        crLog_Warning("Couldn't read in DB data for %s", shipName);
        return nullptr;
    }
    // For a ship named "Example" the path is "global/swarms/ships/Example"; a null name leaves
    // nothing after the last slash.
    const std::string path = std::string(folderPath) + "/" + (shipName != nullptr ? shipName : "");
    dbNamedObject* found = database->FindObjectByPath(path.c_str());
    // The type check is what makes the static_cast below valid, since a path can lead to an object
    // of another type.
    if (found == nullptr || found->GetObjectType() == nullptr ||
        !found->GetObjectType()->IsA(aiShipSpotlightProperties::GetStaticObjectType()))
    {
        crLog_Warning("Couldn't find the ship %s, under path %s.", shipName, folderPath);
        return nullptr;
    }
    return static_cast<const aiShipSpotlightProperties*>(found);
}

uint32_t aiShipSpotlights_Count(const char* shipName, const aiShipSpotlightProperties* properties, uint32_t locators)
{
    // Zero and negative numbers must stop here: -1 converted to unsigned would be 4294967295, and
    // the minimum below would then return every locator.
    if (properties == nullptr || properties->NumberOfSpotlights <= 0)
        return 0;
    const uint32_t wanted = uint32_t(properties->NumberOfSpotlights);
    // A mismatch is logged but not fatal, and the smaller number wins: 4 wanted with 3 locators
    // gives 3, and 2 wanted with 5 locators gives 2.
    if (wanted != locators)
        crLog_Error("Ship [%s] has [%d] spotlight locators in the artwork but has [%d] spotlights set in the database.",
                    shipName, int32_t(locators), properties->NumberOfSpotlights);
    return std::min(wanted, locators);
}

// ---------------------------------------------------------------------------
// Script operations

void aiSpotlight_TurnOff(int32_t entityId)
{
    // The operations that change a light share this order of checks: a missing entity is reported,
    // a dead or dying one is ignored silently, and only then is a missing light reported. A script
    // may therefore go on addressing a searchlight that has been destroyed without causing
    // messages.
    aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_Deactivate(%d) - Entity not found!", entityId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_Deactivate(%d) - Entity is not a spotlight", entityId);
        return;
    }
    aiSpotlight_SetState(*light, aiSpotlightState_Off);
}

void aiSpotlight_SetFixedDirection(int32_t entityId, float x, float y, float z)
{
    aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_SetFixedDirection(%d, %f, %f, %f) - Entity not found!", entityId, double(x),
                      double(y), double(z));
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_SetFixedDirection(%d, %f, %f, %f) - Entity is not a spotlight", entityId,
                      double(x), double(y), double(z));
        return;
    }
    aiSpotlight_SetState(*light, aiSpotlightState_FixedDirection);
    // The direction goes to the graphics light, not to the component's angles, and is passed on as
    // the script gave it, without normalising. Without a light manager only the state changes.
    if (gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        lights->SetDirection(light->light, maVector3D(x, y, z));
}

void aiSpotlight_ResumeSearching(int32_t entityId)
{
    aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_ResumeSearching(%d) - Entity not found!", entityId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_ResumeSearching(%d) - Entity is not a spotlight", entityId);
        return;
    }
    // Returns to the same state the activation hook sets, but starts from the present angles.
    aiSpotlight_SetState(*light, aiSpotlightState_Searching);
    StartAngles(*light);
}

void aiSpotlight_ForceSearching(int32_t entityId)
{
    aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_ForceSearching(%d) - Entity not found!", entityId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_ForceSearching(%d) - Entity is not a spotlight", entityId);
        return;
    }
    // Uses the sweeping state, not the searching one that aiSpotlight_ResumeSearching sets. The
    // move timers are zeroed and a fresh pause is drawn below.
    aiSpotlight_SetState(*light, aiSpotlightState_Sweeping);
    StartAngles(*light);
    light->moveElapsed = 0.0f;
    light->moveDuration = 0.0f;
    // Main thread: a generator of its own, seeded by the entity.
    utlRandom random;
    // The unsigned product wraps around harmlessly for large ids. Entity 0 gets seed 1 and entity
    // 1 gets 747796406, so different lights get different seeds, while the same entity gets the
    // same seed on each call.
    utlRandom_Seed(&random, uint32_t(entity->GetId()) * 747796405u + 1u);
    light->pauseTimer = utlRandom_FloatRange(&random, 1.0f, 3.0f);
}

void aiSpotlight_ForceTarget(int32_t entityId, int32_t targetId)
{
    aiEntity* entity = FindByPlacement(entityId);
    // Both entities are looked up before any check, but a missing searchlight is reported ahead of
    // a missing target, and only one message is given.
    const aiEntity* target = FindByPlacement(targetId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_ForceTarget(%d, %d) - Entity not found!", entityId, targetId);
        return;
    }
    if (target == nullptr)
    {
        dsReportError("script", "Spotlight_ForceTarget(%d, %d) - Target not found!", entityId, targetId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_ForceTarget(%d, %d) - Entity is not a spotlight", entityId, targetId);
        return;
    }
    // Compared by entity id, since targetId is a placement id. A light that already holds this
    // target leaves here, so repeated calls do not restart its move or clear its timers.
    if (light->conedTarget == target->GetId())
        return;
    aiSpotlight_SetState(*light, aiSpotlightState_ForcedTarget);
    // The move to the target starts from where the light points now, with no time elapsed and no
    // pause left over from an earlier sweep.
    light->startPitch = light->currentPitch;
    light->startYaw = light->currentYaw;
    light->conedTarget = target->GetId();
    light->moveElapsed = 0.0f;
    light->moveDuration = 0.0f;
    light->pauseTimer = 0.0f;
}

int32_t aiSpotlight_GetTargetID(int32_t entityId)
{
    // This query does not test for a dead or dying entity, so such a searchlight is still asked
    // for its target.
    const aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_GetTargetID(%d) - Entity not found!", entityId);
        return -1;
    }
    const aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_GetTargetID(%d) - Entity is not a spotlight", entityId);
        return -1;
    }
    // Having no target is a normal answer and is not reported. A stored id that no longer finds an
    // entity is reported below, though the script gets -1 in both cases.
    if (light->conedTarget == -1)
        return -1;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* target = entities != nullptr ? entities->GetEntity(light->conedTarget) : nullptr;
    if (target == nullptr)
    {
        dsReportError("script", "Spotlight_GetTargetID(%d) - Entity does not have a target", entityId);
        return -1;
    }
    // Converted to a placement id, the kind scripts use, so the result can be passed to the other
    // operations here.
    return target->GetPlacementID();
}

void aiSpotlight_SetLinkedEntityList(int32_t entityId, int32_t listId)
{
    aiEntity* entity = FindByPlacement(entityId);
    if (entity == nullptr)
    {
        dsReportError("script", "Spotlight_SetLinkedEntityList(%d, %d) - Entity not found!", entityId, listId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    aiSpotlight* light = FirstLight(*entity);
    if (light == nullptr)
    {
        dsReportError("script", "Spotlight_SetLinkedEntityList(%d, %d) - Entity is not a spotlight", entityId, listId);
        return;
    }
    // Stored as given: the list id is not checked here, so a wrong one causes no message at this
    // point.
    light->linkedList = listId;
}

void aiShipSpotlights_ActivateAll(int32_t shipId, bool on)
{
    aiEntity* ship = FindByPlacement(shipId);
    if (ship == nullptr)
    {
        dsReportError("script", "ShipSpotlights_ActivateAll(pID %d) - Entity not found!", shipId);
        return;
    }
    // A living ship without spotlights is not reported: the loop in aiSpotlight_SetShipLights then
    // has nothing to visit.
    if (ship->IsDeadOrDying())
        return;
    // Only the components that exist, however many the properties ask for.
    aiSpotlight_SetShipLights(*ship, on ? aiSpotlightState_Sweeping : aiSpotlightState_Off);
}
