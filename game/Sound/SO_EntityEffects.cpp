#include "Sound/SO_EntityEffects.h"

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Metagame/ME_GameState.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_GameSettings.h"
#include "Sound/SO_PlaneType.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// The weapon types of the gun slots.
constexpr int32_t k_soMachineGun = 1;
constexpr int32_t k_soCannon = 2;
constexpr int32_t k_soJazz = 9;
// Firing flags.
constexpr uint32_t k_soFiringTurret = 2;

float SoDistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}
} // namespace

// ---- Components ----

soEntityEffectsComponent::soEntityEffectsComponent(const soComponentSetup& setup)
    : m_entity(setup.entity), m_physics(setup.physics), m_playerControls(setup.playerControls),
      m_handler(setup.handler)
{
}

void soEntityEffectsComponent::Update(const soComponentUpdateInfo& info)
{
    m_aceKill = info.aceKill;
    m_paused = info.paused;
    m_volume = info.volume;
    m_frequency = info.frequency;
    m_position = info.position;
    m_velocity = info.velocity;
}

void soEntityEffectsComponent::ReleaseSounds()
{
    Deactivate();
    m_aceKill = false;
    m_position = maVector3D(0.0f, 0.0f, 0.0f);
    m_velocity = maVector3D(0.0f, 0.0f, 0.0f);
    m_entity = nullptr;
    m_physics = nullptr;
    m_playerControls = nullptr;
    m_handler = nullptr;
    m_paused = true;
    m_volume = 0.0f;
    m_frequency = 0.0f;
}

// ---- Handlers ----

soEntityEffectsHandler::~soEntityEffectsHandler() = default;

soEntityEffectsComponent* soEntityEffectsHandler::GetComponent(int32_t index) const
{
    return index >= 0 && index < kComponentCount ? m_components[index].get() : nullptr;
}

void soEntityEffectsHandler::SetComponent(int32_t index, soEntityEffectsComponent* component)
{
    if (index >= 0 && index < kComponentCount)
        m_components[index].reset(component);
    else
        delete component;
}

void soEntityEffectsHandler::DeleteComponents()
{
    for (auto& component : m_components)
        component.reset();
}

void soPlaneEffectsHandler::Init(aiEntity* entity)
{
    DeleteComponents();
    m_entity = nullptr;
    m_initialised = false;
    m_soundType = nullptr;
    m_entity = entity;
    if (entity == nullptr)
        return;
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    const gfxPlaneType* planeType = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
    const gfxSwarmActorPlaneProperties* properties = planeType != nullptr ? planeType->properties : nullptr;
    soPlaneBuild build;
    build.soundType = properties != nullptr ? properties->PlaneSoundType : nullptr;
    build.propertiesName = properties != nullptr ? properties->GetName() : "";
    build.localPlayer = aircraft != nullptr && aircraft->IsLocalPlayer();
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    build.cockpitsEnabled = settings != nullptr && settings->soPlaneEffectsHandler_CockpitsEnabled;
    build.hasMachineGun = entity->FindWeaponGroupOfKind(k_soMachineGun) != nullptr;
    build.hasCannon = entity->FindWeaponGroupOfKind(k_soCannon) != nullptr;
    build.hasJazz = entity->FindWeaponGroupOfKind(k_soJazz) != nullptr;
    build.hasGunners = planeType != nullptr && planeType->gunnerCount > 0;
    soComponentSetup setup;
    setup.entity = entity;
    setup.physics = entity->GetPhysicsData();
    setup.playerControls = build.localPlayer ? entity->GetLogicData() : nullptr;
    setup.handler = this;
    Build(setup, build);
}

void soPlaneEffectsHandler::Build(const soComponentSetup& setup, const soPlaneBuild& build)
{
    DeleteComponents();
    m_initialised = false;
    m_soundType = build.soundType;
    if (m_soundType == nullptr)
    {
        crLog_Warning("No sound information specified for plane <%s>", build.propertiesName);
        return;
    }
    SetComponent(Component_Engine, new soEngineComponent(setup));
    SetComponent(Component_Common, new soCommonComponent(setup));
    SetComponent(Component_Dive, new soDiveComponent(setup));
    if (build.localPlayer)
        SetComponent(Component_Reload, new soReloadWeapon(setup));
    if (m_soundType->DamageType != nullptr)
        SetComponent(Component_Damage, new soDamageComponent(setup));
    const auto gun = [&](int32_t slot) {
        SetComponent(slot, build.localPlayer ? new soPlayerPrimaryWeapon(setup) : new soPrimaryWeapon(setup));
    };
    if (build.hasMachineGun)
        gun(Component_MachineGun);
    if (build.hasCannon)
        gun(Component_Cannon);
    if (build.hasJazz)
        gun(Component_Jazz);
    if (build.hasGunners)
        SetComponent(Component_Turret, new soTurretComponent(setup));
    if (build.cockpitsEnabled && build.localPlayer)
        SetComponent(Component_Cockpit, new soCockpit(setup));
    m_initialised = true;
}

