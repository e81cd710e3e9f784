#pragma once
// Remembers for a few frames how much cloud lies between two entities, or between an entity
// and the sun, so that perception, the HUD and the effects need not ask the cloud volume
// every frame. An open-addressing table of fixed size with frame-stamped entries: a stale
// entry is simply overwritten, nothing is removed.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Vector.h"

class aiEntity;

// What DrawDebug draws through.
class aiCloudCacheDebugDraw
{
public:
    virtual ~aiCloudCacheDebugDraw() {}
    virtual void Line(const maVector3D& from, const maVector3D& to, uint32_t colour) = 0;
    // Text at a world position, shifted by (right, up) units on the screen.
    virtual void Text(const maVector3D& at, float right, float up, uint32_t colour, const char* text) = 0;
};

class aiCloudIntersectionCache
{
public:
    struct Entry
    {
        uint32_t key1 = 0; // the larger entity id, or the sun key
        uint32_t key2 = 0; // the smaller entity id
        float value = 0.0f;
        int32_t stamp = 0; // stale once current frame - lifetime >= stamp
    };
    static_assert(sizeof(Entry) == 16, "entries are 16 bytes");

    static constexpr float kSunDistance = 15000.0f;
    static constexpr int32_t kDebugPageMaxEntries = 1024;
    static constexpr int32_t kDebugPageLineLength = 64;
    static constexpr int32_t kDebugPageHeight = 44;
    static constexpr float kDebugPageScale = 0.7f;

    // 2 x entityCount entries; the sun key is entityCount (no entity has that id).
    aiCloudIntersectionCache(int32_t entityCount, int32_t lifetime = 10);

    // Cloud between two entities (0 clear .. 1); 0 without clouds or for the same entity twice.
    float GetOcclusion(int32_t entityA, int32_t entityB);
    float GetOcclusion(const aiEntity& a, const aiEntity& b);
    // Cloud between the entity and the sun.
    float GetSunOcclusion(int32_t entity);
    // The pair's cloud as the pair query gives it, but read only: a live entry's value, else
    // computed and not stored, no counter moved. For rendering, which must leave what the
    // simulation's queries find in the table as it was.
    float PeekOcclusion(int32_t entityA, int32_t entityB) const;
    // Once a frame.
    void NextFrame();

    void DrawDebug(aiCloudCacheDebugDraw& draw) const;
    // The page's text lines: the counters and the table map.
    void WriteDebugPage(std::vector<std::string>& lines) const;

    bool IsLive(const Entry& entry) const { return m_currentFrame - m_lifetime < entry.stamp; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    int32_t GetLifetime() const { return m_lifetime; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetMisses() const { return m_misses; }
    int32_t GetHits() const { return m_hits; }
    uint32_t GetSunKey() const { return m_sunKey; }
    int32_t GetTableFullCount() const { return m_pairFull + m_entityPairFull + m_sunFull; }

private:
    // The entry to use for the keys, null when the table is full.
    Entry* Find(uint32_t key1, uint32_t key2);
    void Store(Entry& entry, uint32_t key1, uint32_t key2, float value);
    // Looks up the keys' value, or computes and stores it; fullCounter counts table-full occurrences.
    template <class Compute>
    float Lookup(uint32_t key1, uint32_t key2, int32_t& fullCounter, const Compute& compute);
    float PairOcclusion(uint32_t a, uint32_t b, int32_t& fullCounter);

    int32_t m_pool;
    std::vector<Entry> m_entries;
    int32_t m_lifetime;
    int32_t m_currentFrame;
    int32_t m_misses = 0;
    int32_t m_hits = 0;
    uint32_t m_sunKey;
    // Table-full occurrences of the pair query by ids, by references and of the sun query, and
    // of the fill warning.
    int32_t m_pairFull = 0;
    int32_t m_entityPairFull = 0;
    int32_t m_sunFull = 0;
    int32_t m_fillWarnings = 0;
};
