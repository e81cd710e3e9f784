/*
 * Keeps high-resolution geometry and textures for a few plane types in fixed slots, chosen by how
 * often each type was recently drawn. NoteUse counts draws, and Update rolls them into tallies
 * over a ring of past updates, advances each slot's state and then picks at most one new model and
 * one new texture change. Alternative low-resolution skins have their own slots, filled on request
 * and held until Release. Initialise sizes and allocates the buffers up front; asynchronous reads
 * write straight into them, so no buffer may be reused or freed before its read has ended.
 */
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"

#include <algorithm>
#include <string>
#include <thread>

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"

namespace
{
// Skin 0 is the base skin, 1 and 2 the alternatives. Texture usage is stored flat as plane type
// times 3 plus skin, so type 4 with skin 2 sits at index 14.
constexpr int32_t k_skinsPerPlane = 3;
// Every tally of a prioritised pair's history.
constexpr int32_t k_priorityCount = 10000;

std::string HighChunkName(const char* model)
{
    return std::string("planes/") + model + ".plane_high.w32.chunk";
}

// The high-resolution pack of a plane's base skin (its decal variant for a plane with decals).
std::string HighPackName(const gfxSwarmActorPlane* actor, const char* model)
{
    // Without an actor the plain path is built from the model name, with no decal variant.
    return actor != nullptr ? actor->GetSkinPackPath("hi") : std::string("planes/") + model + "_hi.texpack.w32.chunk";
}

// The low-resolution pack of an alternative skin (1 "a", 2 "b").
std::string LowSkinPackName(const char* model, int32_t skin)
{
    return std::string("planes/") + model + (skin == 1 ? "_a" : "_b") + "lo.texpack.w32.chunk";
}

// A set of slots' pack buffers: the headers in main memory, the images in texture memory.
void FreeBuffers(std::vector<void*>& headers, std::vector<void*>& images)
{
    // Entries are null for slots that got no buffer. The two lists come from different allocators
    // and must go back to the matching one. No pack may still use the buffers.
    for (void* header : headers)
        if (header != nullptr)
            mem_Free(header);
    for (void* image : images)
        if (image != nullptr)
            memVram_Free(image);
    headers.clear();
    images.clear();
}

bool IsLoadingPack(const pmTexturePack* pack)
{
    // A missing or failed pack counts as finished, so loops that wait for loading end after a read
    // error too.
    return pack != nullptr && !pmTexturePack_IsDone(pack) && !pmTexturePack_HasFailed(pack);
}

// One turn of the reads and the texture packs' update while waiting for them.
void PumpReads()
{
    // File reads advance before the packs, so a read that ends in this turn can be noticed by the
    // pack update in the same turn.
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
    std::this_thread::yield();
}

// The instances' skin requests go to the skin slots of the manager that installed the hook, by
// the plane type of the actor.
gfxPlaneStreamingManager* s_skinManager = nullptr;

bool RequestSkinOfActor(const gfxSwarmActorPlane* actor, int32_t skin)
{
    // The hook is a plain function pointer without an object, hence the file-level manager. An
    // actor the manager does not know yields type -1, which RequestLowSkin refuses.
    gfxPlaneStreamingManager* manager = s_skinManager;
    if (manager == nullptr || actor == nullptr)
        return false;
    return manager->RequestLowSkin(manager->FindPlaneType(actor), skin);
}

const char* StateName(int32_t state)
{
    // Indexed by slot state, so the order must match the enum, with Freeing2 as the last entry.
    static const char* const names[] = {"Free", "StreamingIn", "InUse", "Freeing1", "Freeing2"};
    return state >= 0 && state <= gfxPlaneStreamingSlot_Freeing2 ? names[state] : "?";
}
}  // namespace

gfxPlaneStreamingManager::gfxPlaneStreamingManager(int32_t planeTypes, int32_t modelSlots, int32_t buckets,
                                                   int32_t history, int32_t changeInterval, int32_t skinSlots)
    : m_planeTypes(std::max(planeTypes, 0)), m_modelSlots(std::max(modelSlots, 0)), m_buckets(std::max(buckets, 0)),
      m_history(std::max(history, 0)), m_changeInterval(std::max(changeInterval, 0)),
      m_skinSlots(std::max(skinSlots, 0))
{
}

