/*
 * Keeps the high-detail models of the most drawn plane types in a fixed number of slots. NoteUse
 * counts draws; Update takes one frame's counts into a running tally per type, moves the slots on,
 * then picks at most one new load or eviction. A slot goes from Free through StreamingIn to InUse,
 * and by way of Freeing1 and Freeing2 to StreamingIn again with another type. Initialise needs the
 * plane actors and the lookup in place; before it, requests and counts are ignored.
 */
#include "Graphics/Swarms/GFX_PlaneStreamingManager.h"

#include <algorithm>
#include <string>
#include <thread>

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Tracing/CR_Log.h"

namespace
{
// Also the stride of m_textureUsage: a pair's record is planeType * 3 + skin, so type 2 with skin
// 1 uses record 7.
constexpr int32_t k_skinsPerPlane = 3;
// Every tally of a prioritised pair's history.
constexpr int32_t k_priorityCount = 10000;

std::string HighChunkName(const char* model)
{
    return std::string("planes/") + model + ".plane_high.w32.chunk";
}

const char* StateName(int32_t state)
{
    static const char* const names[] = {"Free", "StreamingIn", "InUse", "Freeing1", "Freeing2"};
    return state >= 0 && state <= gfxPlaneStreamingSlot_Freeing2 ? names[state] : "?";
}
}  // namespace

// Negative counts become 0 because they are cast to size_t for container sizes later, where -1
// would turn into a huge length.
gfxPlaneStreamingManager::gfxPlaneStreamingManager(int32_t planeTypes, int32_t modelSlots, int32_t buckets,
                                                   int32_t history, int32_t changeInterval, int32_t skinSlots)
    : m_planeTypes(std::max(planeTypes, 0)), m_modelSlots(std::max(modelSlots, 0)), m_buckets(std::max(buckets, 0)),
      m_history(std::max(history, 0)), m_changeInterval(std::max(changeInterval, 0)),
      m_skinSlots(std::max(skinSlots, 0))
{
}

gfxPlaneStreamingManager::~gfxPlaneStreamingManager()
{
    // The slots' buffers are being read into until their reads end.
    while (m_initialised && !Release())
    {
        // Release stays false while a read is pending, so the file system is updated here to let
        // that read finish.
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
}

const char* gfxPlaneStreamingManager::GetPlaneName(int32_t planeType) const
{
    const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(planeType) : nullptr;
    return actor != nullptr ? actor->GetName() : "Unset";
}

void gfxPlaneStreamingManager::Initialise()
{
    if (m_initialised)
        return;
    // Each buffer gets the size of the largest chunk among the types, so that a slot can take over
    // whichever type is chosen later without allocating again.
    uint32_t largest = 0;
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (const gfxSwarmActorPlane* actor = m_lookup != nullptr ? m_lookup(type) : nullptr)
            largest = std::max(largest, fiAsync_GetChunkSize(HighChunkName(actor->GetName()).c_str()));
    m_models.assign(size_t(m_modelSlots), ModelSlot());
    for (ModelSlot& slot : m_models)
        slot.buffer.assign(largest, 0);
    Usage usage;
    usage.counts.assign(size_t(m_buckets), 0);
    usage.history.assign(size_t(m_history), 0);
    m_textureUsage.assign(size_t(m_planeTypes) * k_skinsPerPlane, usage);
    m_modelUsage.assign(size_t(m_planeTypes), usage);
    m_frame = 0;
    m_lastModelLoad = 0;
    m_priorityRequest = false;
    m_initialised = true;
}

// Gives the slot a type and starts reading that type's chunk into its buffer. Callers pass a slot
// that is Free or at Freeing2, so no earlier read is still writing there.
void gfxPlaneStreamingManager::StartModelLoad(ModelSlot& slot, int32_t planeType)
{
    const char* name = GetPlaneName(planeType);
    crLog_Info("Streaming IN model: %s\n", name);
    const std::string path = HighChunkName(name);
    // The size is kept for InstallHighChunk. A request of 0 means no read was started: IsReading
    // does not wait for it, and the next Update logs the error and moves the slot to InUse.
    slot.size = fiAsync_GetChunkSize(path.c_str());
    // A chunk that is missing or larger than the buffer fails as a read would.
    slot.request = slot.size != 0 && slot.size <= slot.buffer.size()
                       ? fiAsync_RequestChunk(path.c_str(), slot.buffer.data(), nullptr, 1)
                       : 0;
    slot.planeType = planeType;
    slot.state = gfxPlaneStreamingSlot_StreamingIn;
}

// A request status of 0 is a read still pending, negative is a failure. While this is true the
// buffer must stay where it is.
bool gfxPlaneStreamingManager::IsReading(const ModelSlot& slot) const
{
    return slot.state == gfxPlaneStreamingSlot_StreamingIn && slot.request != 0 &&
           fiAsync_GetRequestStatus(slot.request) == 0;
}

// Bypasses the tallies and the change interval, but gives no lasting hold: once in use, the slot
// can be evicted by Update like the others.
bool gfxPlaneStreamingManager::RequestHighModel(int32_t planeType)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes)
        return false;
    for (const ModelSlot& slot : m_models)
        if (slot.planeType == planeType && slot.state != gfxPlaneStreamingSlot_Free)
            return true;
    // Searched from the back, whereas Update fills free slots from the front.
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
    ++m_textureUsage[size_t(planeType * k_skinsPerPlane + skin)].counts[size_t(bucket)];
    ++m_modelUsage[size_t(planeType)].counts[size_t(bucket)];
}

