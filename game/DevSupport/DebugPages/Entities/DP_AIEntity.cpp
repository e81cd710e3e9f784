/*
 * Lets one entity be picked, described in text and drawings, and altered or killed by sliders, a
 * menu or a dragged rectangle. The selection is kept as an id and looked up again through Entity
 * at each use, so a missing entity gives null. Update turns mouse input into a selection, an open
 * menu or a finished rectangle; Render then sets visibility, builds the text, places the controls
 * below it and carries out the rectangle. UpdateAlways and RenderAlways serve the death list and
 * the per-entity toggles. Kills are gated by MayKill.
 */
#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Decisions/AI_GoalNames.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "Core/CO_TimeManager.h"
#include "Network/NG_TimeManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Player/AI_PlayerManoeuvres.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "Tracing/CR_Log.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
#include "UTL_ScreenSpace.h"
#include "Utility/EN_Environment.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The page that the goal-name hooks and the death list's callback act on, since neither is handed
// a page pointer. The newest page takes the slot.
dpAIEntity* s_dpAIEntity = nullptr;

// DrawMenu and ResolveMenuClick both measure with the row height and width, so a click lands on
// the row that was drawn there.
constexpr float kMenuRowHeight = 14.0f;
constexpr float kMenuWidth = 100.0f;
// The range is in world units from the camera and is compared squared; the minimum diagonal is in
// screen units and separates a drag from a click.
constexpr float kRectangleRange = 600.0f;
constexpr float kRectangleMinimumDiagonal = 10.0f;
constexpr uint32_t kRectangleColour = 0x80000040u;
// The text lines: from y 83, 23 apart.
constexpr float kTextTop = 83.0f;
constexpr float kTextStep = 23.0f;
constexpr const char* kDeathFolder = "cutscenes/deathsequences/planes";

// Label i belongs to Button(i), because the constructor walks both with one index. A new button
// needs its label at the matching place.
const char* const kButtonLabels[dpAIEntity::Button_Count] = {
    "Toggle Draw Control Surface Setting", "Toggle Draw Train Debug Info", "Toggle Draw Entity Axis",
    "Toggle Draw Collision Model",         "Toggle Draw Weapon Fire Points", "Toggle Orbit Camera",
    "Toggle Follow Camera"};

struct SliderSpec
{
    const char* label;
    float initial, minimum, maximum, step;
};

// What a dragged rectangle may kill: AI aircraft and vehicles. The player's aircraft, ships and
// trains are left out, so a careless drag can't take them.
bool dpAIEntity_IsRectangleTarget(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
}

// On false the position is left as it was, so callers have to test the result before they use it.
bool dpAIEntity_CameraPosition(maVector3D* position)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    if (camera == nullptr)
        return false;
    camera->GetPosition(position);
    return true;
}

// Spares the square root: comparing distances needs only their order, and a range is squared to
// match, 600 becoming 360000.
float dpAIEntity_DistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

const aiPhysics* dpAIEntity_Physics(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? static_cast<const aiPhysics*>(manager->GetPhysics(entity)) : nullptr;
}

// Where the entity is now: its trajectory's position when it moves by physics (the entity record
// keeps the position it was placed at), else the record's.
maVector3D dpAIEntity_Position(const aiEntity& entity)
{
    const aiPhysics* physics = dpAIEntity_Physics(entity);
    return physics != nullptr ? physics->m_trajectory.m_position : entity.position;
}

// The entity's hit locations that can be an ace-kill target, in collision-model order.
std::vector<int32_t> dpAIEntity_AceKillParts(const aiEntity& entity)
{
    // The numbers are indices into the model's own hit location list and can go straight back to
    // GetHitLocation. An entity without a model gives an empty list, which is why callers holding
    // a part index use the model without a null test.
    std::vector<int32_t> parts;
    if (const cnCollisionModel* model = entity.GetCollisionModel())
        for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
            if (const cnHitLocation* location = model->GetHitLocation(i); location != nullptr && location->IsAceKillTarget())
                parts.push_back(i);
    return parts;
}

// A location without a template counts as kind None, which BuildMenuRows leaves out of the menu.
int32_t dpAIEntity_PartKind(const cnHitLocation& location)
{
    return location.GetTemplate() != nullptr ? int32_t(location.GetTemplate()->AKZTargetType) : cnAKZTargetType_None;
}

// Deals the entity its health + 1, past its invulnerability.
void dpAIEntity_KillOutright(aiEntity& entity)
{
    // The flag has to be on before the damage is applied, as it concerns that one blow. The extra
    // 1 takes the blow past zero: 40 health is dealt 41.
    entity.m_stateFlags |= aiEntityFlag_IgnoreInvulnerableOnce;
    ApplyDamage(entity, entity.currentHealth + 1.0f);
}

void dpAIEntity_GoalSet(int32_t slot, const char* text) { dpAIEntity::SetEntityGoalName(slot, text); }
void dpAIEntity_GoalPush(int32_t slot, const char* text) { dpAIEntity::PushEntityGoalName(slot, text); }
}  // namespace

// Tells whether destroying a part brings down the whole aircraft. A turret doesn't; an engine does
// when the other engines are all in state 1; other kinds do. States {1, 1} give true and {1, 0}
// false. An empty list also gives true, since all_of holds for no elements, so the sole engine of
// an aircraft takes it down.
bool dpAIEntity_IsWholeKill(int32_t kind, const std::vector<int32_t>& otherEngineStates)
{
    if (kind == cnAKZTargetType_Turret)
        return false;
    if (kind == cnAKZTargetType_Engine)
        return std::all_of(otherEngineStates.begin(), otherEngineStates.end(), [](int32_t s) { return s == 1; });
    return true;
}

namespace
{
// Counts dying aircraft as planes, unlike the narrower aircraft tests in BuildLines,
// UpdateVisibility and RenderAlways. A plane on its way down can therefore still report its level
// of detail while its aircraft text and controls are gone.
bool dpAIEntity_IsPlane(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}

// Levels of detail: 5 for planes, 3 for the ship, vehicles and trains, none for the others.
int32_t dpAIEntity_LodCount(int32_t type)
{
    if (dpAIEntity_IsPlane(type))
        return 5;
    const bool ground = type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle ||
                        type == aiEntityType_TrainLocomotive || type == aiEntityType_TrainCarriage ||
                        type == aiEntityType_Ship;
    return ground ? 3 : 0;
}

// The type is handed out before the early returns, so a caller may receive it, possibly null,
// along with a null instance. A non-null instance does guarantee a non-null type, which
// FindRenderLod relies on when it reads the name. A negative instance index means that the entity
// has no model instance at present.
gfxSwarmPlaneInstance* dpAIEntity_PlaneInstance(const aiEntity& entity, const gfxPlaneType** typeOut = nullptr)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const gfxPlaneType* type = dpAIEntity_IsPlane(entity.type) ? gfxSwarmPlaneRegistry_FindType(int32_t(entity.swarmActorID)) : nullptr;
    if (typeOut != nullptr)
        *typeOut = type;
    if (manager == nullptr || type == nullptr || type->pool == nullptr)
        return nullptr;
    const int32_t index = manager->GetSwarmInstance(entity.GetId());
    return index >= 0 ? type->pool->GetInstance(index) : nullptr;
}

// Trains and vehicles share one instance type but are kept by actors of different families, so the
// family is chosen from the entity's type. The dynamic cast turns a missing actor, or one of
// another pool type, into null.
gfxSwarmVehicleInstance* dpAIEntity_GroundInstance(const aiEntity& entity)
{
    const bool train = entity.type == aiEntityType_TrainLocomotive || entity.type == aiEntityType_TrainCarriage;
    const bool vehicle = entity.type == aiEntityType_ComplexVehicle || entity.type == aiEntityType_SimpleVehicle;
    if (!train && !vehicle)
        return nullptr;
    auto* actor = dynamic_cast<gfxSwarmInstancePoolOf<gfxSwarmVehicleInstance>*>(
        aiModelInstance_FindActor(entity, train ? gfxSwarmFamily_Train : gfxSwarmFamily_Vehicle));
    return actor != nullptr ? actor->GetInstance(aiModelInstance_Get(entity)) : nullptr;
}

gfxSwarmShipInstance* dpAIEntity_ShipInstance(const aiEntity& entity)
{
    if (entity.type != aiEntityType_Ship)
        return nullptr;
    auto* actor = dynamic_cast<gfxSwarmInstancePoolOf<gfxSwarmShipInstance>*>(aiModelInstance_FindActor(entity, gfxSwarmFamily_Ship));
    return actor != nullptr ? actor->GetInstance(aiModelInstance_Get(entity)) : nullptr;
}

// Walks from the game state to the actor index, passing null along, and ends in an empty string if
// a link is missing. The name is copied into the returned string, so the caller doesn't depend on
// the index's storage.
std::string dpAIEntity_ModelName(const aiEntity& entity)
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    gfxSwarmActorIndex* index = spec != nullptr ? spec->GetSwarmActorIndex() : nullptr;
    const char* name = index != nullptr ? index->GetActorName(aiEntity_GetSwarmKind(entity.type), int32_t(entity.swarmActorID), nullptr)
                                        : nullptr;
    return name != nullptr ? name : "";
}
}  // namespace

// Gathers level count, current level and model name, plus a pointer to the instance's own forced
// level. The plane, ground and ship lookups each reject the other types, so at most one branch
// applies. Because the pointer leads into a live instance, use the result at once and don't keep
// it across frames. A null pointer tells callers that there is nothing to force.
dpAIEntity::RenderLod dpAIEntity::FindRenderLod(int32_t entityId)
{
    RenderLod lod;
    const aiEntity* entity = Entity(entityId);
    if (entity == nullptr)
        return lod;
    lod.count = dpAIEntity_LodCount(entity->type);
    const gfxPlaneType* type = nullptr;
    if (gfxSwarmPlaneInstance* plane = dpAIEntity_PlaneInstance(*entity, &type))
    {
        lod.forced = &plane->forcedLevel;
        lod.current = plane->currentLod;
        lod.model = type->name;
    }
    else if (gfxSwarmVehicleInstance* ground = dpAIEntity_GroundInstance(*entity))
    {
        lod.forced = &ground->forcedLod;
        // The current level is kept as a pointer into the level array, and subtracting the array's
        // start gives its index: lods + 2 yields 2. Either pointer being null reads as level 0.
        lod.current = ground->lods != nullptr && ground->currentLod != nullptr ? int32_t(ground->currentLod - ground->lods) : 0;
    }
    else if (gfxSwarmShipInstance* ship = dpAIEntity_ShipInstance(*entity))
    {
        lod.forced = &ship->forcedLod;
        lod.current = ship->baseLod != nullptr && ship->drawnLod != nullptr ? int32_t(ship->drawnLod - ship->baseLod) : 0;
    }
    // Planes brought their name from the plane type above; ground and ship models have theirs
    // looked up here.
    if (lod.forced != nullptr && lod.model.empty())
        lod.model = dpAIEntity_ModelName(*entity);
    return lod;
}

