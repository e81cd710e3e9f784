/*
 * Leaves vehicle, ship and turret logic without effect: the initialisers, the reset and the
 * per-kind updates write nothing, and the aim functions return false with the logic unchanged.
 */
#include "AI/AI_VehicleLogic.h"

void aiLogicVehicle_Initialise(aiLogicVehicle&, const aiEntity&) {}
void aiLogicSimpleVehicle_Initialise(aiLogicSimpleVehicle&, const aiEntity&) {}
void aiLogicVehicle_Reset(aiLogicVehicle&, uint32_t, int32_t) {}

bool aiLogicSimpleVehicle_AimAngles(aiLogicSimpleVehicle&, int32_t, float, float)
{
    return false;
}

bool aiLogicSimpleVehicle_AimAtPosition(aiLogicSimpleVehicle&, int32_t, const maVector3D&)
{
    return false;
}

bool aiLogicSimpleVehicle_AimAtEntity(aiLogicSimpleVehicle&, int32_t, int32_t)
{
    return false;
}

// Neither the controls nor the drive set-up callback is used, so the controls keep the values the
// caller left in them.
int32_t aiVehicleLogic_Update(aiLogicVehicle&, const aiKnowledgeComplex&, aiPhysics&, aiVehicleControls&,
                              aiDriveToPositionSetUp, float)
{
    return 0;
}

float aiVehicleLogic_TimeStep(const aiPhysics&)
{
    // A step of 0 means that anything scaled by it does not move.
    return 0.0f;
}

void aiVehicleLogic_UpdateComplexVehicle(aiLogicVehicle*, const aiKnowledgeComplex*, aiVehiclePhysics*,
                                         aiVehicleControls*)
{
}

void aiVehicleLogic_UpdateShip(aiLogicVehicle*, const aiKnowledgeComplex*, aiShipPhysics*, aiVehicleControls*) {}

void aiVehicleLogic_UpdateSimpleVehicle(aiLogicSimpleVehicle*, const aiKnowledgeComplex*, aiSimpleVehiclePhysics*,
                                        aiSimpleVehicleControls*)
{
}

void aiVehicleLogic_AimTurrets(aiLogicSimpleVehicle&, const aiSimpleVehiclePhysics&, aiSimpleVehicleControls&) {}

// Nothing is registered, so this pair needs no particular order and can be called repeatedly.
void aiVehicleLogic_RegisterCallbacks() {}
void aiVehicleLogic_UnregisterCallbacks() {}
