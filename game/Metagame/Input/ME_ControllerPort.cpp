/*
 * Reads and writes the active controller port through s_port; a registered member must outlive its
 * registration, which null ends.
 */
#include "Metagame/Input/ME_ControllerPort.h"

namespace
{
int32_t s_ownPort = -1;
int32_t* s_port = &s_ownPort;
} // namespace

int32_t meGameState_GetActiveControllerPort()
{
    return *s_port;
}

void meGameState_SetActiveControllerPort(int32_t port)
{
    *s_port = port;
}

void meControllerPort_SetGameStateMember(int32_t* member)
{
    s_port = member != nullptr ? member : &s_ownPort;
}