// Writes through the pointer from FindRenderLod, so the level stays forced after the slider
// springs back. The clamp keeps -1, the slider's resting value, as the lowest: for a plane with 5
// levels, 7 becomes 4 and -3 becomes -1.
bool dpAIEntity::ForceRenderLod(int32_t entityId, int32_t level)
{
    const RenderLod lod = FindRenderLod(entityId);
    if (lod.forced == nullptr)
        return false;
    *lod.forced = std::clamp(level, -1, lod.count - 1);
    return true;
}

// A plane at level 2 reads "LOD 2 of [0 -> 4] (name)". The text is empty when the entity has no
// model instance, and BuildLines appends it as it is.
std::string dpAIEntity::DescribeLod(int32_t entityId)
{
    const RenderLod lod = FindRenderLod(entityId);
    if (lod.forced == nullptr)
        return "";
    return twDebug_Format("LOD %d of [0 -> %d] (%s)", lod.current, lod.count - 1, lod.model.c_str());
}

// Asks the plane type and not the instance, so the answer is there even while the entity has no
// model instance. Types other than planes give false.
bool dpAIEntity::HasBombDoors(int32_t entityId)
{
    const aiEntity* entity = Entity(entityId);
    const gfxPlaneType* type = entity != nullptr && dpAIEntity_IsPlane(entity->type)
                                   ? gfxSwarmPlaneRegistry_FindType(int32_t(entity->swarmActorID))
                                   : nullptr;
    return type != nullptr && type->hasBombDoors;
}

bool dpAIEntity::HasLandingGear(int32_t entityId)
{
    const aiEntity* entity = Entity(entityId);
    const gfxPlaneType* type = entity != nullptr && dpAIEntity_IsPlane(entity->type)
                                   ? gfxSwarmPlaneRegistry_FindType(int32_t(entity->swarmActorID))
                                   : nullptr;
    return type != nullptr && type->hasLandingGear;
}

namespace
{
const char* const kWeaponCategories[8] = {"Gun", "Cannon", "Bomb", "Rocket", "Turret", "Flare", "Torpedo", "Jazz"};
// The plane's effect point kinds by name, in drawing order: the instance keeps engines 0, wheels
// 1, wing tips 2, shell ejections 3, exhausts 4 and smoke trails 5.
const struct
{
    const char* name;
    int32_t kind;
} kPlaneEffectKinds[] = {{"Exhaust", 4}, {"Tire", 1}, {"Contrail", 0}, {"BulletEject", 3}, {"VapourTrail", 2}, {"SkyWrite", 5}};

// A point's axes (size 0.75) and its label.
void dpAIEntity_AddPoint(twDebugLineBatch& batch, std::vector<dpAIEntity::PointLabel>& labels, const maMatrix4x4& world,
                         std::string label)
{
    // Axis 3 of the matrix is its translation, and axes 0 to 2 are its rotation rows.
    const maVector3D origin = maMatrix4x4_GetAxis(world, 3);
    const uint32_t colours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        maVector3D direction = maMatrix4x4_GetAxis(world, axis);
        // Normalised so that a scaled model doesn't stretch the marks: an axis of length 2 would
        // otherwise be drawn 1.5 long and not 0.75. A zero axis is left alone to avoid dividing by
        // zero and adds a line without length.
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        if (length > 0.0f)
            direction = maVector3D(direction.x / length, direction.y / length, direction.z / length);
        batch.Add(origin, maVector3D(origin.x + 0.75f * direction.x, origin.y + 0.75f * direction.y, origin.z + 0.75f * direction.z),
                  colours[axis], colours[axis]);
    }
    // Labels are returned and not printed here, because RenderAlways projects them to the screen
    // after the line batch is drawn.
    labels.push_back({origin, std::move(label)});
}
}  // namespace

// Adds the axes of an entity's weapon and effect points to the batch and returns their labels. A
// plane is finished in the first branch; ships and vehicles go on below; trains and other types
// give no points. Entities without a plane instance fall through to the type test, so a plane that
// has none ends with an empty list.
std::vector<dpAIEntity::PointLabel> dpAIEntity::AddFirePoints(twDebugLineBatch& batch, int32_t entityId)
{
    std::vector<PointLabel> labels;
    const aiEntity* entity = Entity(entityId);
    if (entity == nullptr)
        return labels;
    if (const gfxSwarmPlaneInstance* plane = dpAIEntity_PlaneInstance(*entity))
    {
        // Model points through the instance's matrix with its rotation rows scaled.
        const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(plane->State().matrix, plane->GetModelScale());
        // The bound of 8 matches the table of category names, so extra categories on an instance
        // are skipped and don't read past its end.
        for (size_t category = 0; category < plane->weaponPoints.size() && category < 8; ++category)
            for (size_t i = 0; i < plane->weaponPoints[category].size(); ++i)
            {
                maMatrix4x4 world;
                maMatrix4x4_Multiply(&world, placed, plane->weaponPoints[category][i].transform);
                dpAIEntity_AddPoint(batch, labels, world, twDebug_Format("%s[%d]", kWeaponCategories[category], int32_t(i)));
            }
        for (const auto& kind : kPlaneEffectKinds)
            for (int32_t i = 0; i < plane->GetEffectPointCount(kind.kind); ++i)
            {
                maMatrix4x4 world;
                maMatrix4x4_Multiply(&world, placed, plane->GetEffectPointTransform(kind.kind, i, false));
                dpAIEntity_AddPoint(batch, labels, world, twDebug_Format("%s[%d]", kind.name, i));
            }
        return labels;
    }
    const bool ground = entity->type == aiEntityType_Ship || entity->type == aiEntityType_ComplexVehicle ||
                        entity->type == aiEntityType_SimpleVehicle;
    if (!ground)
        return labels;
    // The ship and vehicles: their weapon points (in the world already) and turret locators.
    for (int32_t category = 0; category < 8; ++category)
        for (int32_t i = 0; i < entity->GetWeaponPointCount(category); ++i)
            dpAIEntity_AddPoint(batch, labels, entity->GetWeaponPointTransform(category, i),
                                twDebug_Format("%s[%d]", kWeaponCategories[category], i));
    // Turret locators and ship effect points are relative to the model and need this matrix. The
    // weapon points above must not be multiplied by it, or they would be placed twice.
    const maMatrix4x4 model = entity->GetModelMatrix();
    if (const gfxSwarmShipInstance* ship = dpAIEntity_ShipInstance(*entity))
    {
        for (int32_t i = 0; i < ship->GetTurretCount(); ++i)
        {
            maMatrix4x4 world;
            maMatrix4x4_Multiply(&world, model, ship->GetTurretTransform(i));
            dpAIEntity_AddPoint(batch, labels, world, twDebug_Format("TurretLocator[%d]", i));
        }
        // The ship's own effect points: its smoke stacks and wakes.
        const char* const kShipEffectKinds[gfxSwarmShip_EffectKinds] = {"SmokeStack", "Wake"};
        for (int32_t kind = 0; kind < gfxSwarmShip_EffectKinds; ++kind)
            for (int32_t i = 0; i < ship->GetEffectPointCount(kind); ++i)
            {
                maMatrix4x4 world;
                maMatrix4x4_Multiply(&world, model, ship->GetEffectPointTransform(kind, i));
                dpAIEntity_AddPoint(batch, labels, world, twDebug_Format("%s[%d]", kShipEffectKinds[kind], i));
            }
    }
    // A vehicle's turrets are asked of its actor, with the instance passed in, while a ship
    // instance answers for itself. Both the instance and the actor are therefore needed here.
    if (const gfxSwarmVehicleInstance* vehicle = dpAIEntity_GroundInstance(*entity))
        if (const auto* actor = dynamic_cast<const gfxSwarmActorVehicle*>(aiModelInstance_FindActor(*entity, gfxSwarmFamily_Vehicle)))
            for (int32_t i = 0; i < actor->GetTurretCount(*vehicle); ++i)
            {
                maMatrix4x4 world;
                maMatrix4x4_Multiply(&world, model, actor->GetTurretTransform(*vehicle, i));
                dpAIEntity_AddPoint(batch, labels, world, twDebug_Format("TurretLocator[%d]", i));
            }
    return labels;
}

dpAIEntity::dpAIEntity() : twDebugPage("AI Entity", "Tarnwing", 0), m_deathList(120.0f)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The mission's entities may not exist yet, so this count can be 0. OnActivate measures again,
    // and the slider's upper end is held at 0 or more until then.
    m_sliderEntityCount = manager != nullptr ? manager->GetEntityCount() : 0;
    m_goalNames.assign(size_t(m_sliderEntityCount), aiEntityGoalNames());

    m_buttons.reserve(Button_Count);
    for (int32_t i = 0; i < Button_Count; ++i)
    {
        twDebugControlButton* button = new twDebugControlButton(kButtonLabels[i]);
        // The callback receives the address of this array element, so the bindings, and with them
        // the page, must stay at one address for as long as the button can be pressed.
        m_buttonBindings[i] = {this, Button(i)};
        button->SetCallback(&OnButton, &m_buttonBindings[i]);
        m_buttons.push_back(button);
        AddControl(button);
    }
    // The rows follow the Slider values, because the controls are appended in this order and later
    // fetched as m_sliders[Slider_Health] and the like. Swapping two rows would make OnSlider
    // treat one slider as the other.
    const SliderSpec sliders[Slider_Count] = {{"Select Entity", 0.0f, 0.0f, float(std::max(0, m_sliderEntityCount - 1)), 1.0f},
                                              {"Force LOD", -1.0f, -1.0f, 0.0f, 1.0f},
                                              {"Health", 100.0f, 0.0f, 100.0f, 1.0f},
                                              {"BombDoorAnim", 0.0f, 0.0f, 1.0f, 0.05f},
                                              {"GearAnim", 0.0f, 0.0f, 1.0f, 0.05f}};
    m_sliders.reserve(Slider_Count);
    for (const SliderSpec& spec : sliders)
    {
        twDebugControlFloat* slider = new twDebugControlFloat(spec.label);
        slider->SetRange(spec.minimum, spec.maximum, spec.step);
        slider->SetValue(spec.initial);
        slider->SetCallback(&OnSlider, this);
        m_sliders.push_back(slider);
        AddControl(slider);
    }

    if (const dbObjectManager* database = dbObjectManager::GetInstance())
        if (dbFolder* folder = database->FindObject(kDeathFolder))
            for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
                m_deathNames.push_back((*it)->GetName());
    // The list is widened once it holds items.
    if (!m_deathNames.empty())
        m_deathList = twDebugPopupList(150.0f);
    // The items are given c_str pointers into m_deathNames, so the names are collected completely
    // before this loop. Adding a name later could move the strings and leave the pointers
    // dangling.
    for (const std::string& name : m_deathNames)
        m_deathList.AddItem({name.c_str(), &OnDeathSequence, nullptr, false});

    // Set before the hooks are installed, so that a goal name reported through them finds this
    // page.
    s_dpAIEntity = this;
    aiGoalNames_SetHooks(&dpAIEntity_GoalSet, &dpAIEntity_GoalPush);
}

