#pragma once
// Flow nodes and flow signals. The game's structure is a tree of flow nodes; each node has named
// children of which at most one is its active child, owns behaviours that run code as it
// activates, starts, stops and deactivates, and names the systems that must exist while it is
// active. Nodes talk through signals (a name and a parameter) that are queued and handed to
// OnReceiveSignal at the next dispatch; the base class understands "push", "pop", "goto",
// "deactivateChild" and a per-node signal map, and passes everything else to its parent.
// Child switches are queued too and run at the start of the next frame.
//
// Everything here runs on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "FW_SystemManager.h"
#include "String/CR_String.h"
#include "UTL_ObjectFactory.h"

class fwFlowNode;

// A reference count that also pins the ancestors: a reference to a node is one to every node
// above it.
class fwReferencedObject
{
public:
    fwReferencedObject() {}
    virtual ~fwReferencedObject() {}

    void AddReference();
    void Release();
    int32_t GetReferenceCount() const { return m_referenceCount.load(); }

protected:
    // Called when the count returns to zero.
    virtual void OnReleased() = 0;
    void SetReferenceParent(fwReferencedObject* parent) { m_referenceParent = parent; }

private:
    fwReferencedObject(const fwReferencedObject&) = delete;
    fwReferencedObject& operator=(const fwReferencedObject&) = delete;

    std::atomic<int32_t> m_referenceCount{0};
    fwReferencedObject* m_referenceParent = nullptr;
};

// A small object owned by a flow node that runs code in the node's life-cycle steps.
class fwFlowNodeBehaviour : public utlObject
{
public:
    static constexpr int32_t kKind = 16;

    fwFlowNodeBehaviour() { SetKind(kKind); }
    ~fwFlowNodeBehaviour() override {}

    // After the node's systems are acquired, before the node's own OnActivate.
    virtual void OnActivate() {}
    // Before the node's own OnStart.
    virtual void OnStart() {}
    // After the node's own OnStop.
    virtual void OnStop() {}
    // After the node's own OnDeactivate, before its systems are released.
    virtual void OnDeactivate() {}
    // After the node's systems are released.
    virtual void OnSystemsReleased() {}

    fwFlowNode* GetOwner() const { return m_owner; }
    void SetOwner(fwFlowNode* owner) { m_owner = owner; }

private:
    fwFlowNode* m_owner = nullptr;
};

class fwFlowNode : public utlObject, public fwReferencedObject
{
public:
    static constexpr int32_t kKind = 4;

    struct ChildEntry
    {
        fwFlowNode* node;
        crString name;
        bool owned;
    };

    struct SignalMapping
    {
        crString incoming;
        crString signal;
        crString parameter;
    };

    fwFlowNode();
    // Deletes the owned children and the behaviours; does not deactivate the node.
    ~fwFlowNode() override;

    // Deactivates this node, then its ancestors up to the root.
    virtual void DeactivateUpwards();

    void AddChild(fwFlowNode* child, const crString& name, bool owned);
    // Detaches an inactive child (not deleted, owned or not); false when there is none of that
    // name or it is active.
    bool RemoveChild(const crString& name);
    // From a flow description: a flow node becomes an owned child under its "name", a
    // behaviour the node's next behaviour; anything else is dropped.
    void AddChild(utlObject* child, const crString& name) override;
    // From a flow description: "Map" (a signal mapping) and "System" (a system request)
    // elements; others are ignored.
    void ReadElement(const utlObjectDefinition& definition) override;
    // Makes this node the behaviour's owner; the node deletes it.
    void AddBehaviour(fwFlowNodeBehaviour* behaviour);
    void AddSignalMapping(const crString& incoming, const crString& signal, const crString& parameter);
    void AddSystemRequest(const fwSystemEntry& entry);