gfxPlaneStreamingManager::~gfxPlaneStreamingManager()
{
    // The slots' buffers are being read into until their reads end; a texture pack is done only
    // once the pack updates have seen its read end.
    while (m_initialised && !Release())
        PumpReads();
}

const char* gfxPlaneStreamingManager::GetPlaneName(int32_t planeType) const
{
    const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(planeType) : nullptr;
    // The name also goes into the file paths. The returned pointer belongs to the actor, or is the
    // constant text when there is none.
    return actor != nullptr ? actor->GetName() : "Unset";
}

// Measures all planes' files first and allocates afterwards, so that each measured plane fits each
// slot. The lookup must already be set and know the planes: a file that was not measured may be
// larger than the buffers, and its load is then refused. A second call does nothing until Release
// has run.
void gfxPlaneStreamingManager::Initialise()
{
    if (m_initialised)
        return;
    uint32_t largest = 0;
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(type) : nullptr)
            largest = std::max(largest, fiAsync_GetChunkSize(HighChunkName(actor->GetName()).c_str()));
    m_models.assign(size_t(m_modelSlots), ModelSlot());
    // Each slot gets the size of the largest chunk: chunks of 3 and 5 MB with two slots take two
    // buffers of 5 MB. If no chunk was found the buffers are empty and each model load fails its
    // size check.
    for (ModelSlot& slot : m_models)
        slot.buffer.assign(largest, 0);
    // Texture slots: buffers of the largest high-resolution pack.
    m_textureHeaderSize = 0;
    m_textureImageSize = 0;
    m_hasHighPack.assign(size_t(m_planeTypes), false);
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(type) : nullptr)
        {
            const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(HighPackName(actor, actor->GetName()).c_str());
            // A pack needs both a header and an image part to compete for a slot later.
            m_hasHighPack[size_t(type)] = sizes.first != 0 && sizes.second != 0;
            // The two maxima are taken separately and may come from different planes: packs of 10
            // + 400 and 20 + 300 give buffers of 20 and 400.
            m_textureHeaderSize = std::max(m_textureHeaderSize, sizes.first);
            m_textureImageSize = std::max(m_textureImageSize, sizes.second);
        }
    m_textures.assign(size_t(m_modelSlots), TextureSlot());
    m_textureHeaders.assign(size_t(m_modelSlots), nullptr);
    m_textureImages.assign(size_t(m_modelSlots), nullptr);
    if (m_textureHeaderSize != 0 && m_textureImageSize != 0)
        for (int32_t i = 0; i < m_modelSlots; ++i)
        {
            m_textureHeaders[size_t(i)] = mem_Allocate(m_textureHeaderSize);
            m_textureImages[size_t(i)] = memVram_AllocateAligned(m_textureImageSize, 1);
        }
    // Skin slots: buffers of the largest low-resolution pack of the alternative skins.
    m_skinHeaderSize = 0;
    m_skinImageSize = 0;
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(type) : nullptr)
            for (int32_t skin = 1; skin < k_skinsPerPlane; ++skin)
            {
                const std::pair<uint32_t, uint32_t> sizes =
                    fiAsync_GetChunkSizes(LowSkinPackName(actor->GetName(), skin).c_str());
                m_skinHeaderSize = std::max(m_skinHeaderSize, sizes.first);
                m_skinImageSize = std::max(m_skinImageSize, sizes.second);
            }
    m_skins.assign(size_t(m_skinSlots), TextureSlot());
    m_skinHeaders.assign(size_t(m_skinSlots), nullptr);
    m_skinImages.assign(size_t(m_skinSlots), nullptr);
    for (int32_t i = 0; i < m_skinSlots; ++i)
    {
        // The parts are allocated independently here, because RequestLowSkin accepts a pack whose
        // image part is empty.
        if (m_skinHeaderSize != 0)
            m_skinHeaders[size_t(i)] = mem_Allocate(m_skinHeaderSize);
        if (m_skinImageSize != 0)
            m_skinImages[size_t(i)] = memVram_AllocateAligned(m_skinImageSize, 1);
    }
    m_lastTextureLoad = 0;
    Usage usage;
    usage.counts.assign(size_t(m_buckets), 0);
    usage.history.assign(size_t(m_history), 0);
    m_textureUsage.assign(size_t(m_planeTypes) * k_skinsPerPlane, usage);
    m_modelUsage.assign(size_t(m_planeTypes), usage);
    m_frame = 0;
    // Counting from frame 0 makes the first automatic change wait a full interval: with an
    // interval of 30 it can come in the 30th update. Direct requests do not wait.
    m_lastModelLoad = 0;
    m_priorityRequest = false;
    m_initialised = true;
    // The manager initialised last receives the skin requests.
    s_skinManager = this;
    gfxPlaneSkin_SetRequestHook(&RequestSkinOfActor);
}

