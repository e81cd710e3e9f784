/*
 * Runs a tree of nodes through activate, start, stop and deactivate, driven by two queues with
 * file-level state. PostSignal stores a signal's texts in a pool and queues their handles;
 * fwFlowNode_DispatchSignals hands them to OnReceiveSignal, which remaps the signal, asks for a
 * child switch or passes it to the parent. ActivateChild puts a switch on a second list, and
 * fwFlowNode_ProcessPendingActivations runs it through SwitchToChild, which winds down the old
 * child before bringing up the new one. The signal queue must be created before anything is
 * posted. References held on a node postpone its deactivation.
 */
#include "FW_FlowNode.h"

#include <cstring>
#include <new>

#include "Memory/MEM_GCPool.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_Root.h"
#include "SY_EventQueue.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// Start-up code run by switches and starts may allocate from the root main pool: it is unlocked
// for the scope and its lock state restored afterwards.
class fwFlowNode_MainPoolUnlock
{
public:
    // Scopes can nest: an inner one finds the pool already unlocked and restores that, so only the
    // outermost brings the lock back. A null main pool makes the scope do nothing.
    fwFlowNode_MainPoolUnlock() : m_pool(memRoot::GetMainPool())
    {
        if (m_pool != nullptr)
        {
            m_wasLocked = m_pool->IsLocked();
            m_pool->SetLocked(false);
        }
    }
    ~fwFlowNode_MainPoolUnlock()
    {
        if (m_pool != nullptr)
            m_pool->SetLocked(m_wasLocked);
    }
    memPool* GetPool() const { return m_pool; }

private:
    memPool* m_pool;
    bool m_wasLocked = false;
};

// The signal queue and the pool that holds the signals' texts until they are dispatched.
struct fwFlowSignals
{
    syEventQueue* queue = nullptr;
    char* poolBuffer = nullptr;
    memGarbageCollectedPool* pool = nullptr;
};
fwFlowSignals s_signals;

// A switch waiting to run. The node is a bare pointer, so it must stay alive until the list has
// been processed.
struct fwPendingActivation
{
    fwFlowNode* node;
    crString childName;
};
std::vector<fwPendingActivation> s_pendingActivations;
bool s_processingActivations = false;

// Stores a text in the string pool; -1 when it does not fit even after compaction.
int32_t fwFlowNode_StoreText(const crString& text)
{
    // The terminator is stored as well, because dispatch reads the text back as a C string; an
    // empty text takes one byte.
    const uint32_t size = text.size() + 1;
    int32_t id = s_signals.pool->Allocate(size, true, nullptr);
    if (id < 0)
    {
        s_signals.pool->Compact();
        id = s_signals.pool->Allocate(size, true, nullptr);
    }
    if (id >= 0)
        std::memcpy(s_signals.pool->Lookup(id), text.c_str(), size);
    return id;
}

// An event of the signal queue: the node's address in words 2 and 3, the two text handles in
// words 4 and 5.
syQueueEvent fwFlowNode_MakeSignalEvent(fwFlowNode* node, int32_t signal, int32_t parameter)
{
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    // The address is split into 32-bit halves: 0x512345678 gives 0x12345678 in word 2 and 0x5 in
    // word 3. The dispatch loop joins them in the same order, so both places must change together.
    const uint64_t address = reinterpret_cast<uintptr_t>(node);
    event.SetWord(2, static_cast<uint32_t>(address));
    event.SetWord(3, static_cast<uint32_t>(address >> 32));
    event.SetWord(4, static_cast<uint32_t>(signal));
    event.SetWord(5, static_cast<uint32_t>(parameter));
    return event;
}
}  // namespace

// ---------------------------------------------------------------------------
// Referenced objects

void fwReferencedObject::AddReference()
{
    // One reference to a grandchild adds one to the grandchild, its parent and the root. Attach or
    // detach a node only while it has no references, or the ancestors' counts no longer match its
    // own.
    if (m_referenceParent != nullptr)
        m_referenceParent->AddReference();
    m_referenceCount.fetch_add(1);
}

void fwReferencedObject::Release()
{
    if (m_referenceParent != nullptr)
        m_referenceParent->Release();
    // fetch_sub returns the count before the subtraction, so a count of 1 gives 1 - 1 == 0 and
    // triggers OnReleased, while a count of 2 does not.
    if (m_referenceCount.fetch_sub(1) - 1 == 0)
        OnReleased();
}

// ---------------------------------------------------------------------------
// Flow nodes

fwFlowNode::fwFlowNode()
{
    SetKind(kKind);
}

