#pragma once
// The game's root flow node. While it is active the metagame's record databases and meta values
// exist: its activation makes them (in the GlobalMetagame pool) and its deactivation deletes them.

#include "GameFlow/FW_FlowNodeTypes.h"

class meGameFlowNode : public fwRootGameNode
{
public:
    explicit meGameFlowNode(const crString& bootChild = crString()) : fwRootGameNode(bootChild) {}

    void StartFrontEnd();
    void ShutdownFrontEnd();

protected:
    void OnActivate() override;
    void OnDeactivate() override;
};
