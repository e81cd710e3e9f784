#pragma once
// The swarm scale factors of a mission ("/global/swarms/swarmScaleFactorList/<mission>", else
// ".../default"): a scale per actor name and the global scales of infantry, searchlights and
// vehicles. An edit of any field runs the hook the swarm manager sets (it applies the scales to
// the running level's actors again).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class gfxSwarmScaleFactor : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmScaleFactor();
    ~gfxSwarmScaleFactor() override {}

    crString name;
    float scaleFactor = 1.0f;
};

class gfxSwarmScaleFactorList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmScaleFactorList() = default;
    ~gfxSwarmScaleFactorList() override {}

    // The entry of that name (case ignored); without one vehicleGlobalScale for vehicles (1),
    // spotlightGlobalScale for searchlights (5), else 1.0.
    float GetScaleFactor(const char* actorName, int32_t actorType) const;

    dbVector<gfxSwarmScaleFactor> swarmList;
    float littlePeopleGlobalScale = 1.0f;
    float spotlightGlobalScale = 1.0f;
    float vehicleGlobalScale = 1.0f;
};

// The mission's list, else "default"; null when neither exists (nothing is logged).
gfxSwarmScaleFactorList* gfxSwarmScaleFactorList_Find(const char* missionName);

// Run after a live edit of a scale-factor field; null for none.
void gfxSwarmScaleFactorList_SetChangedHook(void (*hook)());
