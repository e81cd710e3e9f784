/*
 * Sends the state of owned network objects to connected peers, highest score first, until a byte
 * budget is used up. An object registers with the manager, which gives it a table id and files it
 * in the owned or not-owned list. While connected, Update has the owned objects' priority
 * delegates rate them per node, sorts those above the threshold, sends their chunks through
 * m_sender, then notifies and clears them. Objects and manager hold raw pointers to each other, so
 * whichever is destroyed first unhooks itself from the other.
 */
#include "Network/NG_ObjectManager.h"

#include "Network/NG_DataChunk.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerRouteGraph.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Tracing/CR_Log.h"

#include <algorithm>

ngNetworkObject::~ngNetworkObject()
{
    if (m_manager)
        Unregister();
}

bool ngNetworkObject::Register(ngDataChunk* chunk, bool owned)
{
    ngObjectManager* manager = ngObjectManager::GetInstance();
    if (!manager)
        return false;
    ngPeerList* peers = ngPeerList::GetInstance();
    return Register(chunk, owned, *manager, peers ? uint32_t(std::max(peers->GetNodeCount(), 0)) : 0u);
}

bool ngNetworkObject::Register(ngDataChunk* chunk, bool owned, ngObjectManager& manager, uint32_t nodeCount)
{
    if (m_manager)
        Unregister();
    m_chunk = chunk;
    // Set before the manager is asked for an id, because its Join reads IsOwned to pick the list.
    m_owned = owned ? 1 : 0;
    const uint16_t id = manager.Register(*this);
    if (id == NoId)
        return false;
    m_id = id;
    m_manager = &manager;
    // Node ids index this array, so a node at or past the count has no entry: it reads as not
    // dirty with priority 0, and writes to it are ignored. New entries start dirty.
    m_entries.assign(std::min(nodeCount, uint32_t(ngMaxPeers)), Entry());
    return true;
}

void ngNetworkObject::Unregister()
{
    if (!m_manager)
        return;
    // m_id is kept afterwards: the next Register starts its search there and gets the same id back
    // if it is still free.
    m_manager->Unregister(m_id);
    m_manager = nullptr;
    m_entries.clear();
}

void ngNetworkObject::SetOwned(bool owned)
{
    const uint32_t flag = owned ? 1 : 0;
    if (flag == m_owned)
        return;
    // The flag must change before the manager is told, since Join files the object by its new
    // value.
    m_owned = flag;
    if (m_manager)
        m_manager->OnOwnershipChanged(m_id);
}

void ngNetworkObject::SetDirtyForAll(bool dirty)
{
    for (Entry& entry : m_entries)
        entry.m_dirty = dirty ? 1 : 0;
}

ngNetworkObject::Entry* ngNetworkObject::EntryOf(ngPeerNodeId node)
{
    return node < m_entries.size() ? &m_entries[node] : nullptr;
}

const ngNetworkObject::Entry* ngNetworkObject::EntryOf(ngPeerNodeId node) const
{
    return node < m_entries.size() ? &m_entries[node] : nullptr;
}

bool ngNetworkObject::IsDirty(ngPeerNodeId node) const
{
    const Entry* entry = EntryOf(node);
    return entry && entry->m_dirty != 0;
}

float ngNetworkObject::GetPriority(ngPeerNodeId node) const
{
    const Entry* entry = EntryOf(node);
    return entry && m_priorityEnabled ? entry->m_priority : 0.0f;
}

void ngNetworkObject::SetPriority(ngPeerNodeId node, float value)
{
    if (Entry* entry = EntryOf(node))
        entry->m_priority = value;
}

void ngNetworkObject::SetDirty(ngPeerNodeId node, bool dirty)
{
    if (Entry* entry = EntryOf(node))
        entry->m_dirty = dirty ? 1 : 0;
}

void ngNetworkObject::SetAccumulatedTime(ngPeerNodeId node, float value)
{
    if (Entry* entry = EntryOf(node))
        entry->m_accumulatedTime = value;
}