int32_t gfxPlaneStreamingManager::FindPlaneType(const gfxSwarmActorPlane* actor) const
{
    // Matches by pointer, not by name, and returns the first type that maps to the actor, or -1.
    for (int32_t type = 0; m_lookup != nullptr && actor != nullptr && type < m_planeTypes; ++type)
        if (m_lookup(type) == actor)
            return type;
    return -1;
}

// Starts reading a plane's geometry into the slot's buffer. The caller must make sure that no read
// into this slot is pending and that its former plane no longer uses the buffer.
void gfxPlaneStreamingManager::StartModelLoad(ModelSlot& slot, int32_t planeType)
{
    const char* name = GetPlaneName(planeType);
    crLog_Info("Streaming IN model: %s\n", name);
    const std::string path = HighChunkName(name);
    slot.size = fiAsync_GetChunkSize(path.c_str());
    // A chunk that is missing or larger than the buffer fails as a read would.
    slot.request = slot.size != 0 && slot.size <= slot.buffer.size()
                       ? fiAsync_RequestChunk(path.c_str(), slot.buffer.data(), nullptr, 1)
                       : 0;
    // Set even when the request is 0. The next Update then sees StreamingIn without a request,
    // logs the error and moves the slot to InUse, so the type keeps its slot instead of being
    // retried each update.
    slot.planeType = planeType;
    slot.state = gfxPlaneStreamingSlot_StreamingIn;
}

// Starts loading a high-resolution pack into a slot that is free or has finished its eviction.
// Plane type and skin are passed by value because callers hand in the slot's own fields, which the
// reset on failure overwrites.
bool gfxPlaneStreamingManager::StartTextureLoad(TextureSlot& slot, int32_t planeType, int32_t skin)
{
    if (slot.state != gfxPlaneStreamingSlot_Free && slot.state != gfxPlaneStreamingSlot_Freeing2)
        return false;
    const char* name = GetPlaneName(planeType);
    crLog_Info("Streaming IN textures: %s(%i)\n", name, skin);
    // The position selects the slot's buffers, so the reference must point into m_textures itself,
    // not to a copy or a skin slot.
    const size_t index = size_t(&slot - m_textures.data());
    const std::string path = HighPackName(m_lookup != nullptr ? m_lookup(planeType) : nullptr, name);
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path.c_str());
    // Only the base skin has high-resolution packs; a pack must fit the slot's buffers.
    pmTexturePack* pack = nullptr;
    if (skin == 0 && sizes.first != 0 && sizes.second != 0 && sizes.first <= m_textureHeaderSize &&
        sizes.second <= m_textureImageSize && pmTexturePack_IsStarted())
        pack = gfxSwarmPlane_LoadSkinPackAsync(path.c_str(), m_textureHeaders[index], m_textureImages[index], 1);
    if (pack == nullptr)
    {
        crLog_Error("Failed to stream in %s res texture data for %s(%i)", "high", name, skin);
        // Unlike a model slot, a failed texture slot becomes free at once and can be given to
        // another plane.
        slot = TextureSlot();
        return false;
    }
    slot.pack = pack;
    slot.planeType = planeType;
    slot.skin = skin;
    slot.state = gfxPlaneStreamingSlot_StreamingIn;
    return true;
}

// Destroys the slot's pack but keeps its buffers for the next load. With refillLow, the plane's
// base pack is loaded into its textures again. The slot must still name the old plane at this
// point, since the lookup goes by slot.planeType.
void gfxPlaneStreamingManager::DropTexturePack(TextureSlot& slot, bool refillLow)
{
    if (slot.pack == nullptr)
        return;
    pmTexturePack_Destroy(slot.pack);
    slot.pack = nullptr;
    if (!refillLow)
        return;
    if (const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(slot.planeType) : nullptr)
        if (pmTexturePack* low = actor->GetSkinPack(); low != nullptr && pmTexturePack_IsDone(low))
            pmTexturePack_ReloadTextures(low);
}

