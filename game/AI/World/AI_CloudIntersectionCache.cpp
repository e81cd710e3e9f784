/*
 * Answers cloud occlusion queries from a hashed table and asks slClouds_GetOcclusion only when no
 * live entry is found for the keys. The cached queries build a key pair and go through Lookup,
 * which probes with Find and fills the returned slot with Store. Entity pairs and entity-sun pairs
 * share the one table and are told apart by m_sunKey in key1. Ages are measured against
 * m_currentFrame, so entries expire only as NextFrame advances it. PeekOcclusion and the two debug
 * outputs read the table without changing it.
 */
#include "AI/World/AI_CloudIntersectionCache.h"

#include <cstdio>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Clouds/SL_Clouds.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Entry colours by age (frames since the stamp, 0..12): fresh green through yellow to red.
const uint32_t k_ageColours[13] = {0xff00ff00, 0xff40ff00, 0xff80ff00, 0xffc0ff00, 0xffffff00, 0xffffe000, 0xffffc000,
                                   0xffffa000, 0xffff8000, 0xffff6000, 0xffff4000, 0xffff2000, 0xffff0000};
constexpr uint32_t k_sunTextColour = 0xff8000ff;
constexpr uint32_t k_white = 0xffffffff;

// Caps the value at 1; the lower end is passed through as it comes.
float Clamp01(float value)
{
    return value > 1.0f ? 1.0f : value;
}

// The far end of the segment tested for sun occlusion: kSunDistance along the sun direction from
// the given point, so it moves with the entity.
maVector3D SunPoint(const maVector3D& from)
{
    const maVector3D sun = gfxEnvironmentHandOver::GetSunDirection();
    const float d = aiCloudIntersectionCache::kSunDistance;
    return maVector3D(from.x + sun.x * d, from.y + sun.y * d, from.z + sun.z * d);
}

// (key1 + key2) mod size, in 32 bits: ids stay far below 2^31.
inline uint32_t HomeSlot(uint32_t key1, uint32_t key2, uint32_t size)
{
    // size must not be 0. Pairs with equal sums share a home slot: in a table of 200, keys 7 and 3
    // and keys 8 and 2 both give 10, and the later pair moves on to slot 11 if that is free.
    return (key1 + key2) % size;
}

// A negative entity id cast to unsigned lands above INT32_MAX and gives null here, as does a
// missing manager.
const aiEntity* FindEntity(uint32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id <= uint32_t(INT32_MAX) ? manager->GetEntity(int32_t(id)) : nullptr;
}
}  // namespace

// A count of 0 or less gives an empty table, and the queries then compute every time. The frame
// starts high enough that zero stamps are already stale: with lifetime 10 it starts at 21, and
// only stamps above 11 are live.
aiCloudIntersectionCache::aiCloudIntersectionCache(int32_t entityCount, int32_t lifetime)
    : m_pool(mem_GetCurrentPool()),
      m_entries(size_t(entityCount > 0 ? entityCount : 0) * 2),
      m_lifetime(lifetime > 0 ? lifetime : 1),
      m_currentFrame(2 * m_lifetime + 1),
      m_sunKey(uint32_t(entityCount > 0 ? entityCount : 0))
{
}

// Inlined into the lookups: the probe loop is the whole cost of a hit.
__attribute__((always_inline)) inline aiCloudIntersectionCache::Entry*
aiCloudIntersectionCache::Find(uint32_t key1, uint32_t key2)
{
    // Returns the first slot that is stale or holds the keys; the caller tells the two apart with
    // IsLive. Null means that there are no slots or that each one is live with other keys.
    const uint32_t size = uint32_t(m_entries.size());
    if (size == 0)
        return nullptr;
    Entry* entries = m_entries.data();
    const int32_t oldest = m_currentFrame - m_lifetime;
    uint32_t at = HomeSlot(key1, key2, size);
    for (uint32_t probed = 0; probed < size; ++probed)
    {
        Entry& entry = entries[at];
        // The stale test comes first because keys left in an expired entry no longer vouch for its
        // value.
        if (!(oldest < entry.stamp) || (entry.key1 == key1 && entry.key2 == key2))
            return &entry;
        if (++at == size)
            at = 0;
    }
    return nullptr;
}