float ngNetworkObject::GetAccumulatedTime(ngPeerNodeId node) const
{
    const Entry* entry = EntryOf(node);
    return entry ? entry->m_accumulatedTime : 0.0f;
}

void ngNetworkObject::NotifySent(ngPeerNodeId node)
{
    m_sentDelegate(node, *this);
}

float ngNetworkObject::Accumulate(ngPeerNodeId node, float elapsed)
{
    Entry* entry = EntryOf(node);
    if (!entry)
        return 0.0f;
    if (entry->m_accumulatedTime < AccumulatedTimeLimit)
        entry->m_accumulatedTime += elapsed;
    m_priorityDelegate(node, *this, entry->m_accumulatedTime);
    // The delegate stores its result through SetPriority, so the priority is read back here. An
    // empty delegate leaves the old one, and the result is 0 while priorities are disabled.
    return GetPriority(node);
}

void ngNetworkObject::ClearEntries()
{
    // Unlike a fresh Entry, whose dirty flag is 1, a cleared one is not dirty, so the object must
    // be marked again after its next change.
    for (Entry& entry : m_entries)
        entry = Entry{0, 0.0f, 0.0f};
}

void ngNetworkObject::DefaultPriority(ngPeerNodeId node, ngNetworkObject& object, float)
{
    // With the default threshold of 10, a dirty node that starts from 0 reaches 10 on the tenth
    // update, which does not pass, and 11 on the eleventh, which does.
    object.SetPriority(node, object.GetPriority(node) + (object.IsDirty(node) ? 1.0f : 0.0f));
}

ngObjectManager::ngObjectManager() : ngNamedService("object manager")
{
    if (!GetInstance())
        SetInstance(this);
    m_owned.reserve(50);
    m_notOwned.reserve(100);
    m_table.assign(InitialTableSize, nullptr);
    m_sender = [](ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk)
    { return ngPeerRouteGraph::Send(peers, masks, chunk); };
}

ngObjectManager::~ngObjectManager()
{
    // Objects still registered only forget the manager; their ids go with it.
    for (ngNetworkObject* object : m_table)
        if (object)
        {
            // With no manager set, the object's own destructor will not call Unregister on a
            // manager that is gone.
            object->m_manager = nullptr;
            object->m_entries.clear();
        }
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void ngObjectManager::Join(ngNetworkObject* object)
{
    // Objects join from the game's code, under its mission pools: the lists outlive those.
    const PoolScope pool(*this);
    (object->IsOwned() ? m_owned : m_notOwned).push_back(object);
}

void ngObjectManager::Leave(ngNetworkObject* object)
{
    // Both lists are searched because, after an ownership change, the flag already names the new
    // list while the object still sits in the old one.
    for (std::vector<ngNetworkObject*>* list : {&m_owned, &m_notOwned})
    {
        auto found = std::find(list->begin(), list->end(), object);
        if (found != list->end())
            list->erase(found);
    }
}

uint16_t ngObjectManager::Register(ngNetworkObject& object)
{
    const size_t start = object.m_id == ngNetworkObject::NoId ? 0 : object.m_id;
    size_t id = start;
    while (id < m_table.size() && m_table[id])
        ++id;
    if (id >= ngNetworkObject::NoId)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Error("ngObjectManager::Register: no network object id left");
        return ngNetworkObject::NoId;
    }
    if (id >= m_table.size())
    {
        const PoolScope pool(*this);
        // Doubles the table, or goes further when the id needs it: a full table of 150 grows to
        // 300, while an object that remembers id 400 takes it to 401. The cap keeps NoId itself
        // from becoming an index.
        m_table.resize(std::min<size_t>(std::max(m_table.size() * 2, id + 1), ngNetworkObject::NoId), nullptr);
    }
    m_table[id] = &object;
    Join(&object);
    return uint16_t(id);
}