// True means the pair has a slot, not that its textures have arrived. Requests never evict, so the
// result is false when no slot is free. Skins 1 and 2 pass the range check but fail in
// StartTextureLoad, which loads the base skin only.
bool gfxPlaneStreamingManager::RequestHighTextures(int32_t planeType, int32_t skin)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes || skin < 0 || skin >= k_skinsPerPlane)
        return false;
    for (const TextureSlot& slot : m_textures)
        if (slot.planeType == planeType && slot.skin == skin && slot.state != gfxPlaneStreamingSlot_Free)
            return true;
    // Requests fill slots from the back, while Update takes the first free one.
    for (auto slot = m_textures.rbegin(); slot != m_textures.rend(); ++slot)
        if (slot->state == gfxPlaneStreamingSlot_Free)
            return StartTextureLoad(*slot, planeType, skin);
    return false;
}

// Gives an alternative skin a slot of its own and hands its pack to the plane. Nothing is evicted
// here and only Release empties the slots, so the number of different plane and skin pairs in a
// level is limited to m_skinSlots. Asking again for a pair that already has a slot is cheap and
// returns true.
bool gfxPlaneStreamingManager::RequestLowSkin(int32_t planeType, int32_t skin)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes || skin < 1 || skin >= k_skinsPerPlane)
        return false;
    for (const TextureSlot& slot : m_skins)
        if (slot.planeType == planeType && slot.skin == skin && slot.state != gfxPlaneStreamingSlot_Free)
            return true;
    const auto free = std::find_if(m_skins.begin(), m_skins.end(),
                                   [](const TextureSlot& slot) { return slot.state == gfxPlaneStreamingSlot_Free; });
    if (free == m_skins.end())
    {
        crLog_Error("This level is trying to use too many different skins ( max slots = %i )", m_skinSlots);
        return false;
    }
    gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(planeType) : nullptr;
    const char* name = GetPlaneName(planeType);
    crLog_Info("Streaming IN textures: %s(%i)\n", name, skin);
    const std::string path = LowSkinPackName(name, skin);
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path.c_str());
    const size_t index = size_t(free - m_skins.begin());
    pmTexturePack* pack = nullptr;
    if (actor != nullptr && sizes.first != 0 && sizes.first <= m_skinHeaderSize && sizes.second <= m_skinImageSize &&
        pmTexturePack_IsStarted())
        pack = gfxSwarmPlane_LoadSkinPackAsync(path.c_str(), m_skinHeaders[index], m_skinImages[index], 1);
    if (pack == nullptr)
    {
        crLog_Error("Failed to stream in %s res texture data for %s(%i)", "low", name, skin);
        return false;
    }
    // The slot is filled in only after the load has started; the failure paths above leave it
    // free.
    free->pack = pack;
    free->planeType = planeType;
    free->skin = skin;
    free->state = gfxPlaneStreamingSlot_StreamingIn;
    // The plane gets the pack while it is still loading. It holds this pointer until Release sets
    // it back to null.
    actor->SetAlternativeSkinPack(skin, pack);
    return true;
}

bool gfxPlaneStreamingManager::IsLowSkinResident(int32_t planeType, int32_t skin) const
{
    return std::any_of(m_skins.begin(), m_skins.end(), [&](const TextureSlot& slot) {
        return slot.planeType == planeType && slot.skin == skin && slot.state == gfxPlaneStreamingSlot_InUse;
    });
}

// Lists the pairs that deserve a slot, best first. The threshold equals the history length, an
// average of one level-0 draw per update: with a history of 60, 60 draws qualify whether they fell
// in one update or were spread out.
std::vector<std::pair<int32_t, int32_t>> gfxPlaneStreamingManager::ChooseTextureCandidates() const
{
    std::vector<std::pair<int32_t, int32_t>> candidates;
    // Only base skins with a high-resolution pack compete.
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (m_hasHighPack[size_t(type)] && GetTextureTally(type, 0) >= m_history)
            candidates.emplace_back(type, 0);
    // The stable sort keeps the lower plane type first on equal tallies, so the choice does not
    // flip between updates.
    std::stable_sort(candidates.begin(), candidates.end(), [this](const auto& a, const auto& b) {
        return GetTextureTally(a.first, a.second) > GetTextureTally(b.first, b.second);
    });
    // There are as many texture slots as model slots, so more candidates than this could never be
    // resident together.
    if (candidates.size() > size_t(m_modelSlots))
        candidates.resize(size_t(m_modelSlots));
    return candidates;
}