// Children that were added with owned set to false are left alone and remain their creator's to
// delete.
fwFlowNode::~fwFlowNode()
{
    for (ChildEntry& child : m_children)
    {
        if (child.owned)
            delete child.node;
    }
    for (fwFlowNodeBehaviour* behaviour : m_behaviours)
        delete behaviour;
}

// Goes by the kind tag that the constructor sets, not by the C++ type. A derived class that sets
// another kind is no longer taken for a flow node, here or in AddChild.
bool fwFlowNode::IsFlowNode(const utlObject* object)
{
    return object != nullptr && object->GetKind() == kKind;
}

// Names are not checked for duplicates. A later child with the same name cannot be reached by
// name, since lookups stop at the first match.
void fwFlowNode::AddChild(fwFlowNode* child, const crString& name, bool owned)
{
    child->m_name = name;
    child->m_parent = this;
    child->SetReferenceParent(this);
    m_children.push_back(ChildEntry{child, name, owned});
}

bool fwFlowNode::RemoveChild(const crString& name)
{
    for (auto entry = m_children.begin(); entry != m_children.end(); ++entry)
    {
        if (!(entry->name == name))
            continue;
        fwFlowNode* child = entry->node;
        // Both tests are needed: during a switch a child becomes m_activeChild before its Activate
        // has set m_active.
        if (child->m_active || child == m_activeChild)
            return false;
        // Clearing both links stops the child from posting to, or pinning, a node it no longer
        // belongs to. Whoever removes an owned child has to delete it from here on.
        child->m_parent = nullptr;
        child->SetReferenceParent(nullptr);
        m_children.erase(entry);
        return true;
    }
    return false;
}

void fwFlowNode::AddChild(utlObject* child, const crString& name)
{
    if (child == nullptr)
        return;
    if (child->GetKind() == kKind)
        AddChild(static_cast<fwFlowNode*>(child), name, true);
    else if (child->GetKind() == fwFlowNodeBehaviour::kKind)
        AddBehaviour(static_cast<fwFlowNodeBehaviour*>(child));
    else
        delete child;  // handed over, but of no use to a node
}

void fwFlowNode::ReadElement(const utlObjectDefinition& definition)
{
    const crString& tag = definition.GetNameString();
    if (tag == "Map")
    {
        // Each value is an attribute or a child element of that name (an attribute wins).
        AddSignalMapping(definition.GetMember("command").GetValue(), definition.GetMember("signal").GetValue(),
                         definition.GetMember("parameter").GetValue());
    }
    else if (tag == "System")
    {
        fwSystemEntry entry(definition.GetName());
        const int32_t count = definition.GetMemberCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const utlObjectDefinition member = definition.GetMemberByIndex(i);
            // An attribute adds itself by name, except "name"; a child element by its "name"
            // attribute, else its tag.
            if (member.GetXmlAttribute() != nullptr && member.GetNameString() == "name")
                continue;
            entry.AddParameter(member.GetName(), member.GetValue());
        }
        AddSystemRequest(entry);
    }
}

void fwFlowNode::AddBehaviour(fwFlowNodeBehaviour* behaviour)
{
    behaviour->SetOwner(this);
    m_behaviours.push_back(behaviour);
}

// Order matters when two mappings have the same incoming name: the first one added is used.
void fwFlowNode::AddSignalMapping(const crString& incoming, const crString& signal, const crString& parameter)
{
    m_signalMap.push_back(SignalMapping{incoming, signal, parameter});
}

void fwFlowNode::AddSystemRequest(const fwSystemEntry& entry)
{
    m_systemRequests.push_back(entry);
}

fwFlowNode* fwFlowNode::FindChild(const crString& name) const
{
    for (const ChildEntry& child : m_children)
    {
        if (child.name == name)
            return child.node;
    }
    return nullptr;
}

// True means that the request was accepted, not that the child is active. The switch normally
// waits for the next processing pass, but when called from within one it has already run on
// return.
bool fwFlowNode::ActivateChild(const crString& name)
{
    if (FindChild(name) == nullptr)
        return false;
    crLog_Trace("qa", "Activating flow node '%s'.", name.c_str());
    fwFlowNode_RequestActivation(this, name);
    return true;
}

// Unlike ActivateChild, this acts at once and does not go through the pending list.
bool fwFlowNode::DeactivateChild(const crString& name)
{
    fwFlowNode* child = FindChild(name);
    if (child == nullptr || child != m_activeChild)
        return false;
    child->Stop();
    // A child without this flag was already active when this node switched to it, so it is only
    // stopped.
    if (child->m_activatedByParent)
        child->Deactivate();
    m_activeChild = nullptr;
    m_activeChildName.Clear();
    return true;
}