ngNetworkObject* ngObjectManager::Unregister(uint16_t id)
{
    ngNetworkObject* object = GetObject(id);
    if (!object)
        return nullptr;
    m_table[id] = nullptr;
    Leave(object);
    return object;
}

void ngObjectManager::OnOwnershipChanged(uint16_t id)
{
    ngNetworkObject* object = GetObject(id);
    if (!object)
        return;
    Leave(object);
    Join(object);
}

ngNetworkObject* ngObjectManager::GetObject(uint32_t id) const
{
    return id < m_table.size() ? m_table[id] : nullptr;
}

void ngObjectManager::Update(float elapsed)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngRudpInterface* transport = ngRudpInterface::GetInstance();
    if (!peers || !transport)
        return;
    Update(elapsed, *peers, transport->GetConnectedCount() > 0);
}

void ngObjectManager::Update(float elapsed, ngPeerList& peers, bool connected)
{
    m_bytesSent = 0;
    if (!connected)
        return;
    uint16_t destinations = 0;
    const ngPeerNodeId local = peers.GetLocalNodeId();
    for (uint32_t n = 0; n < uint32_t(ngMaxPeers); ++n)
    {
        const ngPeerNode* node = peers.GetNode(n);
        if (node && node->m_inUse && n != local)
            destinations = uint16_t(destinations | (1u << n));
    }

    // A delegate may change an object's ownership: the pass runs over a copy of the list. Each
    // object gives at most one candidate, so the candidates' room is made here, in the manager's
    // pool, and the pass below allocates nothing.
    m_candidates.clear();
    {
        const PoolScope pool(*this);
        m_pass = m_owned;
        m_candidates.reserve(m_pass.size());
    }
    for (ngNetworkObject* object : m_pass)
    {
        Candidate candidate{object, {}, 0.0f};
        for (uint32_t n = 0; n < uint32_t(ngMaxPeers); ++n)
        {
            if (!(destinations & (1u << n)))
                continue;
            const float priority = object->Accumulate(ngPeerNodeId(n), elapsed);
            if (priority > m_threshold)
            {
                // The score adds up over the nodes that pass: 12 towards each of two nodes gives
                // 24 and goes before a 20 towards one node.
                candidate.m_score += priority;
                candidate.m_masks.m_destination = uint16_t(candidate.m_masks.m_destination | (1u << n));
            }
        }
        if (candidate.m_score > 0.0f)
            m_candidates.push_back(candidate);
    }
    // Best score first; equal scores by id, so the order never depends on the sort.
    std::sort(m_candidates.begin(), m_candidates.end(),
              [](const Candidate& a, const Candidate& b)
              { return a.m_score != b.m_score ? a.m_score > b.m_score : a.m_object->GetId() < b.m_object->GetId(); });

    float scoreSum = 0.0f;
    uint32_t sent = 0;
    for (Candidate& candidate : m_candidates)
    {
        // Tested before each send, so the chunk that crosses the budget still goes out whole: with
        // a budget of 200 and 190 bytes written, a chunk of 40 is sent and the pass stops at 230.
        if (m_bytesSent >= m_budget)
            break;
        ngNetworkObject* object = candidate.m_object;
        if (object->GetChunk())
            m_bytesSent += m_sender(peers, candidate.m_masks, *object->GetChunk());
        // Runs before ClearEntries, so the sent delegate can still read the priority and
        // accumulated time. It is called for each node number, whether or not the node was in the
        // masks.
        for (uint32_t n = 0; n < uint32_t(ngMaxPeers); ++n)
            object->NotifySent(ngPeerNodeId(n));
        object->ClearEntries();
        m_lastScore = candidate.m_score;
        scoreSum += candidate.m_score;
        ++sent;
    }
    m_mostBytesSent = std::max(m_mostBytesSent, m_bytesSent);
    m_objectsSent = sent;
    // A pass that sends nothing keeps the previous mean and avoids a division by zero.
    if (sent > 0)
        m_meanScore = scoreSum / float(sent);
}