// Advances the skin and texture slots by one step, then starts at most one new load or eviction.
// It runs at the end of Update because it relies on the tallies and frame number set there.
void gfxPlaneStreamingManager::UpdateTextureSlots()
{
    for (TextureSlot& slot : m_skins)
        if (slot.state == gfxPlaneStreamingSlot_StreamingIn && !IsLoadingPack(slot.pack))
            slot.state = gfxPlaneStreamingSlot_InUse;
    bool busy = false;
    for (TextureSlot& slot : m_textures)
    {
        switch (slot.state)
        {
        case gfxPlaneStreamingSlot_StreamingIn:
            if (slot.pack != nullptr && !pmTexturePack_IsDone(slot.pack) && !pmTexturePack_HasFailed(slot.pack))
            {
                busy = true;
                break;
            }
            // InUse says that the read has ended, whether it succeeded or failed. The change
            // interval is counted from this moment, not from the start of the load.
            slot.state = gfxPlaneStreamingSlot_InUse;
            m_lastTextureLoad = m_frame;
            break;
        case gfxPlaneStreamingSlot_Freeing1:
            // An evicted slot passes through two states before its buffers are overwritten:
            // evicted in update N, Freeing2 in N + 1, new load in N + 2.
            slot.state = gfxPlaneStreamingSlot_Freeing2;
            busy = true;
            break;
        case gfxPlaneStreamingSlot_Freeing2:
            StartTextureLoad(slot, slot.planeType, slot.skin);
            busy = true;
            break;
        default: break;
        }
    }
    // A priority request lifts the waiting interval, but it does not override a slot that is still
    // busy.
    if (busy || (!m_priorityRequest && m_frame - m_lastTextureLoad < m_changeInterval))
        return;
    std::vector<std::pair<int32_t, int32_t>> candidates = ChooseTextureCandidates();
    TextureSlot* eviction = nullptr;
    // Removes the candidates that already have a slot, leaving those that are wanted but missing.
    // The resident with the smallest tally outside the list becomes the eviction. With A and B
    // resident and B and C as candidates, B is struck off and A makes room for C.
    for (TextureSlot& slot : m_textures)
    {
        if (slot.state != gfxPlaneStreamingSlot_StreamingIn && slot.state != gfxPlaneStreamingSlot_InUse)
            continue;
        const auto found = std::find(candidates.begin(), candidates.end(), std::make_pair(slot.planeType, slot.skin));
        if (found != candidates.end())
            candidates.erase(found);
        else if (slot.state == gfxPlaneStreamingSlot_InUse &&
                 (eviction == nullptr ||
                  GetTextureTally(slot.planeType, slot.skin) < GetTextureTally(eviction->planeType, eviction->skin)))
            eviction = &slot;
    }
    if (candidates.empty())
        return;
    // Erasing kept the order, so the front is the missing candidate with the largest tally.
    const std::pair<int32_t, int32_t> chosen = candidates.front();
    const auto free = std::find_if(m_textures.begin(), m_textures.end(), [](const TextureSlot& slot) {
        return slot.state == gfxPlaneStreamingSlot_Free;
    });
    if (free != m_textures.end())
    {
        StartTextureLoad(*free, chosen.first, chosen.second);
        return;
    }
    if (eviction == nullptr)
        return;
    // Must come before the slot gets its new plane type, because the refill and the log line below
    // need the old one.
    DropTexturePack(*eviction, true);
    crLog_Info("Streaming OUT textures: %s(%i) for %s(%i)\n", GetPlaneName(eviction->planeType), eviction->skin,
               GetPlaneName(chosen.first), chosen.second);
    eviction->state = gfxPlaneStreamingSlot_Freeing1;
    // The slot names its next plane from now on, so requests for that plane find it and the
    // Freeing2 step knows what to load.
    eviction->planeType = chosen.first;
    eviction->skin = chosen.second;
}