// Makes the pair look heavily drawn over its whole history. With a history of 10 the tally becomes
// 10 * 10000 = 100000, and it falls by 10000 an Update once the raised entries are replaced by
// frames without draws.
void gfxPlaneStreamingManager::Prioritise(int32_t planeType, int32_t skin, int32_t bucket)
{
    if (!m_initialised || planeType < 0 || planeType >= m_planeTypes || skin < 0 || skin >= k_skinsPerPlane ||
        bucket < 0 || bucket >= m_buckets)
        return;
    m_priorityRequest = true;
    for (Usage* usage : {&m_textureUsage[size_t(planeType * k_skinsPerPlane + skin)], &m_modelUsage[size_t(planeType)]})
    {
        std::fill(usage->history.begin(), usage->history.end(), k_priorityCount);
        usage->tally = k_priorityCount * m_history;
        // The next Update writes this count over a history entry of the same value, so the tally
        // does not drop in that first frame.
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
    // The skin must be checked as well as the index: type 0 with skin 3 would give 3, the record
    // of type 1 with skin 0.
    const size_t at = size_t(planeType * k_skinsPerPlane + skin);
    return planeType >= 0 && skin >= 0 && skin < k_skinsPerPlane && at < m_textureUsage.size()
               ? m_textureUsage[at].tally
               : 0;
}

// Returns the types that deserve a slot, best first. The threshold amounts to one level-0 draw a
// frame on average: with a history of 10, ten draws in one frame or one in each of ten both reach
// it.
std::vector<int32_t> gfxPlaneStreamingManager::ChooseCandidates() const
{
    std::vector<int32_t> candidates;
    for (int32_t type = 0; type < m_planeTypes; ++type)
        if (m_modelUsage[size_t(type)].tally >= m_history)
            candidates.push_back(type);
    // The largest tallies, the first type on ties.
    std::stable_sort(candidates.begin(), candidates.end(), [this](int32_t a, int32_t b) {
        return m_modelUsage[size_t(a)].tally > m_modelUsage[size_t(b)].tally;
    });
    // Never more candidates than slots, so when the slots are full and a candidate has none, some
    // slot holds a type that is not a candidate.
    if (candidates.size() > size_t(m_modelSlots))
        candidates.resize(size_t(m_modelSlots));
    return candidates;
}

void gfxPlaneStreamingManager::Update()
{
    if (!m_initialised)
        return;
    // 1. Tallies over the history of level-0 draws.
    const size_t at = m_history > 0 ? size_t(m_frame % m_history) : 0;
    // The history is a ring: the new count replaces the oldest entry and the tally moves by the
    // difference. If the entry was 4 and 6 were drawn, the tally rises by 2, with no need to sum
    // the ring.
    auto roll = [at, this](Usage& usage) {
        const int32_t drawn = usage.counts.empty() ? 0 : usage.counts[0];
        if (m_history > 0)
        {
            usage.tally += drawn - usage.history[at];
            usage.history[at] = drawn;
        }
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
            // A finished read is installed in the actor here. A failed one installs nothing, yet
            // its slot becomes InUse too and so keeps its type until evicted.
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
            slot.state = gfxPlaneStreamingSlot_InUse;
            // The change interval runs from the end of a load, not from its start.
            m_lastModelLoad = m_frame;
            break;
        }
        // An evicted slot passes through two Updates before its buffer is read into again: this
        // one moves it to Freeing2, the next starts the load. The old type's models were unset
        // before that.
        case gfxPlaneStreamingSlot_Freeing1:
            slot.state = gfxPlaneStreamingSlot_Freeing2;
            busy = true;
            break;
        case gfxPlaneStreamingSlot_Freeing2:
            StartModelLoad(slot, slot.planeType);
            busy = true;
            break;
        default: break;
        }
    }

    // 3. At most one new load or eviction.
    if (!busy && (m_priorityRequest || m_frame - m_lastModelLoad >= m_changeInterval))
    {
        // With an interval of 8 and no load so far, the eighth Update is the first to get here,
        // unless a pair was prioritised.
        std::vector<int32_t> candidates = ChooseCandidates();
        ModelSlot* eviction = nullptr;
        // Types that already have a slot are struck off, leaving those still to load. If the slots
        // hold types 4 and 7 and the candidates are 7 and 2, then 7 is struck off, 4 becomes the
        // eviction and 2 is loaded.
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
                // The outgoing actor must drop levels 0 and 1 while the slot still names its type;
                // below, planeType already becomes the incoming one, which makes RequestHighModel
                // treat that type as taken care of.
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
    // Waives the interval for one Update; the raised history outlasts it.
    m_priorityRequest = false;
}

int32_t gfxPlaneStreamingManager::GetModelSlotPlaneType(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].planeType : -1;
}

int32_t gfxPlaneStreamingManager::GetModelSlotState(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_models.size() ? m_models[size_t(slot)].state : gfxPlaneStreamingSlot_Free;
}

bool gfxPlaneStreamingManager::IsIdle() const
{
    return std::none_of(m_models.begin(), m_models.end(), [this](const ModelSlot& slot) { return IsReading(slot); });
}

// Changes nothing while a read is pending, so the caller has to try again until it returns true.
bool gfxPlaneStreamingManager::Release()
{
    if (!IsIdle())
        return false;
    m_models.clear();
    m_textureUsage.clear();
    m_modelUsage.clear();
    m_initialised = false;
    return true;
}