dpAIEntity::~dpAIEntity()
{
    // The records come from new in Toggles and belong to the page.
    for (aiEntityDebugToggles* toggles : m_toggles)
        delete toggles;
    // Guards a newer page: if another one has taken the slot since, its pointer and hooks must
    // survive the end of this one.
    if (s_dpAIEntity == this)
    {
        s_dpAIEntity = nullptr;
        aiGoalNames_SetHooks(nullptr, nullptr);
    }
}

dpAIEntity* dpAIEntity::GetInstance() { return s_dpAIEntity; }

// The one way from an id to an entity in this class's lookups by selection, hover or toggle. Ids
// from 0 up to the entity count are valid; others give null, so -1 can serve as "none" without a
// separate test by the caller.
aiEntity* dpAIEntity::Entity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || id < 0 || id >= manager->GetEntityCount())
        return nullptr;
    return manager->GetEntity(id);
}

// The gate in front of the killing controls: the menu, the rectangle, the death list and lowering
// the health slider.
bool dpAIEntity::MayKill() { return !enEnvironment_IsRetail(); }

// Starts a new chain for the slot, dropping what earlier pushes added. Slots past the end of
// m_goalNames are ignored; that table is sized in the constructor, on activation and on a mission
// restart.
void dpAIEntity::SetEntityGoalName(int32_t slot, const char* text)
{
    dpAIEntity* page = s_dpAIEntity;
    if (page == nullptr || text == nullptr || slot < 0 || size_t(slot) >= page->m_goalNames.size())
        return;
    aiEntityGoalNames& record = page->m_goalNames[size_t(slot)];
    record.count = 1;
    record.names[0] = text;
}

// Adds a goal on top of the chain that SetEntityGoalName began. The record holds four names, and a
// fifth is dropped, so DescribeGoal then shows the first four.
void dpAIEntity::PushEntityGoalName(int32_t slot, const char* text)
{
    dpAIEntity* page = s_dpAIEntity;
    if (page == nullptr || text == nullptr || slot < 0 || size_t(slot) >= page->m_goalNames.size())
        return;
    aiEntityGoalNames& record = page->m_goalNames[size_t(slot)];
    if (record.count < 4)
        record.names[record.count++] = text;
}

// Wraps each later name around the text so far, putting the most recent goal outermost. Setting A
// and then pushing B and C goes from "A" to "B[A]" to "C[B[A]]".
std::string dpAIEntity::DescribeGoal(int32_t slot) const
{
    if (slot < 0 || size_t(slot) >= m_goalNames.size() || m_goalNames[size_t(slot)].count == 0)
        return "<none>";
    const aiEntityGoalNames& record = m_goalNames[size_t(slot)];
    std::string text = record.names[0];
    for (int32_t i = 1; i < record.count; ++i)
        text = std::string(record.names[i]) + "[" + text + "]";
    return text;
}

// The id is stored even when it has no entity; later lookups then give null. For a real entity the
// health slider's range is set ahead of its value, because the maximum differs from one entity to
// the next.
void dpAIEntity::SelectEntity(int32_t id)
{
    m_selected = id;
    m_sliders[Slider_Select]->SetValue(float(id));
    if (const aiEntity* entity = Entity(id))
    {
        m_sliders[Slider_Health]->SetRange(0.0f, entity->GetMaxHealth(), 1.0f);
        m_sliders[Slider_Health]->SetValue(entity->currentHealth);
    }
}

void dpAIEntity::SelectNearestEntity()
{
    maVector3D camera;
    if (dpAIEntity_CameraPosition(&camera))
        SelectNearestEntity(camera);
}

// Looks at active entities and compares squared distances. The negative start value lets the first
// candidate in whatever its distance, and on a tie the higher id wins because of the <=. With no
// active entity the selection stays as it was.
void dpAIEntity::SelectNearestEntity(const maVector3D& camera)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        if (entity == nullptr || !entity->IsActive())
            continue;
        const float distance = dpAIEntity_DistanceSquared(dpAIEntity_Position(*entity), camera);
        if (nearest < 0 || distance <= best)
        {
            nearest = id;
            best = distance;
        }
    }
    if (nearest >= 0)
        SelectEntity(nearest);
}

// Finds the entity's record or makes one, so there is at most one per entity. The vector holds
// pointers, so a returned reference stays good when later records make it grow. FindToggles is the
// lookup that doesn't create.
aiEntityDebugToggles& dpAIEntity::Toggles(int32_t entityId)
{
    for (aiEntityDebugToggles* toggles : m_toggles)
        if (toggles->entityId == entityId)
            return *toggles;
    aiEntityDebugToggles* toggles = new aiEntityDebugToggles();
    toggles->entityId = entityId;
    m_toggles.push_back(toggles);
    return *toggles;
}

const aiEntityDebugToggles* dpAIEntity::FindToggles(int32_t entityId) const
{
    for (const aiEntityDebugToggles* toggles : m_toggles)
        if (toggles->entityId == entityId)
            return toggles;
    return nullptr;
}

void dpAIEntity::PressButton(Button button)
{
    const aiEntity* entity = Entity(m_selected);
    // Handled ahead of the null test because it also works with no selection. It follows the
    // selected entity; when that one is followed already, or nothing is selected, it goes back to
    // the player. A player id below 0 leaves the camera alone.
    if (button == Button_FollowCamera)
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        if (entity != nullptr && gfxCamera_GetFollowedEntityRecord() != entity)
            gfxCamera_FollowEntity(m_selected);
        else if (manager != nullptr && manager->GetPlayerEntityId() >= 0)
            gfxCamera_FollowEntity(manager->GetPlayerEntityId());
        return;
    }
    if (entity == nullptr)
        return;
    aiEntityDebugToggles& toggles = Toggles(m_selected);
    switch (button)
    {
    case Button_ControlSurfaces: toggles.drawControlSurfaces = !toggles.drawControlSurfaces; break;
    case Button_TrainDebug: toggles.drawTrainDebugInfo = !toggles.drawTrainDebugInfo; break;
    case Button_Axis: toggles.drawEntityAxis = !toggles.drawEntityAxis; break;
    case Button_CollisionModel: toggles.drawCollisionModel = !toggles.drawCollisionModel; break;
    case Button_FirePoints: toggles.drawWeaponFirePoints = !toggles.drawWeaponFirePoints; break;
    case Button_OrbitCamera:
        // The orbit camera on the selection, or off it again back to the game camera.
        if (gfxCamera_GetOrbitObject() != entity)
            gfxCamera_OrbitObject(entity);
        else
        {
            gfxCamera_OrbitObject(nullptr);
            gfxCamera_UseMainChain();
        }
        break;
    default: break;
    }
}

// The data is the binding set up in the constructor, which carries both the page and which button
// it was.
void dpAIEntity::OnButton(void* data)
{
    const ButtonBinding* binding = static_cast<const ButtonBinding*>(data);
    binding->page->PressButton(binding->button);
}

// The sliders share this callback and are told apart by comparing pointers. Selection comes first
// because it must work while no entity is selected; the other sliders act on the current one and
// do nothing without it.
void dpAIEntity::OnSlider(twDebugControlFloat* control, void* data)
{
    dpAIEntity* page = static_cast<dpAIEntity*>(data);
    if (control == page->m_sliders[Slider_Select])
    {
        page->SelectEntity(int32_t(control->GetValue()));
        return;
    }
    aiEntity* entity = Entity(page->m_selected);
    if (entity == nullptr)
        return;
    if (control == page->m_sliders[Slider_Health])
    {
        const float value = control->GetValue();
        // Lowering goes through the damage code, raising writes the value directly. From 80
        // health, a slider at 50 deals 30 damage, and one at 90 just sets 90. In retail runs
        // lowering has no effect.
        if (entity->currentHealth > value)
        {
            if (MayKill())
                ApplyDamage(*entity, entity->currentHealth - value);
        }
        else
            entity->currentHealth = value;
    }
    // Null for anything but an aircraft, which makes the door and gear sliders do nothing there.
    // The level slider needs no aircraft, as vehicles, trains and ships have levels too.
    aiAircraftEntity* aircraft = dynamic_cast<aiAircraftEntity*>(entity);
    if (control == page->m_sliders[Slider_BombDoor] && aircraft != nullptr)
        aircraft->SetBombBayDoorValue(control->GetValue());
    else if (control == page->m_sliders[Slider_Gear] && aircraft != nullptr)
        aircraft->SetLandingGearValue(control->GetValue());
    else if (control == page->m_sliders[Slider_ForceLOD])
        ForceRenderLod(page->m_selected, int32_t(std::lround(control->GetValue())));
}

// The popup passes just the item's text, so the page comes from the static pointer. The victim is
// the selection that UpdateAlways made when it opened the list.
void dpAIEntity::OnDeathSequence(const char* text)
{
    if (s_dpAIEntity == nullptr)
        return;
    s_dpAIEntity->m_deathList.Close();
    s_dpAIEntity->KillWithDeathSequence(text);
}