bool gfxPlaneStreamingManager::IsReading(const ModelSlot& slot) const
{
    // Status 0 means the read is pending. A request of 0 never started and so has nothing to wait
    // for.
    return slot.state == gfxPlaneStreamingSlot_StreamingIn && slot.request != 0 &&
           fiAsync_GetRequestStatus(slot.request) == 0;
}

// Returns true once the plane has a slot, even if the read could not be started; that error shows
// up in the next Update. It uses free slots only and never evicts.
bool gfxPlaneStreamingManager::RequestHighModel(int32_t planeType)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes)
        return false;
    for (const ModelSlot& slot : m_models)
        if (slot.planeType == planeType && slot.state != gfxPlaneStreamingSlot_Free)
            return true;
    for (auto slot = m_models.rbegin(); slot != m_models.rend(); ++slot)
    {
        if (slot->state != gfxPlaneStreamingSlot_Free)
            continue;
        StartModelLoad(*slot, planeType);
        return true;
    }
    return false;
}

void gfxPlaneStreamingManager::NoteUse(int32_t planeType, int32_t skin, int32_t bucket)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes || skin < 0 || skin >= k_skinsPerPlane ||
        bucket < 0 || bucket >= m_buckets)
        return;
    // A draw counts for its own skin and for the plane as a whole, so a model's tally covers all
    // of its skins. Of the buckets, only bucket 0 feeds the tallies.
    ++m_textureUsage[size_t(planeType * k_skinsPerPlane + skin)].counts[size_t(bucket)];
    ++m_modelUsage[size_t(planeType)].counts[size_t(bucket)];
}

// Lifts a plane to the top of both rankings by making it look heavily drawn through the whole
// history. The effect wears off by itself as each update replaces one entry with the real count.
void gfxPlaneStreamingManager::Prioritise(int32_t planeType, int32_t skin, int32_t bucket)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes || skin < 0 || skin >= k_skinsPerPlane ||
        bucket < 0 || bucket >= m_buckets)
        return;
    m_priorityRequest = true;
    for (Usage* usage : {&m_textureUsage[size_t(planeType * k_skinsPerPlane + skin)], &m_modelUsage[size_t(planeType)]})
    {
        std::fill(usage->history.begin(), usage->history.end(), k_priorityCount);
        // The tally must stay the sum of the history entries, or the running subtraction in Update
        // would leave a lasting error. A history of 60 gives 600000.
        usage->tally = k_priorityCount * m_history;
        // The next Update enters this count as its newest entry, so the tally is still at its full
        // height when candidates are chosen.
        if (!usage->counts.empty())
            usage->counts[0] = k_priorityCount;
    }
}

int32_t gfxPlaneStreamingManager::GetModelTally(int32_t planeType) const
{
    return planeType >= 0 && size_t(planeType) < m_modelUsage.size() ? m_modelUsage[size_t(planeType)].tally : 0;
}

int32_t gfxPlaneStreamingManager::GetTextureTally(int32_t planeType, int32_t skin) const
{
    // A negative type or skin can wrap to a huge index here; the checks in the next statement run
    // before it is used.
    const size_t at = size_t(planeType * k_skinsPerPlane + skin);
    return planeType >= 0 && skin >= 0 && skin < k_skinsPerPlane && at < m_textureUsage.size()
               ? m_textureUsage[at].tally
               : 0;
}

std::vector<int32_t> gfxPlaneStreamingManager::ChooseCandidates() const
{
    std::vector<int32_t> candidates;
    // Same threshold as for textures, applied to the plane's draws over all skins.
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (m_modelUsage[size_t(type)].tally >= m_history)
            candidates.push_back(type);
    // The largest tallies, the first type on ties.
    std::stable_sort(candidates.begin(), candidates.end(), [this](int32_t a, int32_t b) {
        return m_modelUsage[size_t(a)].tally > m_modelUsage[size_t(b)].tally;
    });
    if (candidates.size() > size_t(m_modelSlots))
        candidates.resize(size_t(m_modelSlots));
    return candidates;
}

