#include "SL_StreamingManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
// Every streamed texture and the head of its chain of loaded entries.
std::map<pmTexture*, slStreamingTextureNode*>& StreamedTextures()
{
    static std::map<pmTexture*, slStreamingTextureNode*> map;
    return map;
}

void StreamingWaitForPack(pmTexturePack* pack)
{
    while (!pmTexturePack_IsDone(pack))
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        syThread_Yield();
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Streamable packs

slStreamingTexturePack::slStreamingTexturePack(const char* name)
    : m_priority(0.0f), m_block(nullptr), m_name(), m_pack(nullptr), m_textureCount(0), m_nodes(nullptr),
      m_swappedIn(false)
{
    std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : "");
}

slStreamingTexturePack::~slStreamingTexturePack() { Unload(); }

bool slStreamingTexturePack_HigherPriority(const slStreamingTexturePack* a, const slStreamingTexturePack* b)
{
    return a->m_priority > b->m_priority;
}

void slStreamingTexturePack::SwapIn()
{
    if (m_pack == nullptr || m_swappedIn)
        return;
    const int32_t count = pmTexturePack_GetTextureCount(m_pack);
    if (m_nodes != nullptr)
    {
        if (count != m_textureCount)
        {
            crDebug_FatalError("Swapping texture pack with different texture count");
            return;
        }
    }
    else
    {
        m_textureCount = count;
        m_nodes = new slStreamingTextureNode[size_t(count > 0 ? count : 0) + 1];
    }
    std::map<pmTexture*, slStreamingTextureNode*>& map = StreamedTextures();
    int32_t i = 0;
    for (pmTexturePackIterator it = pmTexturePackIterator_Begin(m_pack);
         pmTexturePackIterator_NotEqual(it, pmTexturePackIterator_End()) && i < m_textureCount;
         pmTexturePackIterator_Next(&it))
    {
        slStreamingTextureNode* node = &m_nodes[i++];
        node->entry = pmTexturePackIterator_Get(it);
        node->next = nullptr;
        pmTexture* texture = pmTexturePackTexture_GetTexture(node->entry);
        const uint32_t width = pmTexturePackTexture_GetInfo0(node->entry);
        auto found = map.find(texture);
        if (found == map.end())
        {
            map.emplace(texture, node);
            pmTexturePackTexture_Reload(node->entry);
        }
        else if (pmTexturePackTexture_GetInfo0(found->second->entry) < width)
        {
            node->next = found->second;
            found->second = node;
            pmTexturePackTexture_Reload(node->entry);
        }
        else
        {
            slStreamingTextureNode* previous = found->second;
            while (previous->next != nullptr && pmTexturePackTexture_GetInfo0(previous->next->entry) >= width)
                previous = previous->next;
            node->next = previous->next;
            previous->next = node;
        }
    }
    m_swappedIn = true;
}

// Takes every node off its chain (a head hands the texture to its follower) and drops the pack.
// The pack's destruction releases the images of all its records, heads of other packs' chains
// included: each texture is loaded again from whatever entry now heads its chain.
void slStreamingTexturePack::Unlink(bool reloadHeads)
{
    std::map<pmTexture*, slStreamingTextureNode*>& map = StreamedTextures();
    std::vector<pmTexture*> textures;
    for (int32_t i = 0; i < m_textureCount; ++i)
    {
        slStreamingTextureNode* node = &m_nodes[i];
        if (node->entry == nullptr)
            continue;
        auto found = map.find(pmTexturePackTexture_GetTexture(node->entry));
        if (found == map.end())
            continue;
        textures.push_back(found->first);
        if (found->second == node)
        {
            if (node->next != nullptr)
                found->second = node->next;
            else
                map.erase(found);
        }
        else
        {
            for (slStreamingTextureNode* previous = found->second; previous != nullptr; previous = previous->next)
                if (previous->next == node)
                {
                    previous->next = node->next;
                    break;
                }
        }
        node->next = nullptr;
    }
    m_swappedIn = false;
    if (m_pack != nullptr)
    {
        StreamingWaitForPack(m_pack);
        pmTexturePack_Destroy(m_pack);
        m_pack = nullptr;
    }
    for (int32_t i = 0; i < m_textureCount; ++i)
        m_nodes[i].entry = nullptr;
    if (reloadHeads)
        for (pmTexture* texture : textures)
        {
            auto found = map.find(texture);
            if (found != map.end())
                pmTexturePackTexture_Reload(found->second->entry);
        }
}

void slStreamingTexturePack::SwapOut()
{
    Unlink(true);
    m_block = nullptr;
}

void slStreamingTexturePack::Unload()
{
    // Its textures go back to the packs that stay loaded, as at a swap-out; a read in flight is
    // waited for.
    Unlink(true);
    delete[] m_nodes;
    m_nodes = nullptr;
    m_textureCount = 0;
    if (m_block != nullptr)
    {
        if (m_block->owner == this)
        {
            m_block->owner = nullptr;
            m_block->state = slStreamingBlock_Released;
        }
        m_block = nullptr;
    }
}