    // Requests a switch to the named child; false (nothing reported) when there is no such child.
    bool ActivateChild(const crString& name);
    // Stops the named child when it is the active child (and deactivates it when this node
    // activated it); false when it is not the active child.
    bool DeactivateChild(const crString& name);
    // The switch itself, run by the pending-activation machinery.
    void SwitchToChild(const crString& name);

    void Activate();
    void Start();
    void Stop();
    void Deactivate();

    fwFlowNode* GetParent() const { return m_parent; }
    fwFlowNode* GetActiveChild() const { return m_activeChild; }
    const crString& GetActiveChildName() const { return m_activeChildName; }
    const crString& GetName() const { return m_name; }
    fwFlowNode* FindChild(const crString& name) const;
    const std::vector<ChildEntry>& GetChildren() const { return m_children; }
    const std::vector<SignalMapping>& GetSignalMap() const { return m_signalMap; }
    const std::vector<fwSystemEntry>& GetSystemRequests() const { return m_systemRequests; }
    const std::vector<fwFlowNodeBehaviour*>& GetBehaviours() const { return m_behaviours; }
    size_t GetAcquiredSystemCount() const { return m_acquiredSystems.size(); }
    const std::deque<crString>& GetPushStack() const { return m_pushStack; }
    bool IsActive() const { return m_active; }
    bool IsStarted() const { return m_started; }
    bool IsDeactivationPending() const { return m_deactivationPending; }
    bool WasActivatedByParent() const { return m_activatedByParent; }

    // True for an object that is a flow node.
    static bool IsFlowNode(const utlObject* object);

    // Queues a signal for a node, handed to its OnReceiveSignal at the next dispatch.
    static void PostSignal(fwFlowNode* node, const crString& signal, const crString& parameter);

    // The built-in signals and the signal map; nodes that override it handle their own names
    // first and call this for the rest.
    virtual void OnReceiveSignal(const crString& signal, const crString& parameter);

protected:
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnStart() {}
    virtual void OnStop() {}
    void OnReleased() override;
    void SetName(const crString& name) { m_name = name; }

private:
    void PostToParent(const crString& signal, const crString& parameter);

    fwFlowNode* m_parent = nullptr;
    fwFlowNode* m_activeChild = nullptr;
    crString m_activeChildName;
    crString m_name;
    std::vector<ChildEntry> m_children;
    std::vector<fwSystemEntry> m_systemRequests;
    std::vector<fwSystemObject*> m_acquiredSystems;
    bool m_active = false;
    bool m_started = false;
    bool m_deactivationPending = false;
    std::vector<fwFlowNodeBehaviour*> m_behaviours;
    std::vector<SignalMapping> m_signalMap;
    bool m_activatedByParent = false;
    std::deque<crString> m_pushStack;
};

// The signal queue "Flow Node Signals" and its string pool; the focus stack creates and destroys
// them. The queue holds fwFlowNode_SignalQueueDepth - 1 signals; a post to a full queue, or one whose
// texts do not fit in the string pool, is a fatal error (a post from the main thread could
// never be drained while it waited).
constexpr int32_t fwFlowNode_SignalQueueDepth = 256;
constexpr uint32_t fwFlowNode_SignalPoolBytes = 64 * 1024;
void fwFlowNode_CreateSignalQueue();
void fwFlowNode_DestroySignalQueue();
bool fwFlowNode_HasSignalQueue();
int32_t fwFlowNode_GetWaitingSignalCount();
// Hands every queued signal to its node, also those posted meanwhile, in posting order.
void fwFlowNode_DispatchSignals();

// Pending child switches: queued during a frame, run at the start of the next.
void fwFlowNode_RequestActivation(fwFlowNode* node, const crString& childName);
void fwFlowNode_ProcessPendingActivations();
void fwFlowNode_ReservePendingActivations(size_t count);
void fwFlowNode_FreePendingActivations();
bool fwFlowNode_HasPendingActivations();

// The game's quit flag (the environment's), which stops switches and pending activations.
bool fwFlowNode_IsQuitting();
