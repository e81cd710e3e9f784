/*
 * Spreads fire over the city's buildings from a centre outwards, as a progress value from 0 to 1
 * moves a front towards the maximum radius. Ground() collects the buildings and sorts them by
 * distance; until it has succeeded, SetProgress() only stores the value. After that a change of
 * progress starts, resizes or stops fires behind the front. The handles, the fire count and the
 * mean of the fire positions have to change together, which SetFireSize(), StartFire() and
 * StopFire() share between them.
 */
#include "AI/SkyDefences/AI_FireZone.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Tracing/CR_Log.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"

namespace
{
// Fires start this far below the building's position.
constexpr float kFireDepth = 5.0f;

// Where a building's fire was started: the zone's own record, whether or not its effect exists.
maVector3D FirePosition(const aiFireZoneBuilding& building)
{
    return maVector3D(building.position.x, building.position.y - kFireDepth, building.position.z);
}
} // namespace

aiFireZone::aiFireZone() : m_settings(aiFireZoneSettings_From(aiFireZoneParameters_Find()))
{
}

aiFireZone::aiFireZone(const aiFireZone& other) : aiScriptedObject(other)
{
    *this = other;
}

aiFireZone& aiFireZone::operator=(const aiFireZone& other)
{
    if (this == &other)
        return *this;
    // The old fires have to be stopped before the building list, which holds their handles, is
    // overwritten.
    ReleaseFires();
    aiScriptedObject::operator=(other);
    m_settings = other.m_settings;
    m_centre = other.m_centre;
    m_maxRadius = other.m_maxRadius;
    m_progress = other.m_progress;
    m_buildings = other.m_buildings;
    m_grounded = other.m_grounded;
    // The fires stay the original's.
    for (aiFireZoneBuilding& building : m_buildings)
    {
        building.fire = -1;
        building.size = aiFireSize_None;
    }
    m_fireCentre = m_centre;
    m_fireCount = 0;
    m_burningRadius = 0.0f;
    return *this;
}

aiFireZone::~aiFireZone()
{
    ReleaseFires();
}

void aiFireZone::ReleaseFires()
{
    for (aiFireZoneBuilding& building : m_buildings)
        if (building.fire != -1)
        {
            gfxFires_StopFire(building.fire);
            building.fire = -1;
            building.size = aiFireSize_None;
        }
    m_fireCount = 0;
}

// Unlike ReleaseFires() this only forgets the handles and makes no call to the effects.
void aiFireZone::DropFires()
{
    for (aiFireZoneBuilding& building : m_buildings)
    {
        building.fire = -1;
        building.size = aiFireSize_None;
    }
    m_fireCount = 0;
}

void aiFireZone::InitFromPlacement(const aiFireZonePlacement& placement)
{
    ReleaseFires();
    aiScriptedObject::InitFromPlacement(placement);
    m_maxRadius = placement.MaxRadius;
    m_centre = placement.position;
    m_fireCentre = m_centre;
    m_fireCount = 0;
    m_burningRadius = 0.0f;
    m_buildings.clear();
    // Cleared before SetProgress(), so that the initial progress is only stored and Ground()
    // applies it once the buildings are known.
    m_grounded = false;
    m_progress = 0.0f;
    SetProgress(placement.InitialProgress);
    Ground(false);
}

