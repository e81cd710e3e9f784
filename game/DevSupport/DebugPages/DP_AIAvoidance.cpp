/*
 * Two pages on AI aircraft. The avoidance page draws, for each active entity with avoidance data
 * and physics, lines to its neighbours' predicted positions and the push each would cause, plus
 * collision boxes; it works in RenderAlways under two switches. The dogfight page reports on the
 * aircraft fighting the player and can move the camera to it. There, FindOpponent must run first
 * in a render, since BuildLines, the text colour and the camera button all use the player and
 * opponent pointers it sets.
 */
#include "DevSupport/DebugPages/DP_AIAvoidance.h"

#include <cmath>

#include "AI/Combat/AI_EngageTarget.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Cameras/GFX_Camera.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kAvoidBlack = 0x000000FFu;
constexpr uint32_t kAvoidGreen = 0x00FF00FFu;
constexpr uint32_t kAvoidBlue = 0x0000FFFFu;
constexpr uint32_t kDogfightOrange = 0xFF8000FFu;

// The cast is unchecked, so T must be the type stored under the given component id. Null without
// an entity manager.
template <class T>
T* dpComponent(const aiEntity& entity, int32_t component)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? static_cast<T*>(manager->GetComponent(entity, component)) : nullptr;
}

maVector3D dpMidpoint(const maVector3D& a, const maVector3D& b)
{
    return maVector3D((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}
}  // namespace

dpAIAvoidance::dpAIAvoidance() : twDebugPage("AI Avoidance Info", "Tarnwing", twDebugPage::kInputFlag)
{
    m_boxes = new twDebugControlRadioButton("Show bounding boxes", "Hide bounding boxes", false);
    m_boxes->SetPosition({64.0f, 180.0f});
    AddControl(m_boxes);
    m_candidates = new twDebugControlRadioButton("Show candidate lists", "Hide candidate lists", false);
    m_candidates->SetPosition({64.0f, 212.0f});
    AddControl(m_candidates);
}

dpAIAvoidance::~dpAIAvoidance() = default;

void dpAIAvoidance::RenderAlways()
{
    // Cleared before any early return, so labels from an earlier frame do not linger when nothing
    // is drawn.
    m_labels.clear();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    if (m_candidates->GetState())
    {
        // The batch is made when the switch is first on and reused afterwards. The reserve is a
        // guess from the entity count at that moment; clearing the lines each frame lets their
        // memory be used again.
        if (m_candidateBatch == nullptr)
        {
            m_candidateBatch = std::make_unique<twDebugLineBatch>();
            m_candidateBatch->lines.reserve(size_t(8 * manager->GetEntityCount()));
        }
        m_candidateBatch->lines.clear();
        for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
        {
            const aiEntity* entity = manager->GetEntity(id);
            const aiAvoidanceData* avoidance =
                entity != nullptr ? dpComponent<aiAvoidanceData>(*entity, aiEntityComponentType_AvoidanceData) : nullptr;
            const aiPhysics* physics =
                entity != nullptr ? dpComponent<aiPhysics>(*entity, aiEntityComponentType_Physics) : nullptr;
            if (avoidance == nullptr || physics == nullptr || !entity->IsActive())
                continue;
            const maVector3D& own = physics->m_trajectory.m_position;
            for (const aiAvoidanceNeighbour& neighbour : avoidance->neighbours)
            {
                // A negative radius marks an unused slot. Written as a negated test, it skips NaN
                // as well.
                if (!(neighbour.radius >= 0.0f))
                    continue;
                // The same time step sets how far ahead the neighbour is predicted and, below,
                // scales the push into the line drawn.
                const maVector3D predicted = neighbour.state.PredictPosition(m_timeStep);
                // The flight model's push from this neighbour alone.
                aiAvoidanceData single = *avoidance;
                // Works on a copy: every slot is marked unused and this neighbour goes into slot
                // 0, so the push leaves out the others and the entity's real data stays untouched.
                for (aiAvoidanceNeighbour& slot : single.neighbours)
                    slot.radius = -1.0f;
                single.neighbours[0] = neighbour;
                maVector3D steer = aiFlightPhysics_AvoidancePush(physics->m_trajectory, single, m_timeStep);
                steer = maVector3D(steer.x * m_timeStep, steer.y * m_timeStep, steer.z * m_timeStep);
                m_candidateBatch->Add(own, predicted, twDebugColour_White, kAvoidBlack);
                const maVector3D middle = dpMidpoint(own, predicted);
                // The push starts from the middle of the neighbour line, where its label is also
                // printed, so several neighbours of one aircraft stay apart on screen.
                m_candidateBatch->Add(middle, maVector3D(middle.x + steer.x, middle.y + steer.y, middle.z + steer.z),
                                      twDebugColour_White, kAvoidGreen);
                // The label is the length of the scaled push: (3, 0, 4) reads "5.00".
                const std::string label =
                    twDebug_Format("%.02f", std::sqrt(steer.x * steer.x + steer.y * steer.y + steer.z * steer.z));
                m_labels.push_back(label);
                twDebugPage_PrintAtWorld(middle, maVector2D(-16.0f, 10.0f), twDebugColour_White, "%s", label.c_str());
            }
        }
        m_candidateBatch->Draw();
    }
    if (m_boxes->GetState())
    {
        if (m_boxBatch == nullptr)
        {
            m_boxBatch = std::make_unique<twDebugLineBatch>();
            m_boxBatch->lines.reserve(size_t(48 * manager->GetEntityCount()));
        }
        m_boxBatch->lines.clear();
        for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
        {
            const aiEntity* entity = manager->GetEntity(id);
            // Unlike the neighbour lines, boxes are drawn for inactive entities too, in blue; only
            // a collision model is required.
            if (entity == nullptr || entity->GetCollisionModel() == nullptr)
                continue;
            const maAlignedBox box = entity->GetCollisionModel()->GetModelBounds();
            m_boxBatch->AddBox(box.min, box.max, entity->IsActive() ? kAvoidGreen : kAvoidBlue);
        }
        m_boxBatch->Draw();
    }
}

// Takes any value: BuildLines passes -1 when no dogfight record is found, which reads "Unknown".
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
    const aiLogicComplex* logic = dpComponent<aiLogicComplex>(entity, aiEntityComponentType_Logic);
    // The checks run from the outside in: the goal record is read once the objective is known to
    // be a goal, and the engage data once the goal is known to be an engagement.
    if (logic == nullptr || logic->objective.head.m_update != aiObjectiveKind_Goal)
        return nullptr;
    const aiGoalObjective& goal = logic->objective.goal;
    if (goal.goalId != aiGoalId_EngageTarget)
        return nullptr;
    const aiGoal_EngageTarget& engage = goal.goal.engage;
    // A pending restart counts as not engaged, as does a dogfight with another target.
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
    // FindOpponent reaches this button as m_buttons[0], so it has to stay the first one added.
    m_buttons.push_back(button);
    AddControl(button);
}