// Returns false without touching anything when nothing is selected, the name is null or the run is
// retail; otherwise the entity's own Kill decides the result.
bool dpAIEntity::KillWithDeathSequence(const char* deathName)
{
    aiEntity* entity = Entity(m_selected);
    if (entity == nullptr || deathName == nullptr || !MayKill())
        return false;
    return entity->Kill(deathName, "dpAIEntity");
}

void dpAIEntity::OnActivate()
{
    // The page may be made before the mission's entities: the selection slider spans those there
    // are now.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_sliderEntityCount = manager != nullptr ? manager->GetEntityCount() : 0;
    m_sliders[Slider_Select]->SetRange(0.0f, float(std::max(0, m_sliderEntityCount - 1)), 1.0f);
    // The table grows but isn't shrunk here, so goal names recorded before the page was opened are
    // kept.
    if (m_goalNames.size() < size_t(m_sliderEntityCount))
        m_goalNames.resize(size_t(m_sliderEntityCount));
    // Comes after the slider's range is updated, since selecting writes the id into that slider
    // and the range should already span it.
    SelectNearestEntity();
    ConnectInput();
}

void dpAIEntity::OnDeactivate() { DisconnectInput(); }

// Forgets the goal names and sizes the table to the entities there are now. A kill still waiting
// to be counted is dropped too, because its baseline belongs to the mission run before the
// restart.
void dpAIEntity::OnMissionRestart()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_goalNames.assign(size_t(manager != nullptr ? manager->GetEntityCount() : 0), aiEntityGoalNames());
    m_killCounting = -1;
}

void dpAIEntity::OnEntityDied(int32_t entityId)
{
    // Remembered before the selection is cleared, so that the log line can still tell whether this
    // entity was the selected one.
    const bool selected = entityId == m_selected;
    if (selected)
        m_selected = -1;
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    crLog_Info("dpAIEntity - entity %d died%s; its deaths %.0f\n", entityId, selected ? ", selection dropped" : "",
               statistics != nullptr ? double(statistics->GetStatistic(entityId, meStatistic_Deaths)) : 0.0);
}

// Row 0 is the id, row 1 the kill and, for squad members alone, row 2 the squad kill.
// ChooseMenuRow tests these positions by number, so a change to the order has to be made in both.
// The rows are built afresh for drawing and for clicking, and an empty list means that the entity
// is gone.
std::vector<dpAIEntity::MenuRow> dpAIEntity::BuildMenuRows(int32_t entityId) const
{
    std::vector<MenuRow> rows;
    const aiEntity* entity = Entity(entityId);
    if (entity == nullptr)
        return rows;
    rows.push_back({twDebug_Format("ID: %d", entityId), -1});
    rows.push_back({"Kill", -1});
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    if (squads != nullptr && squads->FindSquadOfEntity(entityId) != nullptr)
        rows.push_back({"Kill Squad", -1});
    const cnCollisionModel* model = entity->GetCollisionModel();
    for (int32_t index : dpAIEntity_AceKillParts(*entity))
    {
        const cnHitLocation* location = model->GetHitLocation(index);
        const int32_t kind = dpAIEntity_PartKind(*location);
        if (location->GetHealth() > 0.0f && kind != cnAKZTargetType_None && kind != cnAKZTargetType_Count)
            rows.push_back({cnAKZTargetType_GetName(kind), index});
    }
    return rows;
}

// Carries out a menu row and returns whether it acted. It refuses in retail runs and for an entity
// that is dead or dying. Row 0, the id, falls through to the range test and returns false.
bool dpAIEntity::ChooseMenuRow(int32_t entityId, int32_t row)
{
    aiEntity* entity = Entity(entityId);
    if (entity == nullptr || !MayKill() || entity->IsDeadOrDying())
        return false;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(entityId) : nullptr;
    const int32_t fixedRows = squad != nullptr ? 3 : 2;
    if (row == 1)
    {
        // The death count is read before the kill. Read afterwards, it could already include this
        // death, and UpdateAlways, which waits for a higher number, would go on waiting.
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        m_killCounting = entityId;
        m_killDeathsBefore = statistics != nullptr ? statistics->GetStatistic(entityId, meStatistic_Deaths) : 0.0f;
        dpAIEntity_KillOutright(*entity);
        crLog_Info("dpAIEntity - killed entity %d%s\n", entityId, entity->IsDeadOrDying() ? "" : ": still alive");
        return true;
    }
    if (row == 2 && squad != nullptr)
    {
        // Members that are dead or dying are skipped, and a member id without an entity gives null
        // and is passed over.
        for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
            if (aiEntity* member = Entity(squad->GetMemberId(int32_t(i))); member != nullptr && !member->IsDeadOrDying())
                dpAIEntity_KillOutright(*member);
        return true;
    }
    const std::vector<int32_t> parts = dpAIEntity_AceKillParts(*entity);
    const int32_t n = row - fixedRows;
    if (row < fixedRows || n >= int32_t(parts.size()))
        return false;

    // A debug ace kill of the part: the whole aircraft unless the part alone can go.
    cnCollisionModel* model = entity->GetCollisionModel();
    cnHitLocation* part = model->GetHitLocation(parts[size_t(n)]);
    const int32_t kind = dpAIEntity_PartKind(*part);
    // The states of the remaining engines, leaving out the chosen one. They let
    // dpAIEntity_IsWholeKill see whether another engine would still keep the aircraft up.
    std::vector<int32_t> otherEngines;
    if (kind == cnAKZTargetType_Engine)
        for (int32_t index : parts)
            if (const cnHitLocation* other = model->GetHitLocation(index);
                index != parts[size_t(n)] && dpAIEntity_PartKind(*other) == cnAKZTargetType_Engine)
                otherEngines.push_back(other->GetDamageState());
    const bool wholeKill = dpAIEntity_IsWholeKill(kind, otherEngines);

    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    // The direction from the player to the part, as a unit vector: an offset of (0, 3, 4) has
    // length 5 and gives (0, 0.6, 0.8). It stays at +z when there is no player, no part template
    // or no distance between them, which also avoids dividing by zero.
    maVector3D direction(0.0f, 0.0f, 1.0f);
    if (player != nullptr && part->GetTemplate() != nullptr)
    {
        const maVector3D& centre = part->GetTemplate()->GetCentre();
        const maVector3D at = dpAIEntity_Position(*entity);
        const maVector3D target(at.x + centre.x, at.y + centre.y, at.z + centre.z);
        const maVector3D from = dpAIEntity_Position(*player);
        const maVector3D d(target.x - from.x, target.y - from.y, target.z - from.z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            direction = maVector3D(d.x / length, d.y / length, d.z / length);
    }
    const int32_t source = manager != nullptr ? manager->GetPlayerEntityId() : -1;
    // Either the entity or the part receives the damage, not both. A whole kill at 40 health sends
    // 41 and 0; a part kill with 15 part health sends 0 and 16.
    const float amount = wholeKill ? entity->currentHealth + 1.0f : 0.0f;
    const float partDamage = wholeKill ? 0.0f : part->GetHealth() + 1.0f;
    evEvent_DamageEffect damage(source, entityId, amount, partDamage, maVector3D(0.0f, 0.0f, 0.0f), direction,
                                parts[size_t(n)], 0, 0);
    entity->TakeDamage(damage);
    // The part is destroyed whatever the damage left of it.
    part->SetStateFlag(cnHitLocationState_Damaged);
    part->SetStateFlag(cnHitLocationState_HeavilyDamaged);
    crLog_Info("dpAIEntity - %s (hit location %d) of entity %d destroyed%s\n", cnAKZTargetType_GetName(kind),
               parts[size_t(n)], entityId, entity->IsDeadOrDying() ? ", the aircraft with it" : ", the aircraft flies on");
    // Without parameters the time scale falls back to 1 and the duration to 0, and with a duration
    // of 0 AceKillAftermath leaves the clock alone.
    const aiAceKillParams* params = aiAceKillParams_Find(aiNetwork_IsNetworkGame());
    const aiAceKillTargetTypeParams* typeParams = aiAceKillParams_FindType(kind);
    AceKillAftermath(source, entityId, kind, wholeKill, params != nullptr ? params->SuperSlowMotionTimeScale : 1.0f,
                     params != nullptr && typeParams != nullptr ? typeParams->SlowMotionSuccessDuration : 0.0f);
    return true;
}

// What follows a debug ace kill: slowed time for the player, the state-change event and the
// cutscene. The three parts are independent, so a missing clock or event manager doesn't stop the
// rest. It runs after the damage, when the target may be dying, and looks the entity up again for
// the cutscene.
void dpAIEntity::AceKillAftermath(int32_t player, int32_t entityId, int32_t kind, bool wholeKill, float superSlow,
                                  float successDuration)
{
    // The player's id doubles as the index of a clock event. It is tested for 0 or more before the
    // unsigned comparison, because -1 would turn into a huge number. The rate spreads the way back
    // to 1 over the duration: a scale of 0.25 and a duration of 1.5 give 0.75 / 1.5 = 0.5.
    if (coTimeManager* clock = coTimeManager::GetInstance();
        clock != nullptr && successDuration > 0.0f && player >= 0 && uint32_t(player) < clock->GetEventCount())
        clock->SetEventScale(uint32_t(player), superSlow, (1.0f - superSlow) / successDuration, 1.0f);
    if (evEventManager* events = evEventManager::GetInstance())
    {
        evEvent_AceKillStateChange change;
        change.playerId = player;
        change.targetId = entityId;
        change.state = wholeKill ? 5 : 4;
        // Network time is sent in networked play; otherwise the field holds -1.
        change.networkTime = aiNetwork_IsNetworkGame() ? ngTimeManager::GetNetworkTime() : -1.0f;
        change.value = superSlow;
        change.extra = kind;
        events->RaiseAceKillStateChange(change);
    }
    aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    const aiEntity* entity = Entity(entityId);
    if (cutscenes == nullptr || entity == nullptr)
        return;
    // The name is looked for among the loaded sequences first, so nothing is played in a mission
    // that lacks it. The first match ends the search.
    for (const sequenceData* sequence : cutscenes->GetSequences())
        if (sequence != nullptr && std::strcmp(sequence->sequenceName, "AceKill") == 0)
        {
            cutscenes->PlaySequenceWithDefaultCamera("AceKill", entityId, false, nullptr);
            return;
        }
}

int32_t dpAIEntity::KillInRectangle(float x0, float y0, float x1, float y1)
{
    maVector3D camera;
    return dpAIEntity_CameraPosition(&camera) ? KillInRectangle(x0, y0, x1, y1, camera) : 0;
}

// The corners may come in either order: a drag from (300, 200) to (100, 50) becomes left 100,
// right 300, top 50, bottom 200, with a diagonal of 250. Candidates must be active, alive, of a
// type the rectangle may kill and within 600 units of the camera. Their position is then
// projected, and that single point has to lie inside, borders included.
int32_t dpAIEntity::KillInRectangle(float x0, float y0, float x1, float y1, const maVector3D& camera)
{
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    const float top = std::min(y0, y1), bottom = std::max(y0, y1);
    const float diagonal = std::sqrt((right - left) * (right - left) + (bottom - top) * (bottom - top));
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // A plain click also arrives as a rectangle. Pressed at (100, 100) and released at (103, 104)
    // its diagonal is 5, so it kills nothing.
    if (diagonal <= kRectangleMinimumDiagonal || manager == nullptr || !MayKill())
        return 0;
    int32_t killed = 0;
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        aiEntity* entity = manager->GetEntity(id);
        if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying() || !dpAIEntity_IsRectangleTarget(entity->type) ||
            dpAIEntity_DistanceSquared(dpAIEntity_Position(*entity), camera) > kRectangleRange * kRectangleRange)
            continue;
        float x = 0.0f, y = 0.0f;
        // A position that can't be projected has no usable screen point, and without this test x
        // and y would stay at 0 and could match a rectangle in the corner.
        if (!twDebugPage_WorldToScreen(dpAIEntity_Position(*entity), &x, &y))
            continue;
        if (x >= left && x <= right && y >= top && y <= bottom)
        {
            ApplyDamage(*entity, entity->currentHealth + 1.0f);
            ++killed;
        }
    }
    return killed;
}

