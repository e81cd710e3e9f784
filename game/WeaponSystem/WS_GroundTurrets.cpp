#include "WeaponSystem/WS_GroundTurrets.h"

#include <algorithm>
#include <cmath>

#include "AI/AI_Entity.h"
#include "AI/AI_EntityComponents.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_QueryManager.h"
#include "DevSupport/DS_DebugMessage.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

static_assert(sizeof(wsTurretHead) <= wsTurretTarget_Offset);
static_assert(wsTurretTarget_Offset + sizeof(wsTurretTarget) <= aiComponentSize_aiTurret);

namespace
{
const aiEntityComponents* TableOf(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
}
} // namespace

int32_t wsTurrets_Count(const aiEntity& entity)
{
    const aiEntityComponents* table = TableOf(entity);
    if (table == nullptr || entity.m_componentSlot < 0)
        return 0;
    return int32_t(table->GetInstanceCount(aiEntityComponentType_Turret, entity.m_componentSlot));
}

wsTurretHead* wsTurrets_Get(const aiEntity& entity, int32_t turret)
{
    if (turret < 0 || turret >= wsTurrets_Count(entity))
        return nullptr;
    uint8_t* first =
        static_cast<uint8_t*>(TableOf(entity)->GetElement(entity.m_componentSlot, aiEntityComponentType_Turret));
    return first != nullptr ? reinterpret_cast<wsTurretHead*>(first + size_t(turret) * aiComponentSize_aiTurret)
                            : nullptr;
}

void wsTurrets_SetEnabled(const aiEntity& entity, bool on)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        if (wsTurretHead* turret = wsTurrets_Get(entity, i))
            turret->on = on ? 1 : 0;
}

void wsTurrets_Reset(const aiEntity& entity, int32_t turret)
{
    if (wsTurretHead* head = wsTurrets_Get(entity, turret))
    {
        head->fireFlags &= ~(wsTurretFire_Primary | wsTurretFire_Secondary);
        head->runningEffects = 0;
    }
}

void wsTurrets_StopEffects(const aiEntity& entity)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        if (wsTurretHead* turret = wsTurrets_Get(entity, i))
            turret->runningEffects = 0;
}

void wsTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    if (entity == nullptr || wsTurrets_Count(*entity) == 0)
    {
        dsReportError("script",
                      "The entity with placementID %d has no turrets, so skipping turning any on/off (in script "
                      "function TurnTurretOnOff)\n",
                      placementId);
        return;
    }
    if (all)
        wsTurrets_SetEnabled(*entity, on);
    else if (wsTurretHead* head = wsTurrets_Get(*entity, turret))
        head->on = on ? 1 : 0;
    if (wsWeaponSystem* system = wsWeaponSystem::GetInstance())
        system->rebindPending = true;
}

wsTurretTarget* wsTurrets_GetTarget(const aiEntity& entity, int32_t turret)
{
    wsTurretHead* head = wsTurrets_Get(entity, turret);
    return head != nullptr ? reinterpret_cast<wsTurretTarget*>(reinterpret_cast<uint8_t*>(head) + wsTurretTarget_Offset)
                           : nullptr;
}

bool wsTurrets_GetFrame(const aiEntity& entity, int32_t turret, wsTurretFrame* frame)
{
    if (wsTurrets_Get(entity, turret) == nullptr)
        return false;
    const wsTurretProperties row;
    frame->local = maMatrix4x4_Identity;
    frame->left = row.minYaw;
    frame->right = row.maxYaw;
    frame->bottom = row.minPitch;
    frame->top = row.maxPitch;
    frame->range = row.range;
    return true;
}

namespace
{
void Grow(float* boxMin, float* boxMax, const maVector3D& point)
{
    const float xyz[3] = {point.x, point.y, point.z};
    for (int32_t i = 0; i < 3; ++i)
    {
        boxMin[i] = std::min(boxMin[i], xyz[i]);
        boxMax[i] = std::max(boxMax[i], xyz[i]);
    }
}

// The angles of an interval at which the sine or cosine of the angle is extreme: its ends and
// the quarter turns inside it.
int32_t ExtremeAngles(float from, float to, float* out)
{
    if (from > to)
        std::swap(from, to);
    int32_t n = 0;
    out[n++] = from;
    out[n++] = to;
    constexpr float kQuarter = 1.5707964f;
    for (float a = std::ceil(from / kQuarter) * kQuarter; a < to && n < 8; a += kQuarter)
        out[n++] = a;
    return n;
}
} // namespace

bool wsTurrets_GetFieldOfFireBox(const aiEntity& entity, int32_t turret, float boxMin[3], float boxMax[3])
{
    wsTurretFrame frame;
    if (!wsTurrets_GetFrame(entity, turret, &frame))
        return false;
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, entity.GetWorldMatrix(), frame.local);
    maVector3D point;
    Grow(boxMin, boxMax, *maMatrix4x4_TransformPoint(&point, world, maVector3D(0.0f, 0.0f, 0.0f)));
    // The reach: forward (+z) turned about the up axis within the side bounds and about the side
    // axis within the top and bottom bounds, at the range; the box of the sector's extremes.
    float yaws[8];
    float pitches[8];
    const int32_t yawCount = ExtremeAngles(frame.left, frame.right, yaws);
    const int32_t pitchCount = ExtremeAngles(frame.bottom, frame.top, pitches);
    for (int32_t y = 0; y < yawCount; ++y)
        for (int32_t p = 0; p < pitchCount; ++p)
        {
            const float flat = std::cos(pitches[p]) * frame.range;
            const maVector3D reach(std::sin(yaws[y]) * flat, std::sin(pitches[p]) * frame.range,
                                   std::cos(yaws[y]) * flat);
            Grow(boxMin, boxMax, *maMatrix4x4_TransformPoint(&point, world, reach));
        }
    return true;
}

void aiTurrets_ForceTarget(int32_t entityId, int32_t turret, int32_t target)
{
    aiQueryManager* queries = aiQueryManager::GetInstance();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->GetEntity(entityId) : nullptr;
    if (queries == nullptr || entity == nullptr)
        return;
    const int32_t count = wsTurrets_Count(*entity);
    for (int32_t i = turret < 0 ? 0 : turret; i < (turret < 0 ? count : turret + 1); ++i)
    {
        wsTurretTarget* state = wsTurrets_GetTarget(*entity, i);
        if (state == nullptr)
            continue;
        queries->SetTurretTargetEntity(entityId, i, target);
        if (turret < 0)
            state->flags &= uint8_t(~wsTurretFlag_OwnTarget);
        else
            state->flags |= wsTurretFlag_OwnTarget;
    }
}