uint32_t slStreamingTexturePack::GetInfo0(int32_t index) const
{
    return m_nodes != nullptr && index >= 0 && index < m_textureCount && m_nodes[index].entry != nullptr
               ? pmTexturePackTexture_GetInfo0(m_nodes[index].entry)
               : 0;
}

uint32_t slStreamingTexturePack::GetInfo1(int32_t index) const
{
    return m_nodes != nullptr && index >= 0 && index < m_textureCount && m_nodes[index].entry != nullptr
               ? pmTexturePackTexture_GetInfo1(m_nodes[index].entry)
               : 0;
}

bool slStreamingTexturePack::IsDone() const { return m_pack != nullptr && pmTexturePack_IsDone(m_pack); }

bool slStreamingTexturePack::IsLoading() const
{
    return m_block != nullptr && (m_pack == nullptr || !pmTexturePack_IsDone(m_pack));
}

std::pair<uint32_t, uint32_t> slStreamingTexturePack::GetChunkSizes() const { return fiAsync_GetChunkSizes(m_name); }

void slStreamingTexturePack::LoadInto(void* header, void* image)
{
    m_pack = pmTexturePack_LoadAsync(m_name, header, image, 0);
}

slStreamingTextureNode* slStreamingTexture_GetHead(pmTexture* texture)
{
    auto found = StreamedTextures().find(texture);
    return found != StreamedTextures().end() ? found->second : nullptr;
}

size_t slStreamingTexture_GetCount() { return StreamedTextures().size(); }

void slStreamingBlockSizes::Add(const slStreamingTexturePack* pack)
{
    const std::pair<uint32_t, uint32_t> sizes = pack->GetChunkSizes();
    header = std::max(header, sizes.first);
    image = std::max(image, sizes.second);
}

// ---------------------------------------------------------------------------
// Managers

slStreamingBlock* slStreamingBlockAllocator::AllocateBlock()
{
    slStreamingBlock* block = new slStreamingBlock();
    *block = {nullptr, nullptr, slStreamingBlock_Free, nullptr};
    return block;
}

slStreamingManager::slStreamingManager(int32_t blockCount, slStreamingBlockAllocator* allocator)
    : m_blockCount(blockCount > 0 ? blockCount : 0),
      m_allocator(allocator != nullptr ? allocator : new slStreamingBlockAllocator()), m_blocks(nullptr),
      m_headerSize(0), m_imageSize(0)
{
}

slStreamingManager::~slStreamingManager()
{
    if (m_blocks != nullptr)
    {
        // Packs still in the blocks are taken out first: their entries point into the buffers.
        for (int32_t i = 0; i < m_blockCount; ++i)
            if (m_blocks[i]->owner != nullptr)
                m_blocks[i]->owner->Unload();
        for (int32_t i = 0; i < m_blockCount; ++i)
        {
            mem_Free(m_blocks[i]->header);
            memVram_Free(m_blocks[i]->image);
            delete m_blocks[i];
        }
        delete[] m_blocks;
    }
    delete m_allocator;
}

void slStreamingManager::Initialise(const slStreamingBlockSizes& sizes)
{
    if (m_blocks != nullptr)
        return;
    m_headerSize = sizes.header;
    m_imageSize = sizes.image;
    m_blocks = new slStreamingBlock*[size_t(m_blockCount) + 1];
    for (int32_t i = 0; i < m_blockCount; ++i)
    {
        slStreamingBlock* block = m_allocator->AllocateBlock();
        block->header = mem_Allocate(m_headerSize > 0 ? m_headerSize : 1);
        block->image = memVram_AllocateAligned(m_imageSize > 0 ? m_imageSize : 1, 1);
        block->state = slStreamingBlock_Free;
        block->owner = nullptr;
        m_blocks[i] = block;
    }
}

slStreamingBlock* slStreamingManager::FindFreeBlock()
{
    for (int32_t i = 0; m_blocks != nullptr && i < m_blockCount; ++i)
        if (m_blocks[i]->state == slStreamingBlock_Free)
            return m_blocks[i];
    return nullptr;
}

bool slStreamingManager::Load(slStreamingTexturePack* pack)
{
    slStreamingBlock* block = FindFreeBlock();
    if (block == nullptr || pack == nullptr)
        return false;
    // A pack larger than the blocks would be read past their buffers.
    const std::pair<uint32_t, uint32_t> sizes = pack->GetChunkSizes();
    if (sizes.first > m_headerSize || sizes.second > m_imageSize)
    {
        crLog_Error("slStreamingManager::Load - texture pack %s (%u + %u bytes) does not fit the blocks (%u + %u)",
                    pack->m_name, sizes.first, sizes.second, m_headerSize, m_imageSize);
        return false;
    }
    pack->m_pack = pmTexturePack_LoadAsync(pack->m_name, block->header, block->image, 0);
    if (pack->m_pack == nullptr)
        return false;
    block->owner = pack;
    block->state = slStreamingBlock_Loading;
    pack->m_block = block;
    return true;
}

