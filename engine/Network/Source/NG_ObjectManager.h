#pragma once
// Replicated state sent by priority: each network object belongs to one message chunk and keeps,
// per peer node, a dirty flag, a send priority its owner computes through a delegate and the time
// accumulated since its last send. Once per network update the manager scores the objects this
// machine owns towards every connected node and sends the best ones through the route graph
// until its byte budget is spent. Objects are found by a 16-bit id that travels in their chunks.

#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <functional>
#include <vector>

class ngDataChunk;
class ngNetworkObject;
class ngObjectManager;
class ngPeerList;

// A callback to an object's member function or to a plain function; an empty one does nothing.
template <class... Arguments>
struct ngObjectDelegate
{
    using Member = void (*)(void* object, Arguments... arguments);
    using Function = void (*)(Arguments... arguments);

    void* object = nullptr;
    Member member = nullptr;
    Function function = nullptr;

    ngObjectDelegate() = default;
    explicit ngObjectDelegate(Function plain) : function(plain) {}

    template <class Object, void (Object::*Method)(Arguments...)>
    static ngObjectDelegate FromMember(Object* target)
    {
        ngObjectDelegate delegate;
        delegate.object = target;
        delegate.member = [](void* self, Arguments... arguments) { (static_cast<Object*>(self)->*Method)(arguments...); };
        return delegate;
    }

    void operator()(Arguments... arguments) const
    {
        if (object != nullptr)
        {
            if (member != nullptr)
                member(object, arguments...);
        }
        else if (function != nullptr)
            function(arguments...);
    }
};

// Called as (node, object, accumulated time); it sets the node's priority.
using ngPriorityDelegate = ngObjectDelegate<ngPeerNodeId, ngNetworkObject&, float>;
// Called as (node, object) after the object went out.
using ngSentDelegate = ngObjectDelegate<ngPeerNodeId, ngNetworkObject&>;

class ngNetworkObject
{
public:
    static constexpr uint16_t NoId = 0xFFFF;
    // Accumulated time stops growing here (seconds).
    static constexpr float AccumulatedTimeLimit = 100000.0f;

    struct Entry
    {
        uint8_t m_dirty = 1;
        float m_priority = 0.0f;
        float m_accumulatedTime = 0.0f;
    };

    ngNetworkObject() = default;
    ~ngNetworkObject();
    ngNetworkObject(const ngNetworkObject&) = delete;
    ngNetworkObject& operator=(const ngNetworkObject&) = delete;

    // Takes an id from the manager (the old one first when registered before) and makes one entry
    // per node: the peer list's node count, or the count given. False without a manager or id.
    bool Register(ngDataChunk* chunk, bool owned);
    bool Register(ngDataChunk* chunk, bool owned, ngObjectManager& manager, uint32_t nodeCount);
    // Gives the id back (the object remembers it) and frees the entries.
    void Unregister();
    bool IsRegistered() const { return m_manager != nullptr; }

    // A change moves the object between the manager's lists.
    void SetOwned(bool owned);
    bool IsOwned() const { return m_owned != 0; }
    void SetDirtyForAll(bool dirty);

    bool IsDirty(ngPeerNodeId node) const;
    // 0 when priorities are disabled or the node has no entry.
    float GetPriority(ngPeerNodeId node) const;
    void SetPriority(ngPeerNodeId node, float value);
    void SetDirty(ngPeerNodeId node, bool dirty);
    void SetAccumulatedTime(ngPeerNodeId node, float value);
    float GetAccumulatedTime(ngPeerNodeId node) const;
    void NotifySent(ngPeerNodeId node);
    // Adds the elapsed time (up to the limit), asks the priority delegate and returns the
    // priority (0 for a node without an entry).
    float Accumulate(ngPeerNodeId node, float elapsed);
    // Zeroes every entry after a send.
    void ClearEntries();

    // A ready-made priority delegate: the current priority, plus 1 when the node is dirty.
    static void DefaultPriority(ngPeerNodeId node, ngNetworkObject& object, float accumulatedTime);