// Meant to run once per frame, after the draws have been noted. The order matters: tallies first,
// since the choices depend on them, then slot progress, then new work, and the priority flag is
// cleared last.
void gfxPlaneStreamingManager::Update()
{
    if (!m_initialised)
        return;
    // 1. Tallies over the history of level-0 draws.
    const size_t at = m_history > 0 ? size_t(m_frame % m_history) : 0;
    // Keeps each tally as a running sum: the entry about to be overwritten is subtracted and the
    // new count added. With history 2, 0, 5 and a tally of 7, four draws at index 0 give 4, 0, 5
    // and a tally of 9.
    auto roll = [at, this](Usage& usage) {
        const int32_t drawn = usage.counts.empty() ? 0 : usage.counts[0];
        if (m_history > 0)
        {
            usage.tally += drawn - usage.history[at];
            usage.history[at] = drawn;
        }
        // All buckets start again from zero, so each update sees only the draws noted since the
        // one before.
        std::fill(usage.counts.begin(), usage.counts.end(), 0);
    };
    std::for_each(m_textureUsage.begin(), m_textureUsage.end(), roll);
    std::for_each(m_modelUsage.begin(), m_modelUsage.end(), roll);
    ++m_frame;

    // 2. Model slots.
    bool busy = false;
    for (ModelSlot& slot : m_models)
    {
        switch (slot.state)
        {
        case gfxPlaneStreamingSlot_StreamingIn:
        {
            // A load that could not start has request 0 and is treated like a failed read.
            const int32_t status = slot.request != 0 ? fiAsync_GetRequestStatus(slot.request) : -1;
            if (status == 0)
            {
                busy = true;
                break;
            }
            gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(slot.planeType) : nullptr;
            if (status < 0)
                crLog_Error("IO Error streaming plane geometry ( async ID = %i )\n", int32_t(slot.request));
            else if (actor != nullptr)
                actor->InstallHighChunk(slot.buffer.data(), slot.size);
            // Failed reads end here as well: the slot stays taken until it is evicted, and the
            // change interval restarts.
            slot.state = gfxPlaneStreamingSlot_InUse;
            m_lastModelLoad = m_frame;
            break;
        }
        case gfxPlaneStreamingSlot_Freeing1:
            slot.state = gfxPlaneStreamingSlot_Freeing2;
            busy = true;
            break;
        case gfxPlaneStreamingSlot_Freeing2:
            // The slot has carried its new plane type since the eviction, so this loads the
            // replacement and not the old plane.
            StartModelLoad(slot, slot.planeType);
            busy = true;
            break;
        default: break;
        }
    }

    // 3. At most one new load or eviction.
    if (!busy && (m_priorityRequest || m_frame - m_lastModelLoad >= m_changeInterval))
    {
        std::vector<int32_t> candidates = ChooseCandidates();
        ModelSlot* eviction = nullptr;
        // As with the textures: residents on the candidate list are safe from eviction, and among
        // the others the smallest tally goes, the first slot on ties.
        for (ModelSlot& slot : m_models)
        {
            if (slot.state != gfxPlaneStreamingSlot_StreamingIn && slot.state != gfxPlaneStreamingSlot_InUse)
                continue;
            const auto found = std::find(candidates.begin(), candidates.end(), slot.planeType);
            if (found != candidates.end())
                candidates.erase(found);
            else if (slot.state == gfxPlaneStreamingSlot_InUse &&
                     (eviction == nullptr || GetModelTally(slot.planeType) < GetModelTally(eviction->planeType)))
                eviction = &slot;
        }
        if (!candidates.empty())
        {
            for (size_t i = 0; i < m_models.size(); ++i)
                crLog_Info("Slot %i is %s ( state = %s, runningTally = %i )\n", int32_t(i),
                           GetPlaneName(m_models[i].planeType), StateName(m_models[i].state),
                           GetModelTally(m_models[i].planeType));
            const int32_t chosen = candidates.front();
            const auto free = std::find_if(m_models.begin(), m_models.end(), [](const ModelSlot& slot) {
                return slot.state == gfxPlaneStreamingSlot_Free;
            });
            if (free != m_models.end())
                StartModelLoad(*free, chosen);
            else if (eviction != nullptr)
            {
                // The old plane lets go of its high levels while the slot still names it; two
                // lines further on, the slot belongs to the chosen plane.
                if (gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(eviction->planeType) : nullptr)
                {
                    actor->UnsetLODModel(0);
                    actor->UnsetLODModel(1);
                }
                crLog_Info("Streaming OUT model: %s for %s\n", GetPlaneName(eviction->planeType),
                           GetPlaneName(chosen));
                eviction->state = gfxPlaneStreamingSlot_Freeing1;
                eviction->planeType = chosen;
            }
        }
    }
    // 4, 5. Texture slots, then at most one new pack or eviction.
    UpdateTextureSlots();
    // Cleared only now so that one request can speed up both the model and the texture change of
    // this update.
    m_priorityRequest = false;
}

