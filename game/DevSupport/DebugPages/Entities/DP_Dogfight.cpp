/*
 * Searches the entities afresh on each Render, keeps the player's aircraft and its opponent as
 * plain pointers, and turns them into text lines. The opponent is recognised by its own AI goal
 * record, not by distance or by anything the player does. BuildLines and ToggleFollowCamera work
 * from the pointers the last FindOpponent left, so the search has to come first.
 */
#include "DevSupport/DebugPages/Entities/DP_Dogfight.h"

#include <cmath>

#include "AI/Combat/AI_EngageTarget.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kDogfightOrange = 0xFF8000FFu;

}  // namespace

const char* dpDogfight_StateName(int32_t state)
{
    switch (state)
    {
    case aiDogfightState_Evade: return "Evade";
    case aiDogfightState_Attack: return "Attack";
    case aiDogfightState_Search: return "Search";
    case aiDogfightState_SpecialAttack: return "SpecialAttack";
    default: return "Unknown";
    }
}

namespace
{
// The dogfight record of an aircraft engaged in a dogfight with the target; null otherwise.
const aiDogfight* dpDogfight_Engaged(const aiEntity& entity, int32_t targetId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiLogicComplex* logic =
        manager != nullptr ? static_cast<const aiLogicComplex*>(manager->GetComponent(entity, aiEntityComponentType_Logic)) : nullptr;
    // The tests run from the outside in: objective kind, goal id, then engage mode, each passed
    // before the record nested below it is used.
    if (logic == nullptr || logic->objective.head.m_update != aiObjectiveKind_Goal)
        return nullptr;
    const aiGoalObjective& goal = logic->objective.goal;
    if (goal.goalId != aiGoalId_EngageTarget)
        return nullptr;
    const aiGoal_EngageTarget& engage = goal.goal.engage;
    // An engagement with restart set counts as none, and so does a dogfight against some other
    // entity.
    if (engage.mode != aiEngageMode_Dogfight || engage.restart != 0 || engage.dogfight.targetId != targetId)
        return nullptr;
    return &engage.dogfight;
}
}  // namespace

dpDogfight::dpDogfight() : twDebugPage("Dogfighting", "Tarnwing", twDebugPage::kInputFlag)
{
    twDebugControlButton* button = new twDebugControlButton("Toggle follow camera");
    button->SetPosition({64.0f, 148.0f});
    button->SetCallback([](void* page) { static_cast<dpDogfight*>(page)->ToggleFollowCamera(); }, this);
    m_buttons.push_back(button);
    AddControl(button);
}

void dpDogfight::FindOpponent()
{
    // Both are cleared before anything can return, so an aircraft that has gone since the last
    // search leaves no old pointer behind.
    m_player = nullptr;
    m_opponent = nullptr;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    const int32_t playerId = manager->GetPlayerEntityId();
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        if (entity == nullptr || !entity->IsActive())
            continue;
        // For AI aircraft a negative player id is ruled out before the record is compared, since
        // an engagement whose targetId held the same negative value would otherwise match.
        if (entity->type == aiEntityType_PlayerAircraft)
            m_player = entity;
        else if (entity->type == aiEntityType_ComplexAIAircraft && playerId >= 0 &&
                 dpDogfight_Engaged(*entity, playerId) != nullptr)
        {
            // The search carries on after the warning, so the opponent with the highest entity id
            // is the one kept.
            if (m_opponent != nullptr)
                crLog_Warning("More than 1 opponent is dogfighting with the player\n");
            m_opponent = entity;
        }
    }
    m_buttons[0]->SetHidden(m_opponent == nullptr);
}

std::vector<std::string> dpDogfight::BuildLines() const
{
    std::vector<std::string> lines;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (m_opponent == nullptr || m_player == nullptr || manager == nullptr)
    {
        lines.push_back("Not in a dogfight...");
        return lines;
    }
    // The record is looked up again here because the search keeps just the entity. A null record
    // gives state -1, which reads "Unknown" and can't enter the Attack branch, so that branch may
    // use the record without a test.
    const aiDogfight* dogfight = dpDogfight_Engaged(*m_opponent, manager->GetPlayerEntityId());
    const int32_t state = dogfight != nullptr ? dogfight->state : -1;
    lines.push_back(twDebug_Format("Dogfight against %s", m_opponent->GetName()));
    lines.push_back(twDebug_Format("State: %s", dpDogfight_StateName(state)));
    if (state == aiDogfightState_Attack)
        lines.push_back(twDebug_Format("Attack State: %s", dogfight->pursuing == 0   ? "Positioning for attack run"
                                                            : dogfight->pursuing == 1 ? "Attack run"
                                                                                      : "Unknown"));
    // The offset runs from the player to the opponent in world axes; it is turned into the
    // player's axes further down.
    const maVector3D d(m_opponent->position.x - m_player->position.x, m_opponent->position.y - m_player->position.y,
                       m_opponent->position.z - m_player->position.z);
    lines.push_back(twDebug_Format("Distance: %.1f", std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
    const aiPhysics* physics = static_cast<const aiPhysics*>(manager->GetPhysics(*m_opponent));
    lines.push_back(twDebug_Format("Speed: %.1f", physics != nullptr ? physics->m_trajectory.m_speed : 0.0f));
    const maQuaternion q = m_player->GetOrientation();
    maVector3D local;
    // Negating x, y and z gives the conjugate, which for a unit quaternion is the inverse
    // rotation: it takes the world offset into the player's own frame. An orientation that isn't
    // of unit length would scale the offset as well.
    maQuaternion_RotateVector(&local, maQuaternion(q.w, -q.x, -q.y, -q.z), d);
    lines.push_back(twDebug_Format("Offset (from players perspective) x:%.1f z:%.1f", local.x, local.z));
    const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    // The test avoids dividing by zero when both aircraft are at the same point; the cosine then
    // reads 0.
    const float cosAngle = length > 0.0f ? local.z / length : 0.0f;
    // The two figures measure different things. The degrees are a signed heading in the x-z plane,
    // while the cosine also counts height. A local offset of (10, 0, 10) gives 45 degrees and
    // 0.71, but (0, 10, 10) gives 0 degrees and still 0.71.
    lines.push_back(twDebug_Format("Angle (from players perspective) degrees:%.2f cosAngle:%.2f",
                                   std::atan2(local.x, local.z) * 57.29578f, cosAngle));
    return lines;
}

void dpDogfight::Render()
{
    FindOpponent();
    twDebugPage::Render();
    const std::vector<std::string> lines = BuildLines();
    const uint32_t colour = m_opponent != nullptr ? kDogfightOrange : twDebugColour_White;
    for (size_t i = 0; i < lines.size(); ++i)
        twDebug_PrintText(lines[i].c_str(), 64.0f, 208.0f + 20.0f * float(i), 0.6f, colour);
}

void dpDogfight::ToggleFollowCamera()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // Compares with what the camera follows at this moment instead of keeping a flag, so the
    // button still works after something else has moved the camera. The first press goes to the
    // opponent and the next one back to the player; without an opponent it goes to the player.
    if (m_opponent != nullptr && gfxCamera_GetFollowedEntityRecord() != m_opponent)
        gfxCamera_FollowEntity(m_opponent->GetId());
    else if (manager != nullptr && manager->GetPlayerEntityId() >= 0)
        gfxCamera_FollowEntity(manager->GetPlayerEntityId());
}
