/*
 * Allocates the array of signal managers and builds each from the same signal set before returning
 * it.
 */
#include "StandardGame/SG_PortSignalManagers.h"

#include "Input/SignalManager/CTL_SignalManager.h"

namespace
{
constexpr int kPortCount = 1;
}

ctlSignalManager** sgPortSignalManagers_Create(const ctlInputSignals& signals)
{
    ctlSignalManager** managers = new ctlSignalManager*[kPortCount];
    for (int port = 0; port < kPortCount; ++port)
    {
        managers[port] = new ctlSignalManager();
        managers[port]->Build(signals);
    }
    return managers;
}

void sgPortSignalManagers_Destroy(ctlSignalManager** managers)
{
    if (managers == nullptr)
        return;
    for (int port = 0; port < kPortCount; ++port)
    {
        delete managers[port];
        // Nulling the entry makes a repeated call harmless while the caller still holds the array.
        managers[port] = nullptr;
    }
}