int32_t gfxPlaneStreamingManager::GetTextureSlotPlaneType(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_textures.size() ? m_textures[size_t(slot)].planeType : -1;
}

int32_t gfxPlaneStreamingManager::GetTextureSlotSkin(int32_t slot) const
{
    // An empty slot reports -1 rather than whatever skin number it has stored.
    return slot >= 0 && size_t(slot) < m_textures.size() && m_textures[size_t(slot)].planeType >= 0
               ? m_textures[size_t(slot)].skin
               : -1;
}

int32_t gfxPlaneStreamingManager::GetTextureSlotState(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_textures.size() ? m_textures[size_t(slot)].state
                                                          : gfxPlaneStreamingSlot_Free;
}

int32_t gfxPlaneStreamingManager::GetModelSlotPlaneType(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].planeType : -1;
}

int32_t gfxPlaneStreamingManager::GetModelSlotState(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].state : gfxPlaneStreamingSlot_Free;
}

// Blocks until the pending reads have ended, then runs one Update to install the results. That
// Update also rolls the tallies and may start another load, so the manager need not be idle
// afterwards. Without a started file system it does not wait.
void gfxPlaneStreamingManager::FinishReads()
{
    if (!m_initialised)
        return;
    while (fiSystem_IsStarted() && !IsIdle())
        PumpReads();
    Update();
}

// True when no read is writing into a slot's buffer. Slots in the two freeing states count as
// idle, because their next load has not begun.
bool gfxPlaneStreamingManager::IsIdle() const
{
    return std::none_of(m_models.begin(), m_models.end(), [this](const ModelSlot& slot) { return IsReading(slot); }) &&
           std::none_of(m_textures.begin(), m_textures.end(), [](const TextureSlot& slot) {
               return slot.state == gfxPlaneStreamingSlot_StreamingIn && IsLoadingPack(slot.pack);
           }) &&
           std::none_of(m_skins.begin(), m_skins.end(), [](const TextureSlot& slot) {
               return slot.state == gfxPlaneStreamingSlot_StreamingIn && IsLoadingPack(slot.pack);
           });
}

// Gives everything back, or returns false and changes nothing while a read is pending; the caller
// then pumps the reads and tries again, as the destructor does. On a manager that was never
// initialised there is nothing to free and the result is true.
bool gfxPlaneStreamingManager::Release()
{
    if (!IsIdle())
        return false;
    m_models.clear();
    // The planes outlive the manager (it goes first at level end): their named textures take
    // their low-resolution images back rather than being left empty.
    for (TextureSlot& slot : m_textures)
        DropTexturePack(slot, true);
    m_textures.clear();
    for (TextureSlot& slot : m_skins)
    {
        // The plane drops its pointer before the pack is destroyed, so it never holds a destroyed
        // pack.
        if (gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(slot.planeType) : nullptr)
            actor->SetAlternativeSkinPack(slot.skin, nullptr);
        DropTexturePack(slot, false);
    }
    m_skins.clear();
    // The buffers go only after the packs, which were loaded into them, have been destroyed.
    FreeBuffers(m_skinHeaders, m_skinImages);
    FreeBuffers(m_textureHeaders, m_textureImages);
    m_hasHighPack.clear();
    // If another manager has been initialised since, the hook is now that one's and must stay.
    if (s_skinManager == this)
    {
        s_skinManager = nullptr;
        gfxPlaneSkin_SetRequestHook(nullptr);
    }
    m_textureUsage.clear();
    m_modelUsage.clear();
    // From here on requests are refused and Update does nothing until Initialise is called again.
    m_initialised = false;
    return true;
}
