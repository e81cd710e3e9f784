/*
 * Keeps one process-wide port number, stored and returned exactly as given.
 */
#include "Metagame/ME_ControllerPort.h"

namespace
{
int32_t s_activeControllerPort = -1;
}

int32_t meGameState_GetActiveControllerPort()
{
    return s_activeControllerPort;
}

void meGameState_SetActiveControllerPort(int32_t port)
{
    s_activeControllerPort = port;
}