void fwFlowNode::SwitchToChild(const crString& name)
{
    // The entry's name is read, not copied: a copy would be made in the current pool, which
    // the old child's deactivation may release.
    fwFlowNode* child = nullptr;
    const crString* childName = nullptr;
    for (const ChildEntry& candidate : m_children)
    {
        if (candidate.name == name)
        {
            child = candidate.node;
            // Points into m_children, so the old child's stop and deactivate code must not add or
            // remove children of this node.
            childName = &candidate.name;
            break;
        }
    }
    if (child == nullptr)
        return;

    // Naming the child that is already active is not a special case: it is stopped here and
    // started again below.
    if (m_activeChild != nullptr)
    {
        fwFlowNode* old = m_activeChild;
        old->Stop();
        if (old->m_activatedByParent)
        {
            old->Deactivate();
            m_activeChild = nullptr;
        }
    }
    // Checked after the old child is wound down, so a quit still stops what was running but starts
    // nothing new.
    if (fwFlowNode_IsQuitting())
        return;

    m_activeChild = child;
    m_activeChildName = *childName;
    if (!child->m_active)
    {
        fwFlowNode_MainPoolUnlock unlock;
        child->Activate();
        child->m_activatedByParent = true;
    }
    child->Start();
}

// Systems come first so that the behaviours and OnActivate can rely on them. m_active is set last,
// so IsActive is still false inside those hooks. Requests that yield no handle are skipped without
// failing the activation.
void fwFlowNode::Activate()
{
    fwSystemManager* manager = fwSystemManager::GetInstance();
    for (const fwSystemEntry& request : m_systemRequests)
    {
        fwSystemObject* handle = manager != nullptr ? manager->Acquire(request) : nullptr;
        if (handle != nullptr)
            m_acquiredSystems.push_back(handle);
    }
    for (fwFlowNodeBehaviour* behaviour : m_behaviours)
        behaviour->OnActivate();
    OnActivate();
    m_active = true;
}

// The pool is locked again before m_started is set; the inner braces end the unlock scope there.
void fwFlowNode::Start()
{
    {
        fwFlowNode_MainPoolUnlock unlock;
        for (fwFlowNodeBehaviour* behaviour : m_behaviours)
            behaviour->OnStart();
        OnStart();
    }
    m_started = true;
}

void fwFlowNode::Stop()
{
    // A node that was not started skips its hooks, so calling Stop twice runs them once. The
    // active child stops before its parent does, the reverse of the order in which they started.
    if (m_started)
    {
        if (fwFlowNode* child = m_activeChild)
        {
            child->Stop();
            if (child->m_activatedByParent)
            {
                child->Deactivate();
                m_activeChild = nullptr;
            }
        }
        OnStop();
        for (fwFlowNodeBehaviour* behaviour : m_behaviours)
            behaviour->OnStop();
    }
    m_started = false;
}

// Takes the node down in the opposite order to Activate. It does not call Stop, so the callers
// that switch children stop the node first.
void fwFlowNode::Deactivate()
{
    if (!m_active)
    {
        crLog_Warning("Destructing a flow node ('%s') twice.", m_name.c_str());
        return;
    }
    // The node stays fully active while it is referenced. OnReleased calls Deactivate again when
    // the count reaches zero.
    if (GetReferenceCount() > 0)
    {
        m_deactivationPending = true;
        return;
    }
    if (m_activeChild != nullptr)
    {
        m_activeChild->Deactivate();
        m_activeChild = nullptr;
    }
    OnDeactivate();
    for (fwFlowNodeBehaviour* behaviour : m_behaviours)
        behaviour->OnDeactivate();
    // Handles are deleted last acquired first, so a system requested after another one goes before
    // it.
    for (auto it = m_acquiredSystems.rbegin(); it != m_acquiredSystems.rend(); ++it)
        delete *it;
    // A second pass over the behaviours, for work that must wait until the handles are gone.
    // m_active is still true here.
    for (fwFlowNodeBehaviour* behaviour : m_behaviours)
        behaviour->OnSystemsReleased();
    m_acquiredSystems.clear();
    m_active = false;
    m_deactivationPending = false;
}

void fwFlowNode::DeactivateUpwards()
{
    Deactivate();
    // The chain ends at the root.
    if (m_parent != nullptr)
        m_parent->DeactivateUpwards();
}

void fwFlowNode::OnReleased()
{
    if (m_deactivationPending)
        Deactivate();
}