    void SetPriorityDelegate(const ngPriorityDelegate& delegate) { m_priorityDelegate = delegate; }
    void SetSentDelegate(const ngSentDelegate& delegate) { m_sentDelegate = delegate; }
    void SetPriorityEnabled(bool enabled) { m_priorityEnabled = enabled ? 1 : 0; }

    uint16_t GetId() const { return m_id; }
    ngDataChunk* GetChunk() const { return m_chunk; }
    uint32_t GetNodeCount() const { return uint32_t(m_entries.size()); }

private:
    friend class ngObjectManager;
    Entry* EntryOf(ngPeerNodeId node);
    const Entry* EntryOf(ngPeerNodeId node) const;

    uint16_t m_id = NoId;
    uint32_t m_owned = 0;
    ngDataChunk* m_chunk = nullptr;
    ngPriorityDelegate m_priorityDelegate;
    ngSentDelegate m_sentDelegate;
    std::vector<Entry> m_entries;
    uint8_t m_priorityEnabled = 1;
    ngObjectManager* m_manager = nullptr;
};

class ngObjectManager : public ngNamedService, public crSingleton<ngObjectManager>
{
public:
    static constexpr uint32_t DefaultBudget = 200;
    static constexpr float DefaultThreshold = 10.0f;
    static constexpr uint32_t InitialTableSize = 150;

    // Sends one chunk to the masks; the bytes written. The route graph unless a test sets another.
    using Sender = std::function<uint32_t(ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk)>;

    // The instance registers itself as the singleton when there is none.
    ngObjectManager();
    ~ngObjectManager() override;

    // The id given (the lowest free at or above the object's current id), NoId when none is left.
    uint16_t Register(ngNetworkObject& object);
    // Null when the id was not registered.
    ngNetworkObject* Unregister(uint16_t id);
    void OnOwnershipChanged(uint16_t id);
    // Null when the id is out of range or free.
    ngNetworkObject* GetObject(uint32_t id) const;

    // The send step on the network system's peer list, when a transport peer is connected.
    void Update(float elapsed);
    // The send step on the peer list given; nothing unless connected.
    void Update(float elapsed, ngPeerList& peers, bool connected);

    void SetSender(Sender sender) { m_sender = std::move(sender); }

    // The send limits the network debug page tunes: the most bytes a send step writes, the
    // priority an object must pass to be sent, and a minimum bytes per send kept for the tuning
    // (the send step has no minimum of its own yet).
    uint32_t GetBudget() const { return m_budget; }
    void SetBudget(uint32_t bytes) { m_budget = bytes; }
    float GetThreshold() const { return m_threshold; }
    void SetThreshold(float priority) { m_threshold = priority; }
    uint32_t GetMinimumBytes() const { return m_minimumBytes; }
    void SetMinimumBytes(uint32_t bytes) { m_minimumBytes = bytes; }
    uint32_t GetBytesSent() const { return m_bytesSent; }
    float GetLastScore() const { return m_lastScore; }
    uint32_t GetMostBytesSent() const { return m_mostBytesSent; }
    float GetMeanScore() const { return m_meanScore; }
    uint32_t GetObjectsSent() const { return m_objectsSent; }
    size_t GetOwnedCount() const { return m_owned.size(); }
    size_t GetNotOwnedCount() const { return m_notOwned.size(); }
    size_t GetTableSize() const { return m_table.size(); }

private:
    struct Candidate
    {
        ngNetworkObject* m_object;
        ngRouteMasks m_masks;
        float m_score;
    };

    void Leave(ngNetworkObject* object);
    void Join(ngNetworkObject* object);

    uint32_t m_budget = DefaultBudget;
    float m_threshold = DefaultThreshold;
    uint32_t m_minimumBytes = 0;
    uint32_t m_bytesSent = 0;
    float m_lastScore = 0.0f;
    uint32_t m_mostBytesSent = 0;
    float m_meanScore = 0.0f;
    uint32_t m_objectsSent = 0;
    std::vector<ngNetworkObject*> m_owned;
    std::vector<ngNetworkObject*> m_notOwned;
    std::vector<ngNetworkObject*> m_table;
    std::vector<ngNetworkObject*> m_pass;
    std::vector<Candidate> m_candidates;
    Sender m_sender;
};
