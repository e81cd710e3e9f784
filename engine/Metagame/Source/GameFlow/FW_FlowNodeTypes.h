#pragma once
// The flow-node types that the framework offers besides the plain node: the root of the game's
// flow tree, which switches to its boot child when it starts, and a game-mode node, which
// switches to its default child when it starts.

#include "FW_FlowNode.h"

class fwRootGameNode : public fwFlowNode
{
public:
    // Room reserved in the pending-activation list while a root is active.
    static constexpr size_t kPendingActivations = 16;

    // A root is always named "root".
    explicit fwRootGameNode(const crString& bootChild = crString());

    const crString& GetBootChild() const { return m_bootChild; }
    void SetBootChild(const crString& name) { m_bootChild = name; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    // Requests the boot child and runs the pending activations, so that the boot child is
    // activated and started inside the root's start.
    void OnStart() override;

private:
    crString m_bootChild;
};

class fwGameModeNode : public fwFlowNode
{
public:
    explicit fwGameModeNode(const crString& defaultChild = crString()) : m_defaultChild(defaultChild) {}

    const crString& GetDefaultChild() const { return m_defaultChild; }
    // The child the next start switches to.
    void SetDefaultChild(const crString& name) { m_defaultChild = name; }

protected:
    void OnStart() override;

private:
    crString m_defaultChild;
};

class utlObjectFactory_Base;

// Registers "fwFlowNode", "fwRootGameNode" and "fwGameModeNode" on a factory, in that order; the
// root's boot child is the "boot" value of its "initialiser", a game-mode node's default child
// the value of its "initialiser".
void fwFlowNode_RegisterTypes(utlObjectFactory_Base* factory);
// Removes the three types again, in the reverse order.
void fwFlowNode_UnregisterTypes(utlObjectFactory_Base* factory);