void dpAIEntity::PickEntityUnderMouse()
{
    // Reset first, so that an early return or a miss leaves no entity hovered and not the one from
    // the previous frame.
    m_hovered = -1;
    const twDebugInput* input = twDebugInput::GetInstance();
    cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (input == nullptr || collision == nullptr || gfxCamera_GetMainCamera() == nullptr)
        return;
    maVector3D origin, direction;
    utlScreenSpace_ScreenToWorldRay(maVector2D(input->GetX(), input->GetY()), &origin, &direction);
    cnHitTestResult result;
    cnHitTest test;
    test.start = origin;
    // The pick ray ends 1000 times the direction away from its origin; entities beyond that can't
    // be hovered.
    test.end = maVector3D(origin.x + direction.x * 1000.0f, origin.y + direction.y * 1000.0f,
                          origin.z + direction.z * 1000.0f);
    test.result = &result;
    if (collision->DebugHitTest(test))
        m_hovered = result.entityId;
}

void dpAIEntity::Update(float dt)
{
    // Has to precede the button handling, which selects or opens the menu on the entity found
    // here.
    PickEntityUnderMouse();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input != nullptr)
    {
        const twDebugPoint mouse{input->GetX(), input->GetY()};
        const twDebugInput::Button& left = input->GetButton(0);
        // The rectangle and the menu share the anchor. Leaving out the drag code while the menu is
        // open keeps the menu's corner in place.
        if (!m_menuOpen)
        {
            // Until a drag begins, the anchor is rewritten on each frame with the button down, so
            // it marks where the drag started. A press on one of the tested sliders doesn't count
            // as a drag, or moving the slider would also span a rectangle.
            if (left.down != 0 && !m_dragging)
            {
                m_anchorX = mouse.x;
                m_anchorY = mouse.y;
                m_dragging = !m_sliders[Slider_Select]->HitTest(mouse) && !m_sliders[Slider_Health]->HitTest(mouse) &&
                             !m_sliders[Slider_ForceLOD]->HitTest(mouse);
            }
            if (left.released != 0)
            {
                m_dragging = false;
                // Records the request and the end point only; Render carries the kill out and
                // clears the flag.
                m_rectangleFinished = true;
                m_rectangleEndX = mouse.x;
                m_rectangleEndY = mouse.y;
            }
        }
        // An open menu uses up the press, whether or not a row was hit, and closes. With no menu
        // the press selects the hovered entity, and one on empty space keeps the current
        // selection.
        if (left.pressed != 0 && !m_sliders[Slider_Select]->HitTest(mouse))
        {
            if (!m_menuOpen)
            {
                if (m_hovered >= 0)
                    SelectEntity(m_hovered);
            }
            else
            {
                ResolveMenuClick(mouse.x, mouse.y);
                m_menuOpen = false;
            }
        }
        // The menu remembers its own entity, so it goes on referring to the one clicked while the
        // mouse moves over others or the selection changes.
        if (input->GetButton(2).pressed != 0 && m_hovered >= 0)
        {
            m_menuOpen = true;
            m_menuOffsetCaptured = false;
            m_menuEntity = m_hovered;
            m_anchorX = mouse.x;
            m_anchorY = mouse.y;
        }
    }
    twDebugPage::Update(dt);
}

void dpAIEntity::UpdateAlways(float dt)
{
    (void)dt;
    // Waits for the death statistic to rise above the baseline that ChooseMenuRow took, which may
    // happen frames after the kill. The id is then set to -1, so one kill is logged once.
    if (m_killCounting >= 0)
        if (const meStatisticsCollector* statistics = meGameState::GetStatistics())
            if (const float deaths = statistics->GetStatistic(m_killCounting, meStatistic_Deaths); deaths > m_killDeathsBefore)
            {
                crLog_Info("dpAIEntity - entity %d's death counted: %.0f\n", m_killCounting, double(deaths));
                m_killCounting = -1;
            }
    if (!enEnvironment_HasOption("editDeaths"))
        return;
    // Updated before the button test, since an open list has to take input on frames where button
    // 2 isn't pressed.
    m_deathList.Update();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input == nullptr || input->GetButton(2).pressed == 0)
        return;
    // Picked here as well, because this path also runs while the page is closed. The entity is
    // selected before the list opens, as the chosen death sequence is applied to the selection.
    PickEntityUnderMouse();
    if (m_hovered >= 0)
    {
        SelectEntity(m_hovered);
        m_deathList.Open(maVector2D(input->GetX(), input->GetY()));
    }
}

// Turns a click into a row by dividing its distance from the menu's top by the row height: 30
// units down is 30 / 14 = 2.14, hence row 2. Clicks left, right or above are dropped first, and
// one below the last row fails the size test.
void dpAIEntity::ResolveMenuClick(float x, float y)
{
    const std::vector<MenuRow> rows = BuildMenuRows(m_menuEntity);
    const float left = m_anchorX, top = m_anchorY;
    if (rows.empty() || x < left || x > left + kMenuWidth || y < top)
        return;
    const int32_t row = int32_t(std::floor((y - top) / kMenuRowHeight));
    if (row < int32_t(rows.size()))
        ChooseMenuRow(m_menuEntity, row);
}

void dpAIEntity::DrawMenu()
{
    const std::vector<MenuRow> rows = BuildMenuRows(m_menuEntity);
    // No rows means that the entity no longer exists, so the menu closes itself.
    if (rows.empty())
    {
        m_menuOpen = false;
        return;
    }
    const float height = kMenuRowHeight * float(rows.size());
    twDebug_FillRect(m_anchorX, m_anchorY, kMenuWidth, height, 0x000000C0u);
    twDebug_OutlineRect(m_anchorX, m_anchorY, kMenuWidth, height, twDebugColour_White);
    for (size_t i = 0; i < rows.size(); ++i)
        twDebug_PrintText(rows[i].label.c_str(), m_anchorX + 3.0f, m_anchorY + kMenuRowHeight * float(i), 0.5f,
                          twDebugColour_White);
}

