// A physics actor: the record of the scene that holds a shape and a rigid body. Only the fields
// that shapes and bodies read are here; the scene fills in the rest of its life.
#pragma once

#include "PHY_Body.h"

#include <cstdint>
#include <vector>

class phyShape;
struct phyQuadTreeNode;

class phyActor
{
public:
    phyActor() = default;
    virtual ~phyActor();
    phyActor(const phyActor&) = delete;
    phyActor& operator=(const phyActor&) = delete;

    // Takes ownership of the shape and makes this actor its owner.
    void SetShape(phyShape* primary);
    // Makes this actor the shape's owner and adds it to the compound parts; owned shapes are
    // deleted with the actor.
    void AddShape(phyShape* shape, bool owned);
    uint32_t GetFlags() const { return body.properties.flags; }

    phyShape* shape = nullptr;
    bool inUse = false;
    std::vector<phyShape*> subShapes;
    std::vector<phyShape*> ownedShapes;
    phyBody body;
    float radius = 0.0f;
    int32_t userId = -1;
    uint16_t treeNode = 0xFFFF;
    phyQuadTreeNode* meshStartNode = nullptr;
    int32_t group = -1;
};
