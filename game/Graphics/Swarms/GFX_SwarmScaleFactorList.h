#pragma once
// The swarm scale factors of a mission ("/global/swarms/swarmScaleFactorList/<mission>", else
// ".../default"): the infantry's is the margin added to every group's radius.

#include "Database/DB_NamedObject.h"

class gfxSwarmScaleFactorList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmScaleFactorList() = default;
    ~gfxSwarmScaleFactorList() override {}

    float littlePeopleGlobalScale = 1.0f;
};