void dpDogfight::FindOpponent()
{
    // Reset on every search, so a pointer to an entity that has since gone or become inactive is
    // not carried over.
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
        if (entity->type == aiEntityType_PlayerAircraft)
            m_player = entity;
        else if (entity->type == aiEntityType_ComplexAIAircraft && playerId >= 0 &&
                 dpDogfight_Engaged(*entity, playerId) != nullptr)
        {
            // The last match wins: with opponents at ids 3 and 7 the page shows 7. The warning is
            // logged again on each render for as long as this lasts.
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
    // Fetched again rather than kept by FindOpponent; null becomes state -1, and the attack line
    // is then left out.
    const aiDogfight* dogfight = dpDogfight_Engaged(*m_opponent, manager->GetPlayerEntityId());
    const int32_t state = dogfight != nullptr ? dogfight->state : -1;
    lines.push_back(twDebug_Format("Dogfight against %s", m_opponent->GetName()));
    lines.push_back(twDebug_Format("State: %s", dpDogfight_StateName(state)));
    if (state == aiDogfightState_Attack)
        lines.push_back(twDebug_Format("Attack State: %s", dogfight->pursuing == 0   ? "Positioning for attack run"
                                                            : dogfight->pursuing == 1 ? "Attack run"
                                                                                      : "Unknown"));
    const maVector3D d(m_opponent->position.x - m_player->position.x, m_opponent->position.y - m_player->position.y,
                       m_opponent->position.z - m_player->position.z);
    lines.push_back(twDebug_Format("Distance: %.1f", std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
    const aiPhysics* physics = dpComponent<aiPhysics>(*m_opponent, aiEntityComponentType_Physics);
    lines.push_back(twDebug_Format("Speed: %.1f", physics != nullptr ? physics->m_trajectory.m_speed : 0.0f));
    const maQuaternion q = m_player->GetOrientation();
    maVector3D local;
    // The conjugate of a unit quaternion is its inverse, so this turns the world offset into the
    // player's own axes, with z ahead and x to the side.
    maQuaternion_RotateVector(&local, maQuaternion(q.w, -q.x, -q.y, -q.z), d);
    lines.push_back(twDebug_Format("Offset (from players perspective) x:%.1f z:%.1f", local.x, local.z));
    const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    // Guards the division when both aircraft are at the same point. The cosine uses the full 3D
    // offset while the angle below uses x and z alone: (10, 0, 10) gives 45.00 degrees and 0.71,
    // but (10, 10, 10) gives 45.00 and 0.58.
    const float cosAngle = length > 0.0f ? local.z / length : 0.0f;
    lines.push_back(twDebug_Format("Angle (from players perspective) degrees:%.2f cosAngle:%.2f",
                                   std::atan2(local.x, local.z) * 57.29578f, cosAngle));
    return lines;
}

void dpDogfight::Render()
{
    // Runs before the base render because it decides whether the camera button is hidden in this
    // frame.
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
    // Uses the opponent found by the latest render. The first press follows the opponent; the next
    // finds it already followed and goes back to the player. Without an opponent the player is
    // followed, and without a player id nothing happens.
    if (m_opponent != nullptr && gfxCamera_GetFollowedEntityRecord() != m_opponent)
        gfxCamera_FollowEntity(m_opponent->GetId());
    else if (manager != nullptr && manager->GetPlayerEntityId() >= 0)
        gfxCamera_FollowEntity(manager->GetPlayerEntityId());
}
