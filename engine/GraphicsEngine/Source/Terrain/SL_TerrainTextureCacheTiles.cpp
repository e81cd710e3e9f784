#include "SL_TerrainTextureCacheTiles.h"

#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>

slTerrainTileTextureCache::slTerrainTileTextureCache(uint32_t tilesX, uint32_t tilesY, const void*, char letter,
                                                     uint32_t)
    : m_tilesX(tilesX), m_tilesY(tilesY), m_letter(letter), m_textures(size_t(tilesX) * tilesY, nullptr)
{
}

slTerrainTileTextureCache::~slTerrainTileTextureCache()
{
    for (pmTexture* texture : m_textures)
        if (texture != nullptr)
            pmTexture_Destroy(texture);
}

pmTexture* slTerrainTileTextureCache::GetDefaultTexture() const
{
    switch (m_letter)
    {
    case 'D':
        return pmTextureDefaults_GetWhite();
    case 'N':
        return pmTextureDefaults_GetUnitNormalZ();
    case 'S':
        return pmTextureDefaults_GetBlack();
    default:
        crLog_Fatal("slTerrainTextureCache::TextureCache::GetDefaultTexture doesn't handle character code '%c'.",
                    m_letter);
        return pmTextureDefaults_GetWhite();
    }
}

void slTerrainTileTextureCache::Load(const char*, int32_t mode)
{
    bool missing = mode != 0;
    for (uint32_t y = 0; y < m_tilesY && !missing; ++y)
        for (uint32_t x = 0; x < m_tilesX && !missing; ++x)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Tile_%04u_%04u_%c", x, y, m_letter);
            pmTexture* texture = pmTexture_Load(name);
            if (texture != nullptr && !pmTexture_IsGood(texture))
            {
                pmTexture_Destroy(texture);
                texture = nullptr;
            }
            if (texture == nullptr)
            {
                // One missing tile makes every tile still empty use the default.
                missing = true;
                break;
            }
            pmTexture*& slot = m_textures[size_t(y) * m_tilesX + x];
            if (slot != nullptr)
                pmTexture_Destroy(slot);
            slot = texture;
        }
    if (!missing)
        return;
    pmTexture* fallback = GetDefaultTexture();
    for (pmTexture*& slot : m_textures)
        if (slot == nullptr && fallback != nullptr)
            slot = pmTexture_AddReference(fallback);
}

void slTerrainTileTextureCache::Update() {}

void slTerrainTileTextureCache::Request(uint32_t, uint32_t, float) {}

void slTerrainTileTextureCache::ProcessRequests(slClipmapController*) {}

pmTexture* slTerrainTileTextureCache::GetTexture(uint32_t x, uint32_t y, float scaleOffset[4]) const
{
    if (scaleOffset != nullptr)
    {
        scaleOffset[0] = 1.0f;
        scaleOffset[1] = 1.0f;
        scaleOffset[2] = 0.0f;
        scaleOffset[3] = 0.0f;
    }
    return x < m_tilesX && y < m_tilesY ? m_textures[size_t(y) * m_tilesX + x] : nullptr;
}

void slTerrainTileTextureCache::SetTileTexture(uint32_t x, uint32_t y, pmTexture* texture)
{
    if (x >= m_tilesX || y >= m_tilesY)
        return;
    pmTexture*& slot = m_textures[size_t(y) * m_tilesX + x];
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (slot != nullptr)
        pmTexture_Destroy(slot);
    slot = texture;
}

// ---------------------------------------------------------------------------
slPreSplatTable::slPreSplatTable(uint32_t capacity) : m_capacity(capacity)
{
    m_entries.reserve(capacity);
}

slPreSplatTable::~slPreSplatTable()
{
    for (Entry& entry : m_entries)
        if (entry.texture != nullptr)
            pmTexture_Destroy(entry.texture);
}

bool slPreSplatTable::Holds(uint32_t x, uint32_t y) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.x == x && e.y == y; });
}

void slPreSplatTable::Request(uint32_t x, uint32_t y, float weight)
{
    for (Entry& entry : m_entries)
        if (entry.x == x && entry.y == y)
        {
            entry.weight = weight;
            return;
        }
    if (m_entries.size() < m_capacity)
    {
        m_entries.push_back({x, y, weight, nullptr});
        return;
    }
    if (m_entries.empty())
        return;
    auto lightest = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
    if (weight <= lightest->weight)
        return;
    if (lightest->texture != nullptr)
        pmTexture_Destroy(lightest->texture);
    *lightest = {x, y, weight, nullptr};
}

pmTexture* slPreSplatTable::GetTexture(uint32_t x, uint32_t y) const
{
    for (const Entry& entry : m_entries)
        if (entry.x == x && entry.y == y)
            return entry.texture;
    return nullptr;
}

bool slPreSplatTable::SetTexture(uint32_t x, uint32_t y, pmTexture* texture)
{
    for (Entry& entry : m_entries)
        if (entry.x == x && entry.y == y)
        {
            if (texture != nullptr)
                pmTexture_AddReference(texture);
            if (entry.texture != nullptr)
                pmTexture_Destroy(entry.texture);
            entry.texture = texture;
            return true;
        }
    return false;
}