void soPlaneEffectsHandler::Update(const maVector3D& listener)
{
    if (m_entity == nullptr)
        return;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const soSoundManager* manager = soSoundManager::GetInstance();
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    const coTimeManager* time = coTimeManager::GetInstance();
    soComponentUpdateInfo info;
    info.aceKill = aceKill != nullptr && aceKill->state == 2;
    // The entity manager keeps no featured-aircraft latch yet: never featured.
    info.featured = false;
    info.active = m_entity->IsActive();
    info.paused = manager != nullptr && manager->IsCategoryPaused(soSoundCategory_Effects);
    info.volume = manager != nullptr ? manager->GetCategoryVolume(soSoundCategory_Effects) : 1.0f;
    const int32_t scale = entities != nullptr && m_entity->GetId() == entities->GetPlayerEntityId() ? coTimeScale_Player
                                                                                                    : coTimeScale_World;
    info.timeStep = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(scale)) : 0.0f;
    info.position = m_entity->GetPosition();
    info.velocity = m_entity->GetVelocity();
    info.distanceSquared = SoDistanceSquared(info.position, listener);
    info.frequency = manager != nullptr ? manager->GetFrequencyScale() : 1.0f;
    UpdateComponents(info);
}

void soPlaneEffectsHandler::UpdateComponents(const soComponentUpdateInfo& info)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->Update(info);
}

void soPlaneEffectsHandler::OnDamage(const evEvent_DamageEffect& event)
{
    if (soEntityEffectsComponent* damage = GetComponent(Component_Damage))
        damage->OnDamage(event);
}

void soPlaneEffectsHandler::OnEntityDying(const evEvent_EntityDying& event)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->OnEntityDying(event);
}

void soPlaneEffectsHandler::OnEntityDead(const evEvent_EntityDead& event)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->OnEntityDead(event);
}

uint32_t soPlaneEffectsHandler::FiringTargets(uint32_t flags, int32_t weaponType)
{
    if ((flags & k_soFiringTurret) != 0)
        return 1u << Component_Turret;
    switch (weaponType)
    {
    case k_soMachineGun:
    case k_soCannon:
        return (1u << Component_MachineGun) | (1u << Component_Cannon);
    case k_soJazz:
        return 1u << Component_Jazz;
    default:
        return 0;
    }
}

void soPlaneEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    const uint32_t targets = FiringTargets(event.flags, event.weaponKind);
    for (int32_t i = 0; i < kComponentCount; ++i)
        if ((targets & (1u << i)) != 0 && m_components[i] != nullptr)
            m_components[i]->OnFiringStarted(event);
}

void soPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    const uint32_t targets = FiringTargets(event.flags, event.weaponKind);
    for (int32_t i = 0; i < kComponentCount; ++i)
        if ((targets & (1u << i)) != 0 && m_components[i] != nullptr)
            m_components[i]->OnFiringStopped(event);
}

// ---- Listener ----

soEntityEffectsListener::~soEntityEffectsListener()
{
    if (evEventManager* events = evEventManager::GetInstance(); events != nullptr && m_callbacks)
    {
        events->RemoveDamageEffectListener(&OnDamageEvent);
        events->RemoveEntityDeadListener(&OnDeadEvent);
        events->RemoveEntityDyingListener(&OnDyingEvent);
        events->RemoveFiringStartedListener(&OnFiringStartedEvent);
        events->RemoveFiringStoppedListener(&OnFiringStoppedEvent);
    }
}

soEntityEffectsHandler* soEntityEffectsListener::AddHandler(int32_t store, int32_t entityId)
{
    if (store < 0 || store >= Store_Count)
        return nullptr;
    std::unique_ptr<soEntityEffectsHandler> handler;
    if (store == Store_Planes)
        handler = std::make_unique<soPlaneEffectsHandler>();
    else if (store == Store_Vehicles)
        handler = std::make_unique<soVehicleEffectsHandler>();
    else
        handler = std::make_unique<soShipEffectsHandler>();
    soEntityEffectsHandler* made = handler.get();
    m_owned[store].push_back(std::move(handler));
    m_byId[store][entityId] = made;
    return made;
}

