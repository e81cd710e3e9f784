#pragma once
// The base of the flow framework's objects that descriptions can build (flow nodes, behaviours,
// focus and system objects).

class fwObjectBase
{
public:
    fwObjectBase() {}
    virtual ~fwObjectBase() {}
};