// Builds the text for the selected entity, empty when there is none. Lines depend on the entity's
// type, so their number varies; Render places the buttons from that number. Records that may be
// absent are tested one by one and replaced by zeros, by Unknown or by leaving the line out.
std::vector<std::string> dpAIEntity::BuildLines() const
{
    std::vector<std::string> lines;
    const aiEntity* entity = Entity(m_selected);
    if (entity == nullptr)
        return lines;
    std::string line;
    // Dying is tested before dead, and both before active, so an entity carrying several of these
    // states shows the first.
    const char* state = (entity->m_stateFlags & aiEntityFlag_Dying) != 0 ? "<Dying>"
                        : (entity->m_stateFlags & aiEntityFlag_Dead) != 0 ? "<Dead>"
                        : entity->IsActive()                              ? "<Active>"
                                                                          : "<Inactive>";
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(m_selected) : nullptr;
    if (squad != nullptr)
        line = twDebug_Format("Entity ID: %d (%d)Team[%d]Comp[%d:%d]%s [Squad ID: %d %d/%d] %s", m_selected,
                    entity->m_placementID, int32_t(entity->team), int32_t(entity->type), entity->m_componentSlot,
                    state, squads->FindSquadIdOfEntity(m_selected), squad->IsAlive() ? 1 : 0, 0, DescribeLod(m_selected).c_str());
    else
        line = twDebug_Format("Entity ID: %d (%d)Team[%d]Comp[%d:%d]%s %s", m_selected, entity->m_placementID,
                    int32_t(entity->team), int32_t(entity->type), entity->m_componentSlot, state, DescribeLod(m_selected).c_str());
    lines.push_back(line);
    line = twDebug_Format("Entity Type: %s", aiEntityTypes_GetTypeName(entity->type));
    lines.push_back(line);
    line = twDebug_Format("Health: %d", int32_t(entity->currentHealth));
    lines.push_back(line);

    const aiPhysics* physics = dpAIEntity_Physics(*entity);
    line = twDebug_Format("Damage: %s", DamageWords(physics != nullptr ? physics->m_entityWord : 0u).c_str());
    lines.push_back(line);

    const maVector3D position = physics != nullptr ? physics->m_trajectory.m_position : entity->position;
    maVector3D eye(0.0f, 0.0f, 0.0f);
    if (maVector3D camera; dpAIEntity_CameraPosition(&camera))
    {
        // The camera in the entity's frame: the offset rotated by the inverse orientation.
        const maQuaternion q = entity->GetOrientation();
        const maVector3D d(camera.x - position.x, camera.y - position.y, camera.z - position.z);
        // For a unit quaternion the inverse is the same scalar part with the vector part negated.
        // A camera 10 units ahead of the entity's nose therefore prints as (0, 0, 10) whatever its
        // heading.
        const maQuaternion inverse(q.w, -q.x, -q.y, -q.z);
        maQuaternion_RotateVector(&eye, inverse, d);
    }
    line = twDebug_Format("Position: %.2f, %.2f, %.2f  (EO: %.2f, %.2f, %.2f) GA[Beneath:%.2f, MaxEl:%.2f, MinHeight:%.2f]",
                position.x, position.y, position.z, eye.x, eye.y, eye.z, -1.0f, -1.0f, -1.0f);
    lines.push_back(line);
    line = twDebug_Format("Speed: %.2f", physics != nullptr ? physics->m_trajectory.m_speed : 0.0f);
    lines.push_back(line);
    std::string flags;
    // Lists the numbers of the set bits among the lowest 12: a value of 0x5 prints "0,2,".
    for (int32_t bit = 0; bit < 12; ++bit)
        if ((entity->m_stateFlags & (1u << bit)) != 0)
            flags += std::to_string(bit) + ",";
    line = twDebug_Format("aiEntity::Flags: %s", flags.c_str());
    lines.push_back(line);
    if (entity->type == aiEntityType_ComplexAIAircraft)
    {
        const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        lines.push_back(ConductorLine(knowledge != nullptr ? knowledge->battleFitness : 0.0f,
                                      statistics != nullptr ? statistics->GetStatistic(m_selected, meStatistic_PrimaryAccuracy) : 0.0f,
                                      SpottersOf(*entity), BombsLeft(*entity), aiKnowledge_GetKnownFoeCount(m_selected)));
        const auto* logic = static_cast<const aiLogicHead*>(aiEntity_GetLogicData(*entity));
        const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
        const uint32_t index = logic != nullptr ? logic->propertiesIndex : aiLogicProperties_NoIndex;
        // A missing logic record is mapped to the no-index value above, so one comparison here
        // covers both cases, and the archive is asked only for a real index.
        const aiLogicProperties* properties =
            archive != nullptr && index != aiLogicProperties_NoIndex ? archive->GetEntry(index) : nullptr;
        lines.push_back(properties != nullptr
                            ? ExperienceLine(int32_t(properties->ExpLevel), properties->GetName(), int32_t(index))
                            : ExperienceLine(-1, nullptr, -1));
    }
    const bool aircraft = entity->type == aiEntityType_SimpleAIAircraft ||
                          entity->type == aiEntityType_ComplexAIAircraft || entity->type == aiEntityType_PlayerAircraft;
    if (aircraft)
    {
        // The cast by way of void is unchecked and relies on the aircraft test above: for other
        // types the physics record has another layout. A null record stays null and is printed as
        // zeros.
        const auto* flight = static_cast<const aiFlightPhysics*>(static_cast<const void*>(physics));
        line = twDebug_Format("Flags: %s", FlightModeWords(flight != nullptr ? flight->m_flightFlags : 0u).c_str());
        lines.push_back(line);
        const gfxPlaneType* type = gfxSwarmPlaneRegistry_FindType(int32_t(entity->swarmActorID));
        line = twDebug_Format("Plane Model: %s", type != nullptr ? type->name.c_str() : "");
        lines.push_back(line);
        const maVector3D push = flight != nullptr ? flight->m_extraVelocity : maVector3D(0.0f, 0.0f, 0.0f);
        line = twDebug_Format("Avoidance+Rubberband: [%.2f, %.2f, %.2f]", push.x, push.y, push.z);
        lines.push_back(line);
    }
    if (entity->type == aiEntityType_ComplexAIAircraft)
    {
        if (const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity))
            lines.push_back(TargetsLine(*knowledge));
        if (const int32_t turrets = wsTurrets_Count(*entity); turrets > 0)
            lines.push_back(TurretsLine(wsTurrets_Get(*entity, 0), turrets));
        const auto* logic = static_cast<const aiLogicComplex*>(aiEntity_GetLogicData(*entity));
        if (logic != nullptr)
            lines.push_back(ObjectiveLine(*logic, squad != nullptr));
        line = twDebug_Format("Goal: %s", DescribeGoal(m_selected).c_str());
        lines.push_back(line);
        if (logic != nullptr)
            lines.push_back("Action: " + DescribeAction(logic->actionQueue));
        if (const auto* controls = static_cast<const aiFlightControls*>(aiEntity_GetControlsData(*entity)))
            lines.push_back(ControlsLine(*controls));
    }
    if (const aiTokenSystem* tokens = aiTokenSystem::GetInstance())
    {
        line = twDebug_Format("Tokens On Me: %s", tokens->DescribeTokensOnEntity(m_selected).c_str());
        lines.push_back(line);
        line = twDebug_Format("Tokens Taken: %s", tokens->DescribeTokensHeld(m_selected).c_str());
        lines.push_back(line);
    }
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr)
    {
        const aiPhysics* own = dpAIEntity_Physics(*player);
        const maVector3D at = own != nullptr ? own->m_trajectory.m_position : player->position;
        const float dx = at.x - position.x, dy = at.y - position.y, dz = at.z - position.z;
        line = twDebug_Format("Distance To Player: %.1f m", std::sqrt(dx * dx + dy * dy + dz * dz));
        lines.push_back(line);
    }
    return lines;
}

std::string dpAIEntity::ControlsLine(const aiFlightControls& controls)
{
    // The controls record keeps no band: it prints 0. Adding 0 prints a centred surface as +0.00, not -0.00.
    return twDebug_Format("Controls%s: al %+.02f el %+.02f ru %+.02f th %+.02f band %+.02f",
                          (controls.controlFlags & 0x100u) != 0 ? "<AG>" : "", double(aiManoeuvre_GetAileron(controls) + 0.0f),
                          double(aiManoeuvre_GetElevator(controls) + 0.0f), double(aiManoeuvre_GetRudder(controls) + 0.0f),
                          double(controls.throttle + 0.0f), 0.0);
}

// Prints a pair for each turret, the target's id and the id it is aimed at: targets 7 and -1,
// aimed at 7 and 3, give "[7/7][-1/3]". A null array prints the heading alone.
std::string dpAIEntity::TurretsLine(const aiTurret* turrets, int32_t count)
{
    std::string text;
    for (int32_t i = 0; turrets != nullptr && i < count; ++i)
        text += twDebug_Format("[%d/%d]", turrets[i].target.entityId, turrets[i].aimedAtId);
    return "Turrets: " + text;
}

std::string dpAIEntity::ConductorLine(float fitness, float accuracy, int32_t spotsOnMe, int32_t bombsLeft,
                                      int32_t knowledgeCount)
{
    return twDebug_Format("Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: %.2f / %.2f / %d / %d KF(%d)", double(fitness),
                          double(accuracy), spotsOnMe, bombsLeft, knowledgeCount);
}

int32_t dpAIEntity::SpottersOf(const aiEntity& target)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return 0;
    int32_t spotters = 0;
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* other = manager->GetEntity(id);
        if (other == nullptr || other == &target || other->team == target.team || !other->IsActive() ||
            other->IsDeadOrDying())
            continue;
        const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*other);
        // An entity counts once, however many of its weapons point at the target. Its main target
        // is checked first, and its turrets are searched just until one matches.
        bool sees = knowledge != nullptr && knowledge->hostileTarget.targetId == target.GetId();
        const aiTurret* turrets = wsTurrets_Get(*other, 0);
        for (int32_t i = 0; !sees && turrets != nullptr && i < wsTurrets_Count(*other); ++i)
            sees = turrets[i].target.entityId == target.GetId();
        spotters += sees ? 1 : 0;
    }
    return spotters;
}

// Slots with a negative index are left out, while the letter stays tied to the slot's position.
// With 2 foes, no friend and the first slot in state 1 with strategic value 1, the line reads
// "Targets: enemy 2 friend 0 P(1S)".
std::string dpAIEntity::TargetsLine(const aiKnowledgeComplex& knowledge)
{
    std::string text = twDebug_Format("Targets: enemy %d friend %d", aiKnowledge_CountKnownFoes(knowledge),
                                      knowledge.friendlyTarget.targetId >= 0 ? 1 : 0);
    static const char kSlotLetters[aiKnowledge_PrioritySlotCount] = {'P', 'S', 'T', 'C'};
    for (int32_t i = 0; i < aiKnowledge_PrioritySlotCount; ++i)
    {
        const aiPrioritySlot& slot = knowledge.prioritySlots[i];
        const char mark = slot.strategicValue == 0 ? ' ' : slot.strategicValue == 1 ? 'S' : '?';
        if (slot.priorityIndex >= 0)
            text = twDebug_Format("%s %c(%d%c)", text.c_str(), kSlotLetters[i], slot.slotState, mark);
    }
    return text;
}

// The prefix comes from the current slot: -2 gives <F>, -1 gives <N>, and others count from 1.
// Slot 0 with a goal objective and id 12 reads "<1>Objective: Priority Based Objective (id=12)".
// In slot -2 the squad flag decides between squad and script orders.
std::string dpAIEntity::ObjectiveLine(const aiLogicComplex& logic, bool followsSquad)
{
    const int32_t index = logic.currentSlot;
    const std::string prefix = index == -2 ? "<F>" : index == -1 ? "<N>" : twDebug_Format("<%d>", index + 1);
    const char* kind = "Undefined";
    switch (logic.objective.head.m_update)
    {
    case aiObjectiveKind_Goal:
        kind = index != -2 ? "Priority Based Objective" : followsSquad ? "FollowSquadOrders" : "FollowScriptOrders";
        break;
    case aiObjectiveKind_Travel: kind = "Patrol"; break;
    case aiObjectiveKind_AttackTarget: kind = "SearchAndDestroy"; break;
    case aiObjectiveKind_Idle: kind = "Wait"; break;
    default: break;
    }
    return twDebug_Format("%sObjective: %s (id=%d)", prefix.c_str(), kind, logic.objective.head.orderId);
}