bool aiFireZone::Ground(bool force)
{
    if (m_grounded)
        return true;
    if (const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance())
    {
        // Without terrain nothing has changed yet, so a later call can try again; force takes
        // whatever height the scene gives.
        if (!force && !scene->HasTerrainUnder(m_centre))
            return false;
        m_centre.y = scene->GetGroundHeight(m_centre, nullptr);
    }
    m_fireCentre = m_centre;
    m_grounded = true;

    m_buildings.clear();
    if (const slCityScape* city = gfxEnvironment_GetCityScape(); city != nullptr && m_maxRadius > 0.0f)
    {
        std::vector<std::pair<int32_t, int32_t>> found;
        city->FindPlacementsInSphere(m_centre, m_maxRadius, found);
        m_buildings.reserve(found.size());
        for (const auto& [cell, index] : found)
        {
            const slCityScapePlacement* record = city->GetPlacementInCell(cell, index);
            if (record == nullptr)
                continue;
            aiFireZoneBuilding building;
            building.position = record->position;
            building.distance = maVector3D::Distance(record->position, m_centre);
            building.building[0] = cell;
            building.building[1] = index;
            m_buildings.push_back(building);
        }
        // SetProgress() stops at the first building beyond the front, so the order by distance is
        // required. The index also decides which buildings burn large, and the stable sort keeps
        // equal distances in the order found.
        std::stable_sort(m_buildings.begin(), m_buildings.end(),
                         [](const aiFireZoneBuilding& a, const aiFireZoneBuilding& b) { return a.distance < b.distance; });
    }

    // The progress kept while the zone waited is applied now.
    const float progress = m_progress;
    // Without this reset the stored value would equal the new one and SetProgress() would return
    // early, starting no fire.
    m_progress = 0.0f;
    SetProgress(progress);
    crLog_Info("FireZone(%d) stands at (%.1f, %.1f, %.1f): %d building(s) within %.1f, %d fire(s)\n", placementId,
               double(m_centre.x), double(m_centre.y), double(m_centre.z), int32_t(m_buildings.size()),
               double(m_maxRadius), m_fireCount);
    return true;
}

float aiFireZone::GetCurrentRadius() const
{
    return std::min(m_maxRadius, m_maxRadius * m_progress);
}

void aiFireZone::SetProgress(float progress)
{
    // std::clamp would let NaN through, so it is turned into 0 first.
    const float p = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
    if (!m_grounded)
    {
        m_progress = p;
        return;
    }
    // m_progress stays at the last value applied, so a slow rise in tiny steps still takes effect
    // once the difference exceeds the limit.
    if (std::fabs(m_progress - p) <= kProgressEpsilon)
        return;
    const float front = p * m_maxRadius;
    const float oldFront = m_progress * m_maxRadius;
    // Buildings between this line and the front burn small, those nearer the centre large. With a
    // radius of 1000, progress 0.6 and a small depth of 100, the front is at 600 and the line at
    // 500: 450 is in the large zone, 550 in the small one, and 700 is not reached.
    const float deepLine = front - m_settings.smallDepth;
    const int32_t count = int32_t(m_buildings.size());
    if (front > oldFront)
    {
        for (int32_t i = 0; i < count && m_buildings[size_t(i)].distance <= front; ++i)
        {
            aiFireZoneBuilding& building = m_buildings[size_t(i)];
            if (building.distance < deepLine)
                SetFireSize(i, aiFireSize_Large, m_settings.largeProportion);
            else if (building.fire == -1)
            {
                const int32_t fire = StartFire(building.position, aiFireSize_Small);
                if (fire != -1)
                {
                    building.fire = fire;
                    building.size = aiFireSize_Small;
                }
            }
        }
    }
    else
    {
        // Falling from 0.6 to 0.4 in the same example, the front is at 400 and the line at 300: a
        // building at 450 goes out, one at 350 turns small or goes out, as its index decides, and
        // one at 200 is left alone.
        for (int32_t i = 0; i < count && m_buildings[size_t(i)].distance <= oldFront; ++i)
        {
            const float distance = m_buildings[size_t(i)].distance;
            if (distance >= front)
                StopFire(i);
            else if (distance >= deepLine)
                SetFireSize(i, aiFireSize_Small, m_settings.smallProportion);
        }
    }
    m_progress = p;
    UpdateBurningRadius(front);
}