void aiCloudIntersectionCache::Store(Entry& entry, uint32_t key1, uint32_t key2, float value)
{
    entry.key1 = key1;
    entry.key2 = key2;
    entry.value = value;
    // Spread over lifetime / 2 frames, so that a burst of queries does not expire at once.
    const int32_t spread = m_lifetime / 2 > 0 ? m_lifetime / 2 : 1;
    // With lifetime 10 the spread is 5: key2 = 7 stored in frame 21 gets stamp 23 and stays live
    // through frame 32, while key2 = 5 gets stamp 21 and ends after frame 30.
    entry.stamp = int32_t(key2 % uint32_t(spread)) + m_currentFrame;
    ++m_misses;
}

// compute runs only when no live entry is found, so the entity lookups and the cloud query inside
// it cost nothing on a hit.
template <class Compute>
float aiCloudIntersectionCache::Lookup(uint32_t key1, uint32_t key2, int32_t& fullCounter, const Compute& compute)
{
    Entry* entry = Find(key1, key2);
    if (entry != nullptr && IsLive(*entry))
    {
        ++m_hits;
        return entry->value;
    }
    const float value = Clamp01(compute());
    // A live entry has already returned above, so this slot is stale and overwriting it loses
    // nothing.
    if (entry != nullptr)
    {
        Store(*entry, key1, key2, value);
        return value;
    }
    // With no slot to use, the value is returned but not kept, and neither m_hits nor m_misses
    // moves.
    ++fullCounter;
    if (crLog_ShouldReportRepeat(crLog_LevelWarning, fullCounter))
        crLog_WarningRepeated(fullCounter, "aiCloudIntersectionCache is FULL (performance warning)\n");
    return value;
}

float aiCloudIntersectionCache::PairOcclusion(uint32_t a, uint32_t b, int32_t& fullCounter)
{
    if (!slClouds_HasClouds() || a == b)
        return 0.0f;
    // Ordering the ids makes (3, 7) and (7, 3) the same entry, with key1 = 7 and key2 = 3.
    const uint32_t key1 = a > b ? a : b;
    const uint32_t key2 = a > b ? b : a;
    return Lookup(key1, key2, fullCounter, [&]() {
        const aiEntity* first = FindEntity(key1);
        const aiEntity* second = FindEntity(key2);
        // A missing entity counts as clear sky. Lookup stores this 0 like a computed value, so it
        // answers until the entry expires.
        if (first == nullptr || second == nullptr)
            return 0.0f;
        return slClouds_GetOcclusion(first->GetPosition(), second->GetPosition());
    });
}

float aiCloudIntersectionCache::GetOcclusion(int32_t entityA, int32_t entityB)
{
    return PairOcclusion(uint32_t(entityA), uint32_t(entityB), m_pairFull);
}

// Uses the same entries as the query by ids; only the table-full counter differs.
float aiCloudIntersectionCache::GetOcclusion(const aiEntity& a, const aiEntity& b)
{
    return PairOcclusion(uint32_t(a.GetId()), uint32_t(b.GetId()), m_entityPairFull);
}

float aiCloudIntersectionCache::GetSunOcclusion(int32_t entity)
{
    if (!slClouds_HasClouds())
        return 0.0f;
    // These keys are not ordered: the sun key must stay in key1, where DrawDebug looks for it. The
    // entity id in key2 also spreads the expiry of sun entries in Store.
    return Lookup(m_sunKey, uint32_t(entity), m_sunFull, [&]() {
        const aiEntity* subject = FindEntity(uint32_t(entity));
        if (subject == nullptr)
            return 0.0f;
        const maVector3D from = subject->GetPosition();
        return slClouds_GetOcclusion(from, SunPoint(from));
    });
}

float aiCloudIntersectionCache::PeekOcclusion(int32_t entityA, int32_t entityB) const
{
    if (!slClouds_HasClouds() || entityA == entityB || entityA < 0 || entityB < 0)
        return 0.0f;
    const uint32_t key1 = uint32_t(entityA > entityB ? entityA : entityB);
    const uint32_t key2 = uint32_t(entityA > entityB ? entityB : entityA);
    const uint32_t size = uint32_t(m_entries.size());
    // The probe of Find, without handing out a slot.
    for (uint32_t probed = 0, at = size > 0 ? HomeSlot(key1, key2, size) : 0; probed < size; ++probed)
    {
        const Entry& entry = m_entries[at];
        // A stale slot ends the probe here as in Find, so this sees a stored value exactly when
        // Lookup would.
        if (!IsLive(entry))
            break;
        if (entry.key1 == key1 && entry.key2 == key2)
            return entry.value;
        if (++at == size)
            at = 0;
    }
    const aiEntity* first = FindEntity(key1);
    const aiEntity* second = FindEntity(key2);
    if (first == nullptr || second == nullptr)
        return 0.0f;
    return Clamp01(slClouds_GetOcclusion(first->GetPosition(), second->GetPosition()));
}