void fwFlowNode::PostToParent(const crString& signal, const crString& parameter)
{
    // At the root the signal is dropped without a message.
    if (m_parent != nullptr)
        PostSignal(m_parent, signal, parameter);
}

void fwFlowNode::OnReceiveSignal(const crString& signal, const crString& parameter)
{
    // The map is searched before the built-in names, so it can redirect even "push" or "goto". The
    // mapping's own parameter replaces the one received. The result is posted to this same node
    // and looked up again, so mappings must not form a loop, or dispatch would never find the
    // queue empty.
    for (const SignalMapping& mapping : m_signalMap)
    {
        if (mapping.incoming == signal)
        {
            PostSignal(this, mapping.signal, mapping.parameter);
            return;
        }
    }
    if (signal == "push")
    {
        // Copied before the request, because ActivateChild may switch at once and change
        // m_activeChildName. With "menu" active, a push of "options" puts "menu" on the stack, and
        // a later pop of "options" requests "menu" again.
        const crString previous = m_activeChildName;
        if (ActivateChild(parameter))
        {
            if (!previous.empty())
                m_pushStack.push_back(previous);
        }
        else
            PostToParent(signal, parameter);
    }
    else if (signal == "pop")
    {
        // A pop has to name the active child; otherwise it goes up, so that the ancestor showing
        // that child can handle it.
        if (parameter == m_activeChildName && !m_pushStack.empty())
        {
            // The entry is passed by reference, so it may be removed only after the call.
            ActivateChild(m_pushStack.back());
            m_pushStack.pop_back();
        }
        else
            PostToParent(signal, parameter);
    }
    else if (signal == "goto")
    {
        // A name unknown here climbs the tree until some ancestor has a child of that name.
        if (!ActivateChild(parameter))
            PostToParent(signal, parameter);
    }
    else if (signal == "deactivateChild")
    {
        if (!DeactivateChild(parameter))
            PostToParent(signal, parameter);
    }
    else
        PostToParent(signal, parameter);
}

// ---------------------------------------------------------------------------
// Signals

void fwFlowNode_CreateSignalQueue()
{
    if (s_signals.queue != nullptr)
        return;
    s_signals.queue = syEventQueue_Create("Flow Node Signals", fwFlowNode_SignalQueueDepth);
    s_signals.poolBuffer = new char[fwFlowNode_SignalPoolBytes];
    // Each queued signal keeps two texts, hence twice the depth: 512.
    s_signals.pool = new memGarbageCollectedPool(s_signals.poolBuffer, fwFlowNode_SignalPoolBytes,
                                                 2 * fwFlowNode_SignalQueueDepth);
}

// Signals still waiting are discarded, not delivered. The pool goes before the buffer it works in,
// and the reset to null lets the queue be created again.
void fwFlowNode_DestroySignalQueue()
{
    if (s_signals.queue == nullptr)
        return;
    syEventQueue_Destroy(s_signals.queue);
    delete s_signals.pool;
    delete[] s_signals.poolBuffer;
    s_signals = fwFlowSignals();
}

bool fwFlowNode_HasSignalQueue()
{
    return s_signals.queue != nullptr;
}

int32_t fwFlowNode_GetWaitingSignalCount()
{
    return s_signals.queue != nullptr ? syEventQueue_GetCount(s_signals.queue) : 0;
}

// The queue holds only the node's address, so the node must outlive every signal queued for it.
void fwFlowNode::PostSignal(fwFlowNode* node, const crString& signal, const crString& parameter)
{
    if (s_signals.queue == nullptr)
    {
        crLog_Error("fwFlowNode::PostSignal - signal '%s' (%s) posted without a signal queue; dropped\n",
                    signal.c_str(), parameter.c_str());
        return;
    }
    // Posts come from the main thread, which also drains the queue: waiting for room would
    // never end.
    const int32_t waiting = syEventQueue_GetCount(s_signals.queue);
    if (waiting >= fwFlowNode_SignalQueueDepth - 1)
    {
        crLog_Fatal("fwFlowNode::PostSignal - the queue \"Flow Node Signals\" is full (%d signals waiting); "
                    "signal '%s' (%s) dropped",
                    waiting, signal.c_str(), parameter.c_str());
        return;
    }
    const int32_t signalId = fwFlowNode_StoreText(signal);
    // A failed first text makes this -1 too, so the one test below covers both failures. If only
    // the second fails, the first is released so that its room is not lost.
    const int32_t parameterId = signalId >= 0 ? fwFlowNode_StoreText(parameter) : -1;
    if (parameterId < 0)
    {
        if (signalId >= 0)
            s_signals.pool->ReleaseById(signalId);
        crLog_Fatal("fwFlowNode::PostSignal - no room for signal '%s' in the flow signal text pool (%u of %u bytes "
                    "used); dropped",
                    signal.c_str(), s_signals.pool->GetUsedBytes(), s_signals.pool->GetCapacity());
        return;
    }
    const syQueueEvent event = fwFlowNode_MakeSignalEvent(node, signalId, parameterId);
    syEventQueue_PushBack(s_signals.queue, &event);
}

