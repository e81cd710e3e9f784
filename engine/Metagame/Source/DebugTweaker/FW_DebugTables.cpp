#include "DebugTweaker/FW_RemoteDebugSession.h"

// Table views arrive with the metagame record tables.

fwDebugTableView* fwRemoteDebugSession::AddTableView(const crString&)
{
    return nullptr;
}

void fwRemoteDebugSession::SendTables(fwDebugConnection&)
{
}

void fwRemoteDebugSession::DeleteTableViews()
{
}

void fwRemoteDebugSession::SaveTables()
{
}
