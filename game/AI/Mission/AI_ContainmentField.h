#pragma once
// Containment fields: a mission placement that, while active, points the containment priority
// slot (slot 3) of each member's knowledge record at the field's priority record, so that the
// stay-near test keeps the members inside its zone. Scripts switch fields on and off.
//
// The type lives with the database types (the data tool links it); what activation does to the
// entities is installed by the game (aiContainmentField_InstallActivation).

#include <cstdint>

#include "AI/Mission/AI_Placement.h"
#include "Database/DB_Vector.h"


class aiContainmentField : public aiPlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Priority -1, no members, inactive.
    aiContainmentField();
    ~aiContainmentField() override;

    // Same status: nothing. Else stored; 1 activates, 0 deactivates, any other value is logged
    // (and stays stored).
    void SetStatus(aiPlacementStatus status) override;
    // An active field applies its activation again.
    void PrepareObject() override;

    void Activate() const;
    void Deactivate() const;

    int32_t Priority = -1;            // placement id of the zone's priority record
    dbVector<uint32_t> Members;       // entity ids

private:
    aiContainmentField(const aiContainmentField&) = delete;
    aiContainmentField& operator=(const aiContainmentField&) = delete;
};

// What activation does to one member: activate true sets slot 3 to the field's priority,
// false clears it. Installed by the game; without it activation changes nothing.
typedef void (*aiContainmentFieldApply)(const aiContainmentField& field, bool activate);
void aiContainmentField_InstallActivation(aiContainmentFieldApply apply);

// The live field with the placement id; null when there is none.
aiContainmentField* aiContainmentField_Find(int32_t placementId);

// The game's activation: for each member with a complex knowledge record (living ones only on
// activation) slot 3 = {the mission's priority index of Priority (-1 none) or -1, state 1,
// strategic value 2}.
void aiContainmentField_ApplyToEntities(const aiContainmentField& field, bool activate);

// "ContainmentField_SetActive" (placement id, active): false when there is no such field
// (logged on channel "script").
bool aiContainmentField_SetActive(int32_t placementId, int32_t active);