void slStreamingManager::Update()
{
    for (int32_t i = 0; m_blocks != nullptr && i < m_blockCount; ++i)
    {
        slStreamingBlock* block = m_blocks[i];
        if (block->state == slStreamingBlock_Cooling1)
            block->state = slStreamingBlock_Free;
        else if (block->state == slStreamingBlock_Released)
            block->state = slStreamingBlock_Cooling1;
        else if (block->state == slStreamingBlock_Loading && block->owner != nullptr &&
                 pmTexturePack_IsDone(block->owner->m_pack))
        {
            slStreamingTexturePack* owner = block->owner;
            if (pmTexturePack_HasFailed(owner->m_pack))
            {
                // Its header was never filled: the pack is dropped and may be requested again.
                crLog_Warning("slStreamingManager - texture pack %s failed to load; its block is released",
                              owner->m_name);
                pmTexturePack_Destroy(owner->m_pack);
                owner->m_pack = nullptr;
                owner->m_block = nullptr;
                block->owner = nullptr;
                block->state = slStreamingBlock_Released;
                continue;
            }
            block->state = slStreamingBlock_InUse;
            owner->SwapIn();
        }
    }
}

slStreamingManager_BlockRequestCount::slStreamingManager_BlockRequestCount(int32_t blockCount,
                                                                           slStreamingBlockAllocator* allocator,
                                                                           int32_t requestCount, float decayFactor)
    : slStreamingManager(blockCount, allocator), m_requests(nullptr), m_requestCount(requestCount > 0 ? requestCount : 0),
      m_decayFactor(decayFactor)
{
    m_requests = new slStreamingTexturePack*[size_t(m_requestCount) + 1]();
}

slStreamingManager_BlockRequestCount::~slStreamingManager_BlockRequestCount() { delete[] m_requests; }

void slStreamingManager_BlockRequestCount::SetRequest(int32_t index, slStreamingTexturePack* pack)
{
    if (index >= 0 && index < m_requestCount)
        m_requests[index] = pack;
}

void slStreamingManager_BlockRequestCount::Decay()
{
    for (int32_t i = 0; i < m_requestCount; ++i)
        if (m_requests[i] != nullptr)
            m_requests[i]->m_priority *= m_decayFactor;
}

void slStreamingManager_BlockRequestCount::Update()
{
    slStreamingManager::Update();
    std::stable_sort(m_requests, m_requests + m_requestCount,
                     [](const slStreamingTexturePack* a, const slStreamingTexturePack* b) {
                         return a != nullptr && (b == nullptr || slStreamingTexturePack_HigherPriority(a, b));
                     });
    for (int32_t i = 0; i < m_requestCount; ++i)
    {
        slStreamingTexturePack* request = m_requests[i];
        if (request == nullptr)
            continue;
        if (i < m_blockCount)
        {
            if (request->m_priority > 0.0f && request->m_block == nullptr)
                Load(request);
        }
        else if (request->m_block != nullptr && request->m_block->state == slStreamingBlock_InUse)
        {
            slStreamingBlock* block = request->m_block;
            block->state = slStreamingBlock_Released;
            request->SwapOut();
            block->owner = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Texture-pack groups

slTexturePackGroup::slTexturePackGroup(const char* pattern) : m_packs(PackAllocator()), m_pattern(pattern != nullptr ? pattern : "%s")
{
}

slTexturePackGroup::~slTexturePackGroup() { DestroyAll(); }

void slTexturePackGroup::Request(const char* name)
{
    if (name == nullptr || m_packs.find(std::string_view(name)) != m_packs.end())
        return;
    std::string path = m_pattern;
    const size_t at = path.find("%s");
    if (at != std::string::npos)
        path.replace(at, 2, name);
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path.c_str());
    if (sizes.first == 0 || sizes.second == 0)
    {
        crLog_Warning("slTexturePackGroup could not stream %s", path.c_str());
        return;
    }
    void* header = mem_Allocate(sizes.first);
    void* image = memVram_AllocateAligned(sizes.second, 1);
    pmTexturePack* pack = pmTexturePack_LoadAsync(path.c_str(), header, image, 0);
    if (pack == nullptr)
    {
        mem_Free(header);
        memVram_Free(image);
        crLog_Warning("slTexturePackGroup could not stream %s", path.c_str());
        return;
    }
    m_packs.emplace(name, pack);
}

pmTexture* slTexturePackGroup::GetTexture(const char* name)
{
    Request(name);
    return pmTexture_CreateNamed(name);
}

bool slTexturePackGroup::IsLoaded() const
{
    for (const auto& entry : m_packs)
        if (!pmTexturePack_IsDone(entry.second))
            return false;
    return true;
}

void slTexturePackGroup::DestroyAll()
{
    for (auto& entry : m_packs)
    {
        void* header = pmTexturePack_GetBuffer(entry.second);
        void* image = pmTexturePack_GetDataBuffer(entry.second);
        pmTexturePack_Destroy(entry.second);
        mem_Free(header);
        memVram_Free(image);
    }
    m_packs.clear();
}
