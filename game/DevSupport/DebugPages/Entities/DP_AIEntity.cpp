#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"

#include <algorithm>
#include <cmath>

#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Decisions/AI_GoalNames.h"
#include "AI/Events/EV_DamageEvents.h"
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
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
#include "UTL_ScreenSpace.h"
#include "Utility/EN_Environment.h"

namespace
{
dpAIEntity* s_dpAIEntity = nullptr;

constexpr float kMenuRowHeight = 14.0f;
constexpr float kMenuWidth = 100.0f;
constexpr float kRectangleRange = 600.0f;
constexpr float kRectangleMinimumDiagonal = 10.0f;
constexpr uint32_t kRectangleColour = 0x80000040u;
constexpr const char* kDeathFolder = "cutscenes/deathsequences/planes";

const char* const kButtonLabels[dpAIEntity::Button_Count] = {
    "Toggle Draw Control Surface Setting", "Toggle Draw Train Debug Info", "Toggle Draw Entity Axis",
    "Toggle Draw Collision Model",         "Toggle Draw Weapon Fire Points", "Toggle Orbit Camera",
    "Toggle Follow Camera"};

struct SliderSpec
{
    const char* label;
    float initial, minimum, maximum, step;
};

bool dpAIEntity_IsRectangleTarget(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
}

bool dpAIEntity_CameraPosition(maVector3D* position)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    if (camera == nullptr)
        return false;
    camera->GetPosition(position);
    return true;
}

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

// The entity's hit locations that can be an ace-kill target, in collision-model order.
std::vector<int32_t> dpAIEntity_AceKillParts(const aiEntity& entity)
{
    std::vector<int32_t> parts;
    if (const cnCollisionModel* model = entity.GetCollisionModel())
        for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
            if (const cnHitLocation* location = model->GetHitLocation(i); location != nullptr && location->IsAceKillTarget())
                parts.push_back(i);
    return parts;
}

int32_t dpAIEntity_PartKind(const cnHitLocation& location)
{
    return location.GetTemplate() != nullptr ? int32_t(location.GetTemplate()->AKZTargetType) : cnAKZTargetType_None;
}

// Deals the entity its health + 1, past its invulnerability.
void dpAIEntity_KillOutright(aiEntity& entity)
{
    entity.m_stateFlags |= aiEntityFlag_IgnoreInvulnerableOnce;
    ApplyDamage(entity, entity.currentHealth + 1.0f);
}

void dpAIEntity_GoalSet(int32_t slot, const char* text) { dpAIEntity::SetEntityGoalName(slot, text); }
void dpAIEntity_GoalPush(int32_t slot, const char* text) { dpAIEntity::PushEntityGoalName(slot, text); }
}  // namespace

bool dpAIEntity_IsWholeKill(int32_t kind, const std::vector<int32_t>& otherEngineStates)
{
    if (kind == cnAKZTargetType_Turret)
        return false;
    if (kind == cnAKZTargetType_Engine)
        return std::all_of(otherEngineStates.begin(), otherEngineStates.end(), [](int32_t s) { return s == 1; });
    return true;
}

dpAIEntity::dpAIEntity() : twDebugPage("AI Entity", "Tarnwing", 0), m_deathList(120.0f)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_sliderEntityCount = manager != nullptr ? manager->GetEntityCount() : 0;
    m_goalNames.assign(size_t(m_sliderEntityCount), aiEntityGoalNames());

    m_buttons.reserve(Button_Count);
    for (int32_t i = 0; i < Button_Count; ++i)
    {
        twDebugControlButton* button = new twDebugControlButton(kButtonLabels[i]);
        m_buttonBindings[i] = {this, Button(i)};
        button->SetCallback(&OnButton, &m_buttonBindings[i]);
        m_buttons.push_back(button);
        AddControl(button);
    }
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
    for (const std::string& name : m_deathNames)
        m_deathList.AddItem({name.c_str(), &OnDeathSequence, nullptr, false});

    s_dpAIEntity = this;
    aiGoalNames_SetHooks(&dpAIEntity_GoalSet, &dpAIEntity_GoalPush);
}

