/*
 * Reports an already linked connection as a fatal error, naming it by address.
 */
#include "Input/SignalManager/UTL_CommandSignal.h"

#include "Debugging/CR_Debug.h"

void utlSignalConnection_ReportShared(const void* connection)
{
    crDebug_FatalError("Connections can't be shared - disconnect this connection (%p) before reconnecting!",
                       connection);
}
