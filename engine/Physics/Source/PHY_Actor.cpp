/*
 * Ties shapes to the actor: each attached shape points back to it, and the destructor deletes the
 * primary shape and the parts marked as owned.
 */
#include "PHY_Actor.h"

#include "PHY_Shape.h"

phyActor::~phyActor()
{
    delete shape;
    for (phyShape* owned : ownedShapes)
        delete owned;
}

void phyActor::SetShape(phyShape* primary)
{
    delete shape;
    shape = primary;
    if (shape != nullptr)
        shape->owner = this;
}

void phyActor::AddShape(phyShape* part, bool owned)
{
    if (part == nullptr)
        return;
    part->owner = this;
    subShapes.push_back(part);
    if (owned)
        ownedShapes.push_back(part);
}