dpAIEntity::~dpAIEntity()
{
    for (aiEntityDebugToggles* toggles : m_toggles)
        delete toggles;
    if (s_dpAIEntity == this)
    {
        s_dpAIEntity = nullptr;
        aiGoalNames_SetHooks(nullptr, nullptr);
    }
}

dpAIEntity* dpAIEntity::GetInstance() { return s_dpAIEntity; }

aiEntity* dpAIEntity::Entity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || id < 0 || id >= manager->GetEntityCount())
        return nullptr;
    return manager->GetEntity(id);
}

bool dpAIEntity::MayKill() { return !enEnvironment_IsRetail(); }

void dpAIEntity::SetEntityGoalName(int32_t slot, const char* text)
{
    dpAIEntity* page = s_dpAIEntity;
    if (page == nullptr || text == nullptr || slot < 0 || size_t(slot) >= page->m_goalNames.size())
        return;
    aiEntityGoalNames& record = page->m_goalNames[size_t(slot)];
    record.count = 1;
    record.names[0] = text;
}

void dpAIEntity::PushEntityGoalName(int32_t slot, const char* text)
{
    dpAIEntity* page = s_dpAIEntity;
    if (page == nullptr || text == nullptr || slot < 0 || size_t(slot) >= page->m_goalNames.size())
        return;
    aiEntityGoalNames& record = page->m_goalNames[size_t(slot)];
    if (record.count < 4)
        record.names[record.count++] = text;
}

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
        const float distance = dpAIEntity_DistanceSquared(entity->position, camera);
        if (nearest < 0 || distance <= best)
        {
            nearest = id;
            best = distance;
        }
    }
    if (nearest >= 0)
        SelectEntity(nearest);
}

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

void dpAIEntity::OnButton(void* data)
{
    const ButtonBinding* binding = static_cast<const ButtonBinding*>(data);
    binding->page->PressButton(binding->button);
}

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
        if (entity->currentHealth > value)
        {
            if (MayKill())
                ApplyDamage(*entity, entity->currentHealth - value);
        }
        else
            entity->currentHealth = value;
    }
    aiAircraftEntity* aircraft = dynamic_cast<aiAircraftEntity*>(entity);
    if (control == page->m_sliders[Slider_BombDoor] && aircraft != nullptr)
        aircraft->SetBombBayDoorValue(control->GetValue());
    else if (control == page->m_sliders[Slider_Gear] && aircraft != nullptr)
        aircraft->SetLandingGearValue(control->GetValue());
    // The forced level of detail has no setter on the render instances yet.
}

void dpAIEntity::OnDeathSequence(const char* text)
{
    if (s_dpAIEntity == nullptr)
        return;
    s_dpAIEntity->m_deathList.Close();
    s_dpAIEntity->KillWithDeathSequence(text);
}

bool dpAIEntity::KillWithDeathSequence(const char* deathName)
{
    aiEntity* entity = Entity(m_selected);
    if (entity == nullptr || deathName == nullptr || !MayKill())
        return false;
    return entity->Kill(deathName, "dpAIEntity");
}

void dpAIEntity::OnActivate()
{
    SelectNearestEntity();
    ConnectInput();
}

void dpAIEntity::OnDeactivate() { DisconnectInput(); }

void dpAIEntity::OnMissionRestart()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_goalNames.assign(size_t(manager != nullptr ? manager->GetEntityCount() : 0), aiEntityGoalNames());
}

