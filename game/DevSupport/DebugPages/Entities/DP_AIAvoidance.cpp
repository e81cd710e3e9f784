/*
 * Draws two switchable overlays from the AI entities' live records. With the candidate switch on,
 * RenderAlways links each active entity that has avoidance and physics data to the predicted
 * positions of its neighbours and shows how hard each one pushes. With the box switch on,
 * AddSceneBoxes collects the collision boxes. Both line batches are made on first use, then
 * cleared and refilled on later frames. Update supplies the time step used for prediction, which
 * starts at 1/30 second.
 */
#include "DevSupport/DebugPages/Entities/DP_AIAvoidance.h"

#include <cmath>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "PHY_Scene.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"

namespace
{
// Colours are packed red, green, blue, alpha from the high byte down, so 0x00FF00FF is opaque
// green.
constexpr uint32_t kAvoidBlack = 0x000000FFu;
constexpr uint32_t kAvoidGreen = 0x00FF00FFu;
constexpr uint32_t kAvoidBlue = 0x0000FFFFu;
constexpr uint32_t kAvoidWhite = 0xFFFFFFFFu;

// The cast is unchecked: T has to be the record type that belongs to the component number. Without
// an entity manager the result is null.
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
    // Cleared before the early return, so that labels from an earlier frame don't outlive a
    // missing manager or a switched-off list.
    m_labels.clear();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    if (m_candidates->GetState())
    {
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
            // The entity pointer is tested through the two records: a null entity leaves both
            // null, so IsActive is reached only with a real one.
            if (avoidance == nullptr || physics == nullptr || !entity->IsActive())
                continue;
            const maVector3D& own = physics->m_trajectory.m_position;
            for (const aiAvoidanceNeighbour& neighbour : avoidance->neighbours)
            {
                // A negative radius marks an empty slot. Written as a negated comparison, the test
                // also skips a radius that is not a number.
                if (!(neighbour.radius >= 0.0f))
                    continue;
                const maVector3D predicted = neighbour.state.PredictPosition(m_timeStep);
                // The flight model's push from this neighbour alone.
                aiAvoidanceData single = *avoidance;
                // The push function takes the whole neighbour list, so a copy is emptied and given
                // this one neighbour in slot 0. The live record stays untouched, and the result is
                // this neighbour's share rather than the sum.
                for (aiAvoidanceNeighbour& slot : single.neighbours)
                    slot.radius = -1.0f;
                single.neighbours[0] = neighbour;
                maVector3D steer = aiFlightPhysics_AvoidancePush(physics->m_trajectory, single, m_timeStep);
                // Scaled by the time step before it is drawn and measured: a push of (3, 0, 4) at
                // 1/30 second has length 5 / 30 and is labelled 0.17.
                steer = maVector3D(steer.x * m_timeStep, steer.y * m_timeStep, steer.z * m_timeStep);
                m_candidateBatch->Add(own, predicted, twDebugColour_White, kAvoidBlack);
                const maVector3D middle = dpMidpoint(own, predicted);
                m_candidateBatch->Add(middle, maVector3D(middle.x + steer.x, middle.y + steer.y, middle.z + steer.z),
                                      twDebugColour_White, kAvoidGreen);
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
        AddSceneBoxes(*m_boxBatch);
        m_boxBatch->Draw();
    }
}

void dpAIAvoidance::AddSceneBoxes(twDebugLineBatch& batch)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    // The scene's boxes as its last step left them.
    if (const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance(); scenes != nullptr && scenes->GetScene() != nullptr)
        scenes->GetScene()->WaitForJobs();
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        // Each lookup passes null on, so one test of the actor covers a missing entity, model or
        // actor, and the entity is valid below it.
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        const phyActor* actor = model != nullptr ? model->GetActor() : nullptr;
        if (actor == nullptr || !actor->inUse || (actor->GetFlags() & phyActorFlags_Disabled) != 0)
            continue;
        // Filled as the minimum corner in elements 0 to 2 and the maximum corner in 3 to 5.
        float box[6];
        phyScene::ComputeActorBox(*actor, 0.0f, box);
        batch.AddBox(maVector3D(box[0], box[1], box[2]), maVector3D(box[3], box[4], box[5]),
                     entity->IsActive() ? kAvoidWhite : kAvoidBlue);
        // The model's bounds where the entity is.
        const maAlignedBox bounds = model->GetModelBounds();
        batch.AddBox(bounds.min, bounds.max, entity->GetWorldMatrix(), kAvoidGreen);
    }
}