void aiFireZone::UpdateBurningRadius(float front)
{
    float largest = 0.0f;
    for (const aiFireZoneBuilding& building : m_buildings)
        if (building.fire != -1)
            largest = std::max(largest, maVector3D::Distance(FirePosition(building), m_fireCentre));
    m_burningRadius = largest < front ? largest : front;
}

void aiFireZone::SetFireSize(int32_t index, int32_t size, int32_t proportion)
{
    aiFireZoneBuilding& building = m_buildings[size_t(index)];
    if (building.size != size)
        StopFire(index);
    if (building.fire != -1)
        return;
    // Only some buildings burn, chosen by index: with a proportion of 3 these are 0, 3, 6 and so
    // on, and the others stay out after the stop above. A proportion below 1 counts as 1, which
    // also avoids a division by zero.
    if (index % std::max(proportion, int32_t(1)) != 0)
        return;
    const int32_t fire = StartFire(building.position, size);
    building.fire = fire;
    if (fire != -1)
        building.size = size;
}

int32_t aiFireZone::StartFire(const maVector3D& position, int32_t size)
{
    if (m_fireCount >= kMaxFires)
        return -1;
    const maVector3D at = FirePosition(aiFireZoneBuilding{-1.0f, -1, aiFireSize_None, {-1, -1}, position});
    const int32_t fire = gfxFires_StartFire(at, size);
    // Only fires that started are counted.
    if (fire == -1)
        return -1;
    // With n = 0 the old centre drops out and the first fire becomes the centre; a second fire at
    // x = 20 after one at 10 gives (20 + 1 * 10) / 2 = 15.
    const float n = float(m_fireCount);
    // The centre follows the fires' own positions, so that stopping one takes out what it added.
    m_fireCentre = maVector3D((at.x + n * m_fireCentre.x) / (n + 1.0f), (at.y + n * m_fireCentre.y) / (n + 1.0f),
                              (at.z + n * m_fireCentre.z) / (n + 1.0f));
    ++m_fireCount;
    return fire;
}

void aiFireZone::StopFire(int32_t index)
{
    aiFireZoneBuilding& building = m_buildings[size_t(index)];
    if (building.fire != -1)
    {
        const maVector3D p = FirePosition(building);
        // Reverses the mean of StartFire(): taking the fire at 20 out of a mean of 15 gives (2 *
        // 15 - 20) / 1 = 10. For the last fire the divisor would be 0, so the centre returns to
        // the zone's own.
        if (m_fireCount > 1)
        {
            const float n = float(m_fireCount);
            m_fireCentre = maVector3D((n * m_fireCentre.x - p.x) / (n - 1.0f), (n * m_fireCentre.y - p.y) / (n - 1.0f),
                                      (n * m_fireCentre.z - p.z) / (n - 1.0f));
        }
        else
            m_fireCentre = m_centre;
        m_fireCount = std::max(m_fireCount - 1, int32_t(0));
    }
    gfxFires_PutOutFire(building.fire);
    building.fire = -1;
    building.size = aiFireSize_None;
}

void aiFireZone::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteFloat(m_progress);
}

const char* aiFireZone::CheckCheckpoint(aiCheckpointReader in) const
{
    if (in.GetRemaining() != GetCheckpointSize())
        return "the fire zone's fields are not 8 bytes";
    const int32_t savedState = in.ReadInt();
    const float progress = in.ReadFloat();
    if (savedState != 0 && savedState != 1)
        return "the fire zone's state is not 0 or 1";
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(progress >= 0.0f && progress <= 1.0f))
        return "the fire zone's progress is outside 0-1";
    return nullptr;
}

void aiFireZone::LoadCheckpoint(aiCheckpointReader in)
{
    state = in.ReadInt();
    // SetProgress() makes the fires follow the loaded value, or keeps it waiting if the zone is
    // not grounded yet.
    SetProgress(in.ReadFloat());
}

aiFireZone* aiFireZone_Find(int32_t placementId)
{
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    return scripts != nullptr ? scripts->FindFireZone(placementId) : nullptr;
}