void dpAIEntity::OnEntityDied(int32_t entityId)
{
    if (entityId == m_selected)
        m_selected = -1;
}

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
        dpAIEntity_KillOutright(*entity);
        return true;
    }
    if (row == 2 && squad != nullptr)
    {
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
    std::vector<int32_t> otherEngines;
    if (kind == cnAKZTargetType_Engine)
        for (int32_t index : parts)
            if (const cnHitLocation* other = model->GetHitLocation(index);
                index != parts[size_t(n)] && dpAIEntity_PartKind(*other) == cnAKZTargetType_Engine)
                otherEngines.push_back(other->GetDamageState());
    const bool wholeKill = dpAIEntity_IsWholeKill(kind, otherEngines);

    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    maVector3D direction(0.0f, 0.0f, 1.0f);
    if (player != nullptr && part->GetTemplate() != nullptr)
    {
        const maVector3D& centre = part->GetTemplate()->GetCentre();
        const maVector3D target(entity->position.x + centre.x, entity->position.y + centre.y,
                                entity->position.z + centre.z);
        const maVector3D d(target.x - player->position.x, target.y - player->position.y, target.z - player->position.z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            direction = maVector3D(d.x / length, d.y / length, d.z / length);
    }
    const int32_t source = manager != nullptr ? manager->GetPlayerEntityId() : -1;
    const float amount = wholeKill ? entity->currentHealth + 1.0f : 0.0f;
    const float partDamage = wholeKill ? 0.0f : part->GetHealth() + 1.0f;
    evEvent_DamageEffect damage(source, entityId, amount, partDamage, maVector3D(0.0f, 0.0f, 0.0f), direction,
                                parts[size_t(n)], 0, 0);
    entity->TakeDamage(damage);
    // The part is destroyed whatever the damage left of it.
    part->SetStateFlag(cnHitLocationState_Damaged);
    part->SetStateFlag(cnHitLocationState_HeavilyDamaged);
    return true;
}

int32_t dpAIEntity::KillInRectangle(float x0, float y0, float x1, float y1)
{
    maVector3D camera;
    return dpAIEntity_CameraPosition(&camera) ? KillInRectangle(x0, y0, x1, y1, camera) : 0;
}

int32_t dpAIEntity::KillInRectangle(float x0, float y0, float x1, float y1, const maVector3D& camera)
{
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    const float top = std::min(y0, y1), bottom = std::max(y0, y1);
    const float diagonal = std::sqrt((right - left) * (right - left) + (bottom - top) * (bottom - top));
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (diagonal <= kRectangleMinimumDiagonal || manager == nullptr || !MayKill())
        return 0;
    int32_t killed = 0;
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        aiEntity* entity = manager->GetEntity(id);
        if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying() || !dpAIEntity_IsRectangleTarget(entity->type) ||
            dpAIEntity_DistanceSquared(entity->position, camera) > kRectangleRange * kRectangleRange)
            continue;
        float x = 0.0f, y = 0.0f;
        if (!twDebugPage_WorldToScreen(entity->position, &x, &y))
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
    test.end = maVector3D(origin.x + direction.x * 1000.0f, origin.y + direction.y * 1000.0f,
                          origin.z + direction.z * 1000.0f);
    test.result = &result;
    if (collision->DebugHitTest(test))
        m_hovered = result.entityId;
}

void dpAIEntity::Update(float dt)
{
    PickEntityUnderMouse();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input != nullptr)
    {
        const twDebugPoint mouse{input->GetX(), input->GetY()};
        const twDebugInput::Button& left = input->GetButton(0);
        if (!m_menuOpen)
        {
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
                m_rectangleFinished = true;
                m_rectangleEndX = mouse.x;
                m_rectangleEndY = mouse.y;
            }
        }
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
    if (!enEnvironment_HasOption("editDeaths"))
        return;
    m_deathList.Update();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input == nullptr || input->GetButton(2).pressed == 0)
        return;
    PickEntityUnderMouse();
    if (m_hovered >= 0)
    {
        SelectEntity(m_hovered);
        m_deathList.Open(maVector2D(input->GetX(), input->GetY()));
    }
}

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

