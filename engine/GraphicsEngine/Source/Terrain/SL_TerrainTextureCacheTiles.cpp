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
slTerrainTextureRequestManager::slTerrainTextureRequestManager(uint32_t capacity)
    : m_capacity(std::max(1u, capacity)),
      m_lists(new Request[size_t(m_capacity) * 2]()),
      m_free(new pmTexture*[m_capacity]())
{
    m_gathering = m_lists;
    m_current = m_lists + m_capacity;
}

slTerrainTextureRequestManager::~slTerrainTextureRequestManager()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture != nullptr)
            pmTexture_Destroy(m_current[i].texture);
    for (uint32_t i = 0; i < m_gatheringCount; ++i)
        if (m_gathering[i].texture != nullptr)
            pmTexture_Destroy(m_gathering[i].texture);
    for (uint32_t i = 0; i < m_freeCount; ++i)
        pmTexture_Destroy(m_free[i]);
    delete[] m_lists;
    delete[] m_free;
}

void slTerrainTextureRequestManager::FindLowest()
{
    m_lowest = 0;
    for (uint32_t i = 1; i < m_gatheringCount; ++i)
        if (m_gathering[i].priority < m_gathering[m_lowest].priority)
            m_lowest = i;
}

void slTerrainTextureRequestManager::AddRequest(uint32_t column, uint32_t row, float priority)
{
    if (m_gatheringCount == m_capacity)
    {
        if (priority <= m_gathering[m_lowest].priority)
            return;
        m_gathering[m_lowest] = {column, row, priority, nullptr};
        FindLowest();
        return;
    }
    m_gathering[m_gatheringCount++] = {column, row, priority, nullptr};
    if (m_gatheringCount == m_capacity)
        FindLowest();
}

void slTerrainTextureRequestManager::EndFrame()
{
    for (uint32_t i = 0; i < m_gatheringCount; ++i)
    {
        Request& wanted = m_gathering[i];
        for (uint32_t j = 0; j < m_currentCount; ++j)
            if (m_current[j].column == wanted.column && m_current[j].row == wanted.row)
            {
                wanted.texture = m_current[j].texture;
                m_current[j].texture = nullptr;
                break;
            }
    }
    for (uint32_t j = 0; j < m_currentCount; ++j)
        if (m_current[j].texture != nullptr)
        {
            // The free list holds at most the pool's textures: every texture here came from it.
            if (m_freeCount < m_capacity)
                m_free[m_freeCount++] = m_current[j].texture;
            else
                pmTexture_Destroy(m_current[j].texture);
            m_current[j].texture = nullptr;
        }
    std::swap(m_gathering, m_current);
    m_currentCount = m_gatheringCount;
    m_gatheringCount = 0;
    std::sort(m_current, m_current + m_currentCount,
              [](const Request& a, const Request& b) { return a.priority > b.priority; });
}

pmTexture* slTerrainTextureRequestManager::GetResidentTexture(uint32_t column, uint32_t row) const
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].column == column && m_current[i].row == row)
            return m_current[i].texture;
    return nullptr;
}

slTerrainTextureRequestManager::Request* slTerrainTextureRequestManager::FindFirstWithoutTexture()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture == nullptr)
            return &m_current[i];
    return nullptr;
}

bool slTerrainTextureRequestManager::PushFreeTexture(pmTexture* texture)
{
    if (texture == nullptr)
        return false;
    if (m_freeCount >= m_capacity)
    {
        crLog_Error("slTerrainTextureCache::RequestManager::PushFreeTexture: the free list already holds %u textures.",
                    m_capacity);
        return false;
    }
    m_free[m_freeCount++] = pmTexture_AddReference(texture);
    return true;
}

pmTexture* slTerrainTextureRequestManager::PopFreeTexture()
{
    return m_freeCount > 0 ? m_free[--m_freeCount] : nullptr;
}

void slTerrainTextureRequestManager::ReleaseAll()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture != nullptr)
        {
            if (m_freeCount < m_capacity)
                m_free[m_freeCount++] = m_current[i].texture;
            else
                pmTexture_Destroy(m_current[i].texture);
            m_current[i].texture = nullptr;
        }
}

void slTerrainTextureRequestManager::DebugPrint() const
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        crLog_Info("Request %04d %04d at %g (%08x)\n", int(m_current[i].column), int(m_current[i].row),
                   double(m_current[i].priority), uint32_t(reinterpret_cast<uintptr_t>(m_current[i].texture)));
}