void aiCloudIntersectionCache::NextFrame()
{
    const size_t size = m_entries.size();
    // m_misses counts the entries stored this frame, not the live ones: 100 stores into 200
    // entries give 0.5 and log 50%.
    if (size > 0 && double(m_misses) / double(size) >= 0.5)
    {
        ++m_fillWarnings;
        if (crLog_ShouldReportRepeat(crLog_LevelWarning, m_fillWarnings))
            crLog_WarningRepeated(m_fillWarnings, "aiCloudIntersectionCache is %d%% full\n",
                                  int32_t(int64_t(m_misses) * 100 / int64_t(size)));
    }
    // This step alone ages the whole table; no entry is visited.
    ++m_currentFrame;
    m_misses = 0;
    m_hits = 0;
}

void aiCloudIntersectionCache::DrawDebug(aiCloudCacheDebugDraw& draw) const
{
    char text[32];
    for (const Entry& entry : m_entries)
    {
        if (!IsLive(entry))
            continue;
        // Store can stamp an entry a few frames ahead, which makes its age negative at first. The
        // clamp keeps the index within the 13 colours, also for lifetimes above 12.
        int32_t age = m_currentFrame - entry.stamp;
        age = age < 0 ? 0 : (age > 12 ? 12 : age);
        std::snprintf(text, sizeof(text), "%.02f", double(entry.value));
        if (entry.key1 == m_sunKey)
        {
            const aiEntity* subject = FindEntity(entry.key2);
            if (subject == nullptr || !subject->IsActive())
                continue;
            const maVector3D from = subject->GetPosition();
            const maVector3D to = SunPoint(from);
            draw.Line(from, to, k_ageColours[age]);
            draw.Text(to, 10.0f, 15.0f, k_sunTextColour, text);
        }
        else
        {
            const aiEntity* first = FindEntity(entry.key1);
            const aiEntity* second = FindEntity(entry.key2);
            if (first == nullptr || second == nullptr || !first->IsActive() || !second->IsActive())
                continue;
            const maVector3D a = first->GetPosition();
            const maVector3D b = second->GetPosition();
            draw.Line(a, b, k_ageColours[age]);
            const maVector3D middle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
            draw.Text(middle, -10.0f, -15.0f, k_white, text);
        }
    }
}

void aiCloudIntersectionCache::WriteDebugPage(std::vector<std::string>& lines) const
{
    char text[96];
    std::snprintf(text, sizeof(text), "Cache misses: %d", m_misses);
    lines.emplace_back(text);
    std::snprintf(text, sizeof(text), "Cache hits: %d", m_hits);
    lines.emplace_back(text);
    const size_t size = m_entries.size();
    if (size > size_t(kDebugPageMaxEntries))
    {
        std::snprintf(text, sizeof(text), "Cache is too big (%d entries) for debug page (max %d)", int32_t(size),
                      kDebugPageMaxEntries);
        lines.emplace_back(text);
        return;
    }
    lines.emplace_back("Cache contents:");
    std::string map;
    for (size_t i = 0; i < size; ++i)
    {
        const Entry& entry = m_entries[i];
        char mark = '.';
        // 'e' is a live entry in its home slot, 'L' a live one pushed further by probing and '.' a
        // slot free for use. Many 'L' marks mean long probes.
        if (IsLive(entry))
            mark = HomeSlot(entry.key1, entry.key2, uint32_t(size)) == i ? 'e' : 'L';
        map.push_back(mark);
        // The second condition flushes the last, shorter row: 200 entries give three rows of 64
        // and one of 8.
        if (map.size() == size_t(kDebugPageLineLength) || i + 1 == size)
        {
            lines.push_back("[" + map + "]");
            map.clear();
        }
    }
}