std::vector<std::string> dpAIEntity::BuildLines() const
{
    std::vector<std::string> lines;
    const aiEntity* entity = Entity(m_selected);
    if (entity == nullptr)
        return lines;
    std::string line;
    const char* state = (entity->m_stateFlags & aiEntityFlag_Dying) != 0 ? "<Dying>"
                        : (entity->m_stateFlags & aiEntityFlag_Dead) != 0 ? "<Dead>"
                        : entity->IsActive()                              ? "<Active>"
                                                                          : "<Inactive>";
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(m_selected) : nullptr;
    if (squad != nullptr)
        line = twDebug_Format("Entity ID: %d (%d)Team[%d]Comp[%d:%d]%s [Squad ID: %d %d/%d] %s", m_selected,
                    entity->m_placementID, int32_t(entity->team), int32_t(entity->type), entity->m_componentSlot,
                    state, squads->FindSquadIdOfEntity(m_selected), squad->IsAlive() ? 1 : 0, 0, "");
    else
        line = twDebug_Format("Entity ID: %d (%d)Team[%d]Comp[%d:%d]%s %s", m_selected, entity->m_placementID,
                    int32_t(entity->team), int32_t(entity->type), entity->m_componentSlot, state, "");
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
        const maQuaternion inverse(q.w, -q.x, -q.y, -q.z);
        maQuaternion_RotateVector(&eye, inverse, d);
    }
    line = twDebug_Format("Position: %.2f, %.2f, %.2f  (EO: %.2f, %.2f, %.2f) GA[Beneath:%.2f, MaxEl:%.2f, MinHeight:%.2f]",
                position.x, position.y, position.z, eye.x, eye.y, eye.z, -1.0f, -1.0f, -1.0f);
    lines.push_back(line);
    line = twDebug_Format("Speed: %.2f", physics != nullptr ? physics->m_trajectory.m_speed : 0.0f);
    lines.push_back(line);
    std::string flags;
    for (int32_t bit = 0; bit < 12; ++bit)
        if ((entity->m_stateFlags & (1u << bit)) != 0)
            flags += std::to_string(bit) + ",";
    line = twDebug_Format("aiEntity::Flags: %s", flags.c_str());
    lines.push_back(line);
    if (entity->type == aiEntityType_ComplexAIAircraft)
    {
        line = twDebug_Format("Goal: %s", DescribeGoal(m_selected).c_str());
        lines.push_back(line);
    }
    return lines;
}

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

void dpAIEntity_Axes(const maQuaternion& q, maVector3D* right, maVector3D* up, maVector3D* forward)
{
    maQuaternion_RotateVector(right, q, maVector3D(1.0f, 0.0f, 0.0f));
    maQuaternion_RotateVector(up, q, maVector3D(0.0f, 1.0f, 0.0f));
    maQuaternion_RotateVector(forward, q, maVector3D(0.0f, 0.0f, 1.0f));
}
}  // namespace

void dpAIEntity::AddControlSurfaces(twDebugLineBatch& batch, const maVector3D& position, const maQuaternion& orientation,
                                    float aileron, float elevator, float rudder)
{
    maVector3D right, up, forward;
    dpAIEntity_Axes(orientation, &right, &up, &forward);
    const float a0 = std::min(0.0f, aileron * 3.14159265f), a1 = std::max(0.0f, aileron * 3.14159265f);
    const auto arc = [&](float angle) {
        const float c = 2.5f * std::cos(angle), s = 2.5f * std::sin(angle);
        return maVector3D(position.x + c * right.x + s * up.x, position.y + c * right.y + s * up.y,
                          position.z + c * right.z + s * up.z);
    };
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
    for (int32_t i = 0; i < Button_FollowCamera; ++i)
        m_buttons[size_t(i)]->SetHidden(false);
    m_buttons[Button_ControlSurfaces]->SetHidden(!aircraft);
    m_buttons[Button_TrainDebug]->SetHidden(!train);
    m_buttons[Button_FirePoints]->SetHidden(!(aircraft || vehicle || ship));
    // Levels of detail: 5 for planes, 3 for the ship, vehicles and trains.
    const int32_t lods = aircraft || type == aiEntityType_DyingAircraft ? 5 : vehicle || train || ship ? 3 : 0;
    m_sliders[Slider_ForceLOD]->SetHidden(!(aircraft || vehicle || train || ship));
    m_sliders[Slider_ForceLOD]->SetRange(-1.0f, float(std::max(lods - 1, 0)), 1.0f);
    // Plane types carry no bomb-door or landing-gear flags: every aircraft shows both.
    m_sliders[Slider_BombDoor]->SetHidden(!aircraft);
    m_sliders[Slider_Gear]->SetHidden(!aircraft);
}

