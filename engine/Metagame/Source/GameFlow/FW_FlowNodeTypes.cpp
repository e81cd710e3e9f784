#include "FW_FlowNodeTypes.h"

fwRootGameNode::fwRootGameNode(const crString& bootChild) : m_bootChild(bootChild)
{
    SetName("root");
}

void fwRootGameNode::OnActivate()
{
    fwFlowNode_ReservePendingActivations(kPendingActivations);
}

void fwRootGameNode::OnDeactivate()
{
    fwFlowNode_FreePendingActivations();
}

void fwRootGameNode::OnStart()
{
    if (!m_bootChild.empty())
        ActivateChild(m_bootChild);
    fwFlowNode_ProcessPendingActivations();
}

void fwGameModeNode::OnStart()
{
    // Queued, or carried out at once while pending activations run.
    ActivateChild(m_defaultChild);
}