// Describes the action in slot 0 of the queue. The number in m_update tells which record the
// action holds, so As is called only inside the case for that type. Stages and path kinds are
// range-checked before they index their name tables.
std::string dpAIEntity::DescribeAction(const aiActionQueue& queue)
{
    if (queue.IsEmpty())
        return "Empty Plan (no action)";
    const aiAction& action = queue.m_slots[0];
    switch (action.m_update)
    {
    case aiActionType_AttainTrajectory:
        return twDebug_Format("Attain Trajectory (tgt %d)", action.As<aiAction_AttainTrajectory>().targetId);
    case aiActionType_DiveBomb:
    {
        static const char* const kStages[] = {"DiveBombing(Flip)", "DiveBombing(Dive)", "DiveBombing(Roll)",
                                              "DiveBombing(Unknown)"};
        const int32_t stage = action.As<aiAction_DiveBomb>().phase;
        return stage >= 0 && stage < 4 ? kStages[stage] : "Undefined";
    }
    case aiActionType_FollowPath:
    {
        static const char* const kKinds[] = {"takeoff", "land", "taxi", "fly"};
        const auto& path = action.As<aiAction_FollowPath>();
        return twDebug_Format("FollowPath (type '%s' tgtSpd %.01f gear %.03f)",
                              path.kind >= 0 && path.kind < 4 ? kKinds[path.kind] : "unknown", double(path.speed),
                              double(path.gear));
    }
    default:
        return action.m_update >= 1 && action.m_update < aiActionType_Count ? aiAction_GetTypeName(action.m_update)
                                                                            : "Undefined";
    }
}

// Finds where the first action is heading, as the end of the plan line in Render. Other action
// types, an empty queue or a lost target return false and leave the point unwritten.
bool dpAIEntity::PlanPoint(const aiActionQueue& queue, const maVector3D& from, maVector3D* point)
{
    if (queue.IsEmpty())
        return false;
    const aiAction& action = queue.m_slots[0];
    if (action.m_update == aiActionType_FlyToPosition)
    {
        *point = action.As<aiAction_FlyToPosition>().target;
        return true;
    }
    if (action.m_update != aiActionType_AttainTrajectory)
        return false;
    const auto& pursuit = action.As<aiAction_AttainTrajectory>();
    const aiEntity* target = Entity(pursuit.targetId);
    if (target == nullptr)
        return false;
    const aiPhysics* physics = dpAIEntity_Physics(*target);
    const maVector3D at = physics != nullptr ? physics->m_trajectory.m_position : target->position;
    maVector3D offset;
    // The offset is kept in the target's frame, so it is turned with the target: a point behind it
    // stays behind it in a turn.
    maQuaternion_RotateVector(&offset, target->GetOrientation(),
                              maVector3D(pursuit.offset[0], pursuit.offset[1], pursuit.offset[2]));
    maVector3D aim(at.x + offset.x, at.y + offset.y, at.z + offset.z);
    if (pursuit.overshootEnabled != 0 && pursuit.approachStandOff > 0.0f)
    {
        const maVector3D d(from.x - aim.x, from.y - aim.y, from.z - aim.z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
        {
            // Pulls the aim point back towards the pursuer by the stand-off distance. With the aim
            // at the origin, the pursuer at (0, 0, 100) and a stand-off of 20, k is 0.2 and the
            // point moves to (0, 0, 20).
            const float k = pursuit.approachStandOff / length;
            aim = maVector3D(aim.x + d.x * k, aim.y + d.y * k, aim.z + d.z * k);
        }
    }
    *point = aim;
    return true;
}

// A negative ammunition count is taken as 0, so it can't reduce the sum: bomb groups with 4, -1
// and 2 give 6.
int32_t dpAIEntity::BombsLeft(const aiEntity& entity)
{
    int32_t bombs = 0;
    for (int32_t i = 0; i < entity.GetWeaponGroupCount(); ++i)
        if (const wsWeaponGroup* group = entity.GetWeaponGroup(i);
            group != nullptr && aiWeaponGroup_CategoryOf(group->GetWeaponType()) == aiWeaponPointCategory_Bomb)
            bombs += std::max(0, group->GetAmmunition());
    return bombs;
}

// A null name means no logic properties at all. A known name with a level outside the table still
// prints the name, with the level as Unknown.
std::string dpAIEntity::ExperienceLine(int32_t level, const char* logicName, int32_t index)
{
    if (logicName == nullptr)
        return twDebug_Format("Experience Level: Unknown    Logic: Unknown (%d)", index);
    const char* experience =
        level >= 0 && level < aiExperienceLevel_Count ? k_aiExperienceLevelNames[level] : "Unknown";
    return twDebug_Format("Experience Level: %s    Logic: %s (%d)", experience, logicName, index);
}

// Words appear in table order, which is not bit order, and bits without an entry are ignored: 0x41
// gives "[taxiing] [assisted] ".
std::string dpAIEntity::FlightModeWords(uint32_t modeFlags)
{
    static const struct
    {
        uint32_t bit;
        const char* word;
    } kWords[] = {{0x1u, "[taxiing] "},  {0x2u, "[swaying] "},   {0x40u, "[assisted] "},
                  {0x80u, "[assistedSpeedOnly] "}, {0x100u, "[invisible] "}, {0x10u, "[uncapped] "},
                  {0x400u, "[vsPlayerMaxSpeed] "}};
    std::string words;
    for (const auto& w : kWords)
        if ((modeFlags & w.bit) != 0)
            words += w.word;
    return words;
}

// Works like FlightModeWords on the physics record's word: 0x22 gives "engine pilot ", and 0 gives
// an empty string.
std::string dpAIEntity::DamageWords(uint32_t damageWord)
{
    static const struct
    {
        uint32_t bit;
        const char* word;
    } kWords[] = {{0x2u, "engine "},   {0x20u, "pilot "},     {0x40u, "aileronL "},
                  {0x80u, "aileronR "}, {0x100u, "elevator "}, {0x200u, "rudder "}};
    std::string words;
    for (const auto& w : kWords)
        if ((damageWord & w.bit) != 0)
            words += w.word;
    return words;
}

namespace
{
maVector3D dpAIEntity_Along(const maVector3D& from, const maVector3D& axis, float length)
{
    return maVector3D(from.x + axis.x * length, from.y + axis.y * length, from.z + axis.z * length);
}

// In the entity's frame x points right, y up and z forward; rotating the three unit vectors by its
// orientation gives them in the world.
void dpAIEntity_Axes(const maQuaternion& q, maVector3D* right, maVector3D* up, maVector3D* forward)
{
    maQuaternion_RotateVector(right, q, maVector3D(1.0f, 0.0f, 0.0f));
    maQuaternion_RotateVector(up, q, maVector3D(0.0f, 1.0f, 0.0f));
    maQuaternion_RotateVector(forward, q, maVector3D(0.0f, 0.0f, 1.0f));
}
}  // namespace

// Shows the surface settings as shapes around the aircraft: an arc for the aileron and two
// straight lines for rudder and elevator, with lengths in proportion to the setting.
void dpAIEntity::AddControlSurfaces(twDebugLineBatch& batch, const maVector3D& position, const maQuaternion& orientation,
                                    float aileron, float elevator, float rudder)
{
    maVector3D right, up, forward;
    dpAIEntity_Axes(orientation, &right, &up, &forward);
    // The arc spans from 0 to the aileron setting times half a turn, and min and max put its ends
    // in order for either sign. A setting of 0.5 sweeps from the right wing a quarter turn up,
    // -0.5 a quarter turn down, and 0 leaves no arc.
    const float a0 = std::min(0.0f, aileron * 3.14159265f), a1 = std::max(0.0f, aileron * 3.14159265f);
    const auto arc = [&](float angle) {
        const float c = 2.5f * std::cos(angle), s = 2.5f * std::sin(angle);
        return maVector3D(position.x + c * right.x + s * up.x, position.y + c * right.y + s * up.y,
                          position.z + c * right.z + s * up.z);
    };
    // Twelve chords make up the arc; at full deflection each covers 180 / 12 = 15 degrees.
    for (int32_t i = 0; i < 12; ++i)
        batch.Add(arc(a0 + (a1 - a0) * float(i) / 12.0f), arc(a0 + (a1 - a0) * float(i + 1) / 12.0f), 0xFF0000FFu,
                  0xFF0000FFu);
    batch.Add(position, dpAIEntity_Along(position, right, -5.0f * rudder), 0xFFFF00FFu, 0xFFFF00FFu);
    const uint32_t violet = twDebugColour_FromFloats(maVector4D(0.75f, 0.0f, 1.0f, 1.0f));
    batch.Add(position, dpAIEntity_Along(position, up, -5.0f * elevator), violet, violet);
}

void dpAIEntity::AddTrainCar(twDebugLineBatch& batch, const maVector3D& position, const maQuaternion& orientation,
                             float frontBogie, float rearBogie, float frontCoupling, float rearCoupling)
{
    maVector3D right, up, forward;
    dpAIEntity_Axes(orientation, &right, &up, &forward);
    batch.AddHorizontalCircle(dpAIEntity_Along(position, forward, frontBogie), 0.2f, 10, twDebugColour_White);
    batch.AddHorizontalCircle(dpAIEntity_Along(position, forward, -rearBogie), 0.2f, 10, twDebugColour_White);
    batch.Add(position, dpAIEntity_Along(position, right, 1.0f), 0xFF0000FFu, 0xFF0000FFu);
    batch.Add(position, dpAIEntity_Along(position, up, 1.0f), 0x00FF00FFu, 0x00FF00FFu);
    batch.Add(position, dpAIEntity_Along(position, forward, 1.0f), 0x0000FFFFu, 0x0000FFFFu);
    batch.Add(dpAIEntity_Along(position, forward, frontCoupling), dpAIEntity_Along(position, forward, -rearCoupling),
              0xFFFF00FFu, 0xFFFF00FFu);
}

void dpAIEntity::UpdateVisibility()
{
    const aiEntity* entity = Entity(m_selected);
    if (entity == nullptr)
    {
        // Stops short of the follow-camera button, which is useful without a selection because it
        // returns the camera to the player. That button has to stay last in the enumeration for
        // this.
        for (int32_t i = 0; i < Button_FollowCamera; ++i)
            m_buttons[size_t(i)]->SetHidden(true);
        return;
    }
    const int32_t type = entity->type;
    const bool aircraft = type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
                          type == aiEntityType_PlayerAircraft;
    const bool vehicle = type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
    const bool train = type == aiEntityType_TrainLocomotive || type == aiEntityType_TrainCarriage;
    const bool ship = type == aiEntityType_Ship;
    // Everything is shown again before the type decides, as an earlier selection of another type
    // may have hidden these buttons.
    for (int32_t i = 0; i < Button_FollowCamera; ++i)
        m_buttons[size_t(i)]->SetHidden(false);
    m_buttons[Button_ControlSurfaces]->SetHidden(!aircraft);
    m_buttons[Button_TrainDebug]->SetHidden(!train);
    m_buttons[Button_FirePoints]->SetHidden(!(aircraft || vehicle || ship));
    // Levels of detail: 5 for planes, 3 for the ship, vehicles and trains.
    const int32_t lods = dpAIEntity_LodCount(type);
    m_sliders[Slider_ForceLOD]->SetHidden(!(aircraft || vehicle || train || ship));
    // The range runs from -1 to the last level: up to 4 for planes and 2 for ground types and
    // ships. The maximum is held at 0 for types without levels, so that the range doesn't shrink
    // to a point.
    m_sliders[Slider_ForceLOD]->SetRange(-1.0f, float(std::max(lods - 1, 0)), 1.0f);
    m_sliders[Slider_BombDoor]->SetHidden(!(aircraft && HasBombDoors(m_selected)));
    m_sliders[Slider_Gear]->SetHidden(!(aircraft && HasLandingGear(m_selected)));
}

// Positions hidden controls too but moves on only past visible ones, so no gaps are left.
// UpdateVisibility must therefore have run first. On a viewport 1280 wide the right column starts
// at 1280 - 64 - 250 = 966.
void dpAIEntity::LayOut(float textEnd)
{
    const float width = float(pmRenderControl_GetViewportWidth());
    m_sliders[Slider_Select]->SetPosition({64.0f, 30.0f});
    float y = 30.0f;
    for (int32_t i = Slider_ForceLOD; i < Slider_Count; ++i)
    {
        m_sliders[size_t(i)]->SetPosition({width - 64.0f - 250.0f, y});
        if (!m_sliders[size_t(i)]->IsHidden())
            y += 30.0f;
    }
    y = textEnd + 10.0f;
    const float step = twDebug_LineStep(1.0f, 10.0f);
    for (twDebugControlButton* button : m_buttons)
    {
        button->SetPosition({64.0f, y});
        if (!button->IsHidden())
            y += step;
    }
}

void dpAIEntity::Render()
{
    UpdateVisibility();
    const std::vector<std::string> lines = BuildLines();
    // The layout needs the number of lines, so the text is built before the controls are placed,
    // though it is printed after them. Ten lines end at 83 + 230 = 313, and the first button goes
    // to 323.
    LayOut(lines.empty() ? 70.0f : kTextTop + kTextStep * float(lines.size()));
    const twDebugInput* input = twDebugInput::GetInstance();
    if (m_dragging && input != nullptr)
        twDebug_FillRect(std::min(m_anchorX, input->GetX()), std::min(m_anchorY, input->GetY()),
                         std::fabs(input->GetX() - m_anchorX), std::fabs(input->GetY() - m_anchorY), kRectangleColour);
    if (m_rectangleFinished)
    {
        // Cleared before the kill, so one drag is carried out in one frame only.
        m_rectangleFinished = false;
        const int32_t killed = KillInRectangle(m_anchorX, m_anchorY, m_rectangleEndX, m_rectangleEndY);
        if (killed > 0)
            crLog_Info("dpAIEntity - the rectangle (%.0f, %.0f) to (%.0f, %.0f) killed %d entity(ies)\n",
                       double(m_anchorX), double(m_anchorY), double(m_rectangleEndX), double(m_rectangleEndY), killed);
    }
    twDebugPage::Render();
    float y = kTextTop;
    for (const std::string& line : lines)
    {
        twDebug_PrintText(line.c_str(), 64.0f, y, 0.6f, twDebugColour_White);
        y += kTextStep;
    }
    // Emptied even when nothing will be added, so the lines of a former selection don't remain in
    // the batch.
    m_targetLines.lines.clear();
    if (const aiEntity* entity = Entity(m_selected); entity != nullptr && entity->type == aiEntityType_ComplexAIAircraft)
        if (const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity))
        {
            const aiPhysics* physics = dpAIEntity_Physics(*entity);
            const maVector3D from = physics != nullptr ? physics->m_trajectory.m_position : entity->position;
            AddKnowledgeLines(m_targetLines, from, *knowledge);
            maVector3D plan;
            if (const auto* logic = static_cast<const aiLogicComplex*>(aiEntity_GetLogicData(*entity));
                logic != nullptr && PlanPoint(logic->actionQueue, from, &plan))
                m_targetLines.Add(from, plan, 0xFF00FFFFu, 0xFF00FFFFu);
            m_targetLines.Draw();
        }
    // The force-LOD slider is reset every frame.
    m_sliders[Slider_ForceLOD]->SetValue(-1.0f);
    // Drawn last, to lie on top of the text and the controls.
    if (m_menuOpen)
        DrawMenu();
}

