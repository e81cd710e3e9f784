/*
 * Connects a ground vehicle entity with its physics record, its model instance in the swarm, its
 * turret firing states and its network registration. Creating the components resets the physics
 * record in the layout that the entity's type calls for, and destroying them first leaves the
 * network and gives up the model instance. Death changes the entity's type and starts the burn-out
 * in the physics record. The physics and model lookups can both return null, and the methods here
 * test for that before use.
 */
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Network/AI_NetworkController.h"

#include <cstring>

#include "AI/World/AI_ModelInstances.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_PrototypeRecords.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"

aiVehicleEntity::aiVehicleEntity()
{
}

aiVehicleEntity::~aiVehicleEntity()
{
}

aiVehiclePhysics* aiVehicleEntity::GetVehiclePhysics() const
{
    // The cast is unchecked. It is used for simple vehicles too, when they die or are moved, so
    // their record has to begin with the aiVehiclePhysics layout.
    return static_cast<aiVehiclePhysics*>(GetPhysicsData());
}

// Turret numbers index both this entity's firing states and the slots of the physics record, so
// the two sizes must stay equal.
static_assert(aiVehicle_TurretCount == int32_t(aiSimpleVehicle_MaxTurrets));

bool aiVehicleEntity::SetTurretFiring(int32_t turret, aiVehicleTurretFiring state)
{
    if (turret == -1)
    {
        for (aiVehicleTurretFiring& firing : m_turretFiring)
            firing = state;
        return true;
    }
    if (turret < 0 || turret >= aiVehicle_TurretCount)
        return false;
    m_turretFiring[turret] = state;
    return true;
}

bool aiVehicleEntity::IsTurretFiring(int32_t turret) const
{
    if (turret == -1)
    {
        // Only Firing counts; a turret whose start or stop is merely requested does not.
        for (aiVehicleTurretFiring firing : m_turretFiring)
            if (firing == aiVehicleTurretFiring_Firing)
                return true;
        return false;
    }
    return GetTurretFiring(turret) == aiVehicleTurretFiring_Firing;
}

aiVehicleTurretFiring aiVehicleEntity::GetTurretFiring(int32_t turret) const
{
    return turret >= 0 && turret < aiVehicle_TurretCount ? m_turretFiring[turret] : aiVehicleTurretFiring_Idle;
}

void aiVehicleEntity::CreateComponents(aiEntityComponents& table)
{
    // The base goes first, since the resets below work on the Physics data and are skipped when
    // there is none.
    aiEntity::CreateComponents(table);
    // In a network game: who simulates it.
    aiNetwork_OnEntityComponentsCreated(*this);
    // A simple vehicle has a larger record with turret slots and its own reset; the other types
    // take the plain vehicle reset.
    if (type == aiEntityType_SimpleVehicle)
    {
        if (auto* physics = static_cast<aiSimpleVehiclePhysics*>(GetPhysicsData()))
        {
            // The turret slots take the type's turret records (by model name); the reset reads
            // the first five and warns of a longer load-out.
            int32_t rows[aiSimpleVehicle_MaxTurrets] = {};
            const aiTurretPropertiesArchive* archive = aiTurretPropertiesArchive::GetCurrent();
            // The count tells the reset how many rows are real; without an archive it is 0 and the
            // zeroed rows mean nothing.
            const uint32_t count =
                archive != nullptr ? archive->GetTurretRows(modelName.c_str(), rows, aiSimpleVehicle_MaxTurrets) : 0;
            aiSimpleVehiclePhysics_Reset(*physics, *this, rows, count);
        }
    }
    else if (aiVehiclePhysics* physics = GetVehiclePhysics())
        aiVehiclePhysics_Reset(*physics, *this);
}

void aiVehicleEntity::DestroyComponents()
{
    // The base call comes last, so the network and the model instance are dealt with while the
    // components still exist.
    aiNetwork_OnEntityComponentsDestroyed(*this);
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

static gfxSwarmVehicleInstance* VehicleInstance(const aiEntity& entity)
{
    // Null when there is no actor or when its pool holds another kind of instance, so callers have
    // to test the result.
    auto* actor = dynamic_cast<gfxSwarmInstancePoolOf<gfxSwarmVehicleInstance>*>(
        aiModelInstance_FindActor(entity, gfxSwarmFamily_Vehicle));
    return actor != nullptr ? actor->GetInstance(aiModelInstance_Get(entity)) : nullptr;
}

void aiVehicleEntity::AllocateModelInstance()
{
    aiModelInstance_Create(*this, gfxSwarmFamily_Vehicle);
    if (gfxSwarmVehicleInstance* instance = VehicleInstance(*this))
    {
        // Deallocation leaves a wreck's instance as it was, so the reset on allocation clears what
        // may be left over. It precedes the matrix, which it could otherwise wipe.
        instance->Reset();
        // Placed at once: the entity update writes it every frame from then on.
        instance->SetWorldMatrix(GetWorldMatrix());
    }
}

void aiVehicleEntity::DeallocateModelInstance()
{
    if (!aiModelInstance_Has(*this))
        return;
    // A wreck stays drawn after its entity lets it go: it keeps its place and damage.
    if (gfxSwarmVehicleInstance* instance = VehicleInstance(*this))
        if (instance->damage < 1.0f)
            instance->Reset();
    aiModelInstance_Destroy(*this, gfxSwarmFamily_Vehicle);
}

maMatrix4x4 aiVehicleEntity::GetModelMatrix() const
{
    const gfxSwarmVehicleInstance* instance = VehicleInstance(*this);
    return instance != nullptr ? instance->matrix : GetWorldMatrix();
}

void aiVehicleEntity::OnDeactivate()
{
    wsTurrets_StopEffects(*this);
    aiEntity::OnDeactivate();
}

void aiVehicleEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    aiEntity_CopyRecordsFromPrototype(*this, prototype, true);
    m_vehicleWord = 0;
    // A clone starts with all five turrets idle, whatever the prototype was doing.
    SetTurretFiring(-1, aiVehicleTurretFiring_Idle);
}

void aiVehicleEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    wsTurrets_StopEffects(*this);
    // From here on, tests for the SimpleVehicle type no longer match this entity.
    ChangeType(aiEntityType_DyingVehicle);
    if (aiVehiclePhysics* physics = GetVehiclePhysics())
    {
        physics->m_dyingState = aiVehicleDyingState_BurningOut;
        physics->m_dyingTimer = 0.0f;
    }
    aiEntity::OnBeginDying(dying);
}

void aiVehicleEntity::OnPositionChanged(bool)
{
    // The request is made for either value of the flag.
    if (aiVehiclePhysics* physics = GetVehiclePhysics())
        physics->m_groundRequest = 1;
}

void aiVehicle_MuzzleFlashHandler::OnEffectFinished(slEffectInstance* instance)
{
    aiSoundEffectHandler::OnEffectFinished(instance);
}

void aiVehicle_MuzzleFlashHandler::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    const char* text = event->eventString.c_str();
    // Type 0 goes to the sound handler and a type 2 "LoopPoint" restarts the effect; other events
    // are dropped. The text must match exactly, including case.
    if (event->eventType == 0)
        aiSoundEffectHandler::OnEffectEvent(instance, event);
    else if (event->eventType == 2 && instance != nullptr && text != nullptr && std::strcmp(text, "LoopPoint") == 0)
        instance->Restart();
}