void dpAIEntity::LayOut()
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
    for (int32_t i = 0; i < Button_Count; ++i)
        m_buttons[size_t(i)]->SetPosition({64.0f, 83.0f + 23.0f * 10.0f + 32.0f * float(i)});
}

void dpAIEntity::Render()
{
    UpdateVisibility();
    LayOut();
    const twDebugInput* input = twDebugInput::GetInstance();
    if (m_dragging && input != nullptr)
        twDebug_FillRect(std::min(m_anchorX, input->GetX()), std::min(m_anchorY, input->GetY()),
                         std::fabs(input->GetX() - m_anchorX), std::fabs(input->GetY() - m_anchorY), kRectangleColour);
    if (m_rectangleFinished)
    {
        m_rectangleFinished = false;
        KillInRectangle(m_anchorX, m_anchorY, m_rectangleEndX, m_rectangleEndY);
    }
    twDebugPage::Render();
    float y = 83.0f;
    for (const std::string& line : BuildLines())
    {
        twDebug_PrintText(line.c_str(), 64.0f, y, 0.6f, twDebugColour_White);
        y += 23.0f;
    }
    // The force-LOD slider is reset every frame.
    m_sliders[Slider_ForceLOD]->SetValue(-1.0f);
    if (m_menuOpen)
        DrawMenu();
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
    if (const aiEntity* hovered = IsOpen() ? Entity(m_hovered) : nullptr)
        if (const cnCollisionModel* model = hovered->GetCollisionModel())
            dpAceKillOcclusion::AddModelBoxes(m_batch, *model, modelColour);
    for (const aiEntityDebugToggles* toggles : m_toggles)
    {
        const aiEntity* entity = Entity(toggles->entityId);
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
        if (toggles->drawTrainDebugInfo && physics != nullptr)
            if (const aiTrainPhysicsProperties* train = aiTrainPhysics_GetProperties(*physics))
                AddTrainCar(m_batch, position, entity->GetOrientation(), train->FrontBogieDistance,
                            train->RearBogieDistance, train->FrontCouplingDistance, train->RearCouplingDistance);
    }
    m_batch.Draw();
    for (const aiEntityDebugToggles* toggles : m_toggles)
    {
        const aiEntity* entity = Entity(toggles->entityId);
        if (entity == nullptr || !toggles->drawEntityAxis)
            continue;
        // The axes as screen lines from the projected position (8 units each).
        float cx = 0.0f, cy = 0.0f;
        if (!twDebugPage_WorldToScreen(entity->position, &cx, &cy))
            continue;
        const maQuaternion q = entity->GetOrientation();
        maVector3D axes[3];
        maQuaternion_RotateVector(&axes[0], q, maVector3D(8.0f, 0.0f, 0.0f));
        maQuaternion_RotateVector(&axes[1], q, maVector3D(0.0f, 8.0f, 0.0f));
        maQuaternion_RotateVector(&axes[2], q, maVector3D(0.0f, 0.0f, 8.0f));
        const uint32_t colours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
        for (int32_t i = 0; i < 3; ++i)
        {
            const maVector3D end(entity->position.x + axes[i].x, entity->position.y + axes[i].y,
                                 entity->position.z + axes[i].z);
            float tx = 0.0f, ty = 0.0f;
            if (twDebugPage_WorldToScreen(end, &tx, &ty))
                twDebug_DrawLine(cx, cy, tx, ty, colours[i]);
        }
    }
}