// Adds one line per priority slot, unused ones included, whose colour is 0 and so has no alpha. A
// used slot is green when ready, red when possible and black in its other states.
void dpAIEntity::AddKnowledgeLines(twDebugLineBatch& batch, const maVector3D& from, const aiKnowledgeComplex& knowledge)
{
    for (const aiPrioritySlot& slot : knowledge.prioritySlots)
    {
        const uint32_t colour = slot.priorityIndex < 0                          ? 0u
                                : slot.slotState == aiPrioritySlotState_Ready    ? 0x00FF00FFu
                                : slot.slotState == aiPrioritySlotState_Possible ? 0xFF0000FFu
                                                                                 : 0x000000FFu;
        batch.Add(from, maVector3D(slot.centre[0], slot.centre[1], slot.centre[2]), colour, colour);
    }
}

void dpAIEntity::RenderAlways()
{
    if (m_deathList.IsOpen())
        m_deathList.Render();
    // Collision models: the hovered entity's (while the page is open) and every one toggled on.
    m_batch.lines.clear();
    const uint32_t modelColour = twDebugColour_FromFloats(maVector4D(1.0f, 0.25f, 0.0f, 1.0f));
    const uint32_t setColours[2] = {twDebugColour_FromFloats(maVector4D(0.0f, 0.8f, 0.4f, 1.0f)),
                                    twDebugColour_FromFloats(maVector4D(0.4f, 0.0f, 0.8f, 1.0f))};
    // The hovered id is looked at just while the page is open, because with the page closed it can
    // be left over from an earlier pick.
    if (const aiEntity* hovered = IsOpen() ? Entity(m_hovered) : nullptr)
        if (const cnCollisionModel* model = hovered->GetCollisionModel())
            dpAceKillOcclusion::AddModelShapes(m_batch, *model, modelColour);
    std::vector<PointLabel> labels;
    for (const aiEntityDebugToggles* toggles : m_toggles)
    {
        const aiEntity* entity = Entity(toggles->entityId);
        // A toggle record outlives its entity; it is passed over here and takes effect again if
        // the id becomes valid.
        if (entity == nullptr)
            continue;
        if (const cnCollisionModel* model = toggles->drawCollisionModel ? entity->GetCollisionModel() : nullptr)
            dpAceKillOcclusion::AddCollisionModel(m_batch, *model, modelColour, setColours);
        const aiPhysics* physics = dpAIEntity_Physics(*entity);
        const maVector3D position = physics != nullptr ? physics->m_trajectory.m_position : entity->position;
        const bool aircraft = entity->type == aiEntityType_SimpleAIAircraft ||
                              entity->type == aiEntityType_ComplexAIAircraft ||
                              entity->type == aiEntityType_PlayerAircraft;
        if (toggles->drawControlSurfaces && aircraft && physics != nullptr)
            if (const auto* controls = static_cast<const aiFlightControls*>(aiEntity_GetControlsData(*entity)))
                AddControlSurfaces(m_batch, position, entity->GetOrientation(), aiManoeuvre_GetAileron(*controls),
                                   aiManoeuvre_GetElevator(*controls), aiManoeuvre_GetRudder(*controls));
        // The properties lookup is what decides here, so a record toggled on for something without
        // train properties draws nothing.
        if (toggles->drawTrainDebugInfo && physics != nullptr)
            if (const aiTrainPhysicsProperties* train = aiTrainPhysics_GetProperties(*physics))
                AddTrainCar(m_batch, position, entity->GetOrientation(), train->FrontBogieDistance,
                            train->RearBogieDistance, train->FrontCouplingDistance, train->RearCouplingDistance);
        if (toggles->drawWeaponFirePoints)
            for (PointLabel& label : AddFirePoints(m_batch, toggles->entityId))
                labels.push_back(std::move(label));
    }
    m_batch.Draw();
    // Labels only for points in front of the camera.
    for (const PointLabel& label : labels)
        if (float x = 0.0f, y = 0.0f; twDebugPage_WorldToScreen(label.position, &x, &y))
            twDebug_PrintText(label.text.c_str(), x, y, 0.5f, twDebugColour_White);
    // A second pass, since these axes are drawn directly as screen lines and not through the
    // world-space batch.
    for (const aiEntityDebugToggles* toggles : m_toggles)
    {
        const aiEntity* entity = Entity(toggles->entityId);
        if (entity == nullptr || !toggles->drawEntityAxis)
            continue;
        // The axes as screen lines from the projected position (8 units each).
        float cx = 0.0f, cy = 0.0f;
        const maVector3D at = dpAIEntity_Position(*entity);
        // With no screen position for the centre there is nothing to draw from, so the whole
        // entity is skipped. The ends are tested one at a time below: an axis that can't be
        // projected is dropped while the others are still drawn.
        if (!twDebugPage_WorldToScreen(at, &cx, &cy))
            continue;
        const maQuaternion q = entity->GetOrientation();
        maVector3D axes[3];
        maQuaternion_RotateVector(&axes[0], q, maVector3D(8.0f, 0.0f, 0.0f));
        maQuaternion_RotateVector(&axes[1], q, maVector3D(0.0f, 8.0f, 0.0f));
        maQuaternion_RotateVector(&axes[2], q, maVector3D(0.0f, 0.0f, 8.0f));
        const uint32_t colours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
        for (int32_t i = 0; i < 3; ++i)
        {
            const maVector3D end(at.x + axes[i].x, at.y + axes[i].y, at.z + axes[i].z);
            float tx = 0.0f, ty = 0.0f;
            if (twDebugPage_WorldToScreen(end, &tx, &ty))
                twDebug_DrawLine(cx, cy, tx, ty, colours[i]);
        }
    }
}