void soEntityEffectsListener::CreateHandlers()
{
    if (evEventManager* events = evEventManager::GetInstance(); events != nullptr && !m_callbacks)
    {
        events->AddDamageEffectListener(&OnDamageEvent);
        events->AddEntityDeadListener(&OnDeadEvent);
        events->AddEntityDyingListener(&OnDyingEvent);
        events->AddFiringStartedListener(&OnFiringStartedEvent);
        events->AddFiringStoppedListener(&OnFiringStoppedEvent);
        m_callbacks = true;
    }
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec == nullptr)
        return;
    m_owned[Store_Planes].reserve(spec->GetEntityTypeCount(aiEntityType_SimpleAIAircraft) +
                                  spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft) +
                                  spec->GetEntityTypeCount(aiEntityType_PlayerAircraft));
    m_owned[Store_Vehicles].reserve(spec->GetEntityTypeCount(aiEntityType_ComplexVehicle) +
                                    spec->GetEntityTypeCount(aiEntityType_SimpleVehicle));
    m_owned[Store_Ships].reserve(spec->GetEntityTypeCount(aiEntityType_Ship));
    const uint32_t count = spec->GetEntityPlacementCount();
    for (int32_t store = 0; store < Store_Count; ++store)
        for (uint32_t i = 0; i < count; ++i)
        {
            const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
            if (placement == nullptr)
                continue;
            const aiEntityType type = placement->type;
            const bool plane = type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
                               type == aiEntityType_PlayerAircraft;
            const bool vehicle = type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
            const bool ship = type == aiEntityType_Ship || type == aiEntityType_DyingShip;
            if ((store == Store_Planes && plane) || (store == Store_Vehicles && vehicle) || (store == Store_Ships && ship))
                AddHandler(store, int32_t(placement->entityID));
        }
    soAudio_Trace("soEntityEffectsListener created <%u> plane, <%u> vehicle and <%u> ship handlers.",
                  GetHandlerCount(Store_Planes), GetHandlerCount(Store_Vehicles), GetHandlerCount(Store_Ships));
}

void soEntityEffectsListener::BindEntities()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    uint32_t bound = 0;
    uint32_t initialised = 0;
    for (auto& byId : m_byId)
        for (auto& [id, handler] : byId)
            if (aiEntity* entity = id >= 0 && id < entities->GetEntityCount() ? entities->GetEntity(id) : nullptr)
            {
                handler->Init(entity);
                ++bound;
                initialised += handler->m_initialised ? 1u : 0u;
            }
    soAudio_Trace("soEntityEffectsListener bound <%u> handlers, <%u> of them with their sounds.", bound, initialised);
}

void soEntityEffectsListener::Update(float)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    const maVector3D listener = manager != nullptr ? manager->GetListenerPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    for (const auto& byId : m_byId)
        for (const auto& [id, handler] : byId)
            handler->Update(listener);
}

void soEntityEffectsListener::Reset()
{
    for (int32_t store = 0; store < Store_Count; ++store)
        for (auto& handler : m_owned[store])
        {
            if (store != Store_Planes)
                handler->StopSounds();
            handler->DeleteComponents();
            handler->m_entity = nullptr;
            handler->m_initialised = false;
        }
}

soEntityEffectsHandler* soEntityEffectsListener::Find(int32_t store, int32_t entityId) const
{
    if (store < 0 || store >= Store_Count)
        return nullptr;
    const auto found = m_byId[store].find(entityId);
    return found != m_byId[store].end() ? found->second : nullptr;
}

soEntityEffectsHandler* soEntityEffectsListener::GetHandler(int32_t entityId) const
{
    return Find(Store_Planes, entityId);
}

soEntityEffectsHandler* soEntityEffectsListener::GetShipHandler(int32_t entityId) const
{
    return Find(Store_Ships, entityId);
}

template <class F>
void soEntityEffectsListener::ForEachOf(int32_t entityId, F&& call)
{
    const soEntityEffectsListener* listener = GetInstance();
    if (listener == nullptr)
        return;
    for (int32_t store : {Store_Planes, Store_Ships, Store_Vehicles})
        if (soEntityEffectsHandler* handler = listener->Find(store, entityId))
            call(*handler);
}

void soEntityEffectsListener::OnDamageEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_DamageEffect*>(record);
    ForEachOf(event.m_target, [&](soEntityEffectsHandler& handler) { handler.OnDamage(event); });
}

void soEntityEffectsListener::OnDeadEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_EntityDead*>(record);
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnEntityDead(event); });
}

void soEntityEffectsListener::OnDyingEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_EntityDying*>(record);
    ForEachOf(event.m_target, [&](soEntityEffectsHandler& handler) { handler.OnEntityDying(event); });
}

void soEntityEffectsListener::OnFiringStartedEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_FiringStarted*>(record);
    if (event.entityId == -1)
        return;
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnFiringStarted(event); });
}

void soEntityEffectsListener::OnFiringStoppedEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_FiringStopped*>(record);
    if (event.entityId == -1)
        return;
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnFiringStopped(event); });
}

bool soEntityEffects_SetEngineEnabled(int32_t entityId, bool enabled)
{
    const soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance();
    soEntityEffectsHandler* handler = listener != nullptr ? listener->GetHandler(entityId) : nullptr;
    soEntityEffectsComponent* engine =
        handler != nullptr ? handler->GetComponent(soEntityEffectsHandler::Component_Engine) : nullptr;
    if (engine == nullptr)
        return false;
    engine->m_enabled = enabled;
    return true;
}
