#pragma once
// Start-up and shut-down of the network library for the engine.

// Starts the network library; on failure logs a warning and the run goes on.
void net_Startup(bool retail);
void net_Shutdown();
// Why the start refused a transport option of the command line ("-netImpair"): "" when it did
// not. The start comes before logging is set up, so the program reports it (standard error, and
// the log once it is up).
const char* net_GetOptionRefusal();
// True while the network library is started.
bool net_IsStarted();
// The retail flag given to net_Startup. Development connections are off in retail runs.
bool net_GetRetailFlag();
// Kept for the game's start-up; does nothing.
void net_SetSecureSockets(bool on);

// Host that debug sessions listen on: the loop-back address unless a setting
// names another ("0.0.0.0" for every interface). Null restores the default.
void net_SetDebugListenHost(const char* host);
const char* net_GetDebugListenHost();
