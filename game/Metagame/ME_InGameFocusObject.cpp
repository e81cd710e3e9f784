#include "Metagame/ME_InGameFocusObject.h"

#include "Job/JOB_Batch.h"

meInGameFocusObject::meInGameFocusObject()
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
}

meInGameFocusObject::~meInGameFocusObject()
{
    WaitForSimulationBatch();
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void meInGameFocusObject::BuildSimulationBatch() {}
void meInGameFocusObject::SimulationStep(float) {}
void meInGameFocusObject::WaitForSimulationBatch() {}

uint32_t meInGame_GetFrameNumber()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr ? game->GetFrameNumber() : 0;
}