void fwFlowNode_DispatchSignals()
{
    if (s_signals.queue == nullptr)
        return;
    for (;;)
    {
        syQueueEvent event;
        // Receiving one event at a time lets signals posted by a handler join the end of this same
        // pass. The pool is compacted once the queue is empty.
        if (syEventQueue_TryReceive(s_signals.queue, &event, 1) == 0)
        {
            s_signals.pool->Compact();
            return;
        }
        const uint64_t address = uint64_t(event.GetWord(2)) | (uint64_t(event.GetWord(3)) << 32);
        fwFlowNode* node = reinterpret_cast<fwFlowNode*>(static_cast<uintptr_t>(address));
        const int32_t signalId = static_cast<int32_t>(event.GetWord(4));
        const int32_t parameterId = static_cast<int32_t>(event.GetWord(5));
        const char* signalText = static_cast<const char*>(s_signals.pool->Lookup(signalId));
        const char* parameterText = static_cast<const char*>(s_signals.pool->Lookup(parameterId));
        {
            // The strings that the node receives live in the root main pool.
            fwFlowNode_MainPoolUnlock unlock;
            if (unlock.GetPool() != nullptr)
                unlock.GetPool()->Push();
            // The node gets copies because its handler may post, and posting may compact the pool
            // these pointers lead into. Being declared after the unlock scope, the strings are
            // destroyed before the lock returns.
            crString signal(signalText != nullptr ? signalText : "");
            crString parameter(parameterText != nullptr ? parameterText : "");
            if (unlock.GetPool() != nullptr)
                unlock.GetPool()->Pop();
            if (node != nullptr)
                node->OnReceiveSignal(signal, parameter);
        }
        // Released even when the node is null, or the texts would stay in the pool.
        s_signals.pool->ReleaseById(signalId);
        s_signals.pool->ReleaseById(parameterId);
    }
}

// ---------------------------------------------------------------------------
// Pending activations

bool fwFlowNode_IsQuitting()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

void fwFlowNode_RequestActivation(fwFlowNode* node, const crString& childName)
{
    // A switch asked for while the pending list runs happens immediately, nested in the current
    // one, so a whole chain of nodes can come up in one pass.
    if (s_processingActivations)
    {
        node->SwitchToChild(childName);
        return;
    }
    // The kept name lives in the root main pool: the switch may release the current one (a
    // screen's pool that stays pushed while it runs).
    fwFlowNode_MainPoolUnlock unlock;
    if (unlock.GetPool() != nullptr)
        unlock.GetPool()->Push();
    s_pendingActivations.push_back(fwPendingActivation{node, crString(childName.c_str())});
    if (unlock.GetPool() != nullptr)
        unlock.GetPool()->Pop();
}

void fwFlowNode_ProcessPendingActivations()
{
    s_processingActivations = true;
    // Taken out of the list, not copied: a switch may touch the list, and copies of the names
    // would be made in the current pool, which a switch may release.
    std::vector<fwPendingActivation> pending;
    pending.swap(s_pendingActivations);
    // Requests are not merged: "a" then "b" for one node activates and starts "a", then stops it
    // and brings up "b".
    for (const fwPendingActivation& entry : pending)
    {
        entry.node->SwitchToChild(entry.childName);
        if (fwFlowNode_IsQuitting())
        {
            // A quit leaves the list as it was.
            s_pendingActivations.swap(pending);
            return;
        }
    }
    s_processingActivations = false;
}

void fwFlowNode_ReservePendingActivations(size_t count)
{
    s_pendingActivations.reserve(count);
}

void fwFlowNode_FreePendingActivations()
{
    // Swapping with an empty temporary frees the storage, which clear() would keep. Resetting the
    // flag makes later requests queue again.
    std::vector<fwPendingActivation>().swap(s_pendingActivations);
    s_processingActivations = false;
}

// Also false while a pass is running, since the entries have been moved out of the list.
bool fwFlowNode_HasPendingActivations()
{
    return !s_pendingActivations.empty();
}
