#include "Network/NET_Startup.h"

#include "RUDP_Impair.h"
#include "RUDP_Socket.h"
#include "RUDP_Startup.h"
#include "Tracing/CR_Log.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<bool> s_retail{false};
std::atomic<bool> s_started{false}; // this module holds one start-up of the library

const char kLoopbackHost[] = "127.0.0.1";
char s_listenHost[256] = "127.0.0.1";
} // namespace

void net_Startup(bool retail)
{
    s_retail.store(retail);
    const int result = rudp_initialize();
    if (result >= 0)
        s_started.store(true);
    if (result < 0 || rudp_linked_version() != 1)
        crLog_Warning("Unable to start networking, Remote Debugging will not be available.\n");
}

void net_Shutdown()
{
    if (s_started.exchange(false))
        rudp_deinitialize();
}

const char* net_GetOptionRefusal()
{
    return rudp_impair_refusal();
}

bool net_IsStarted()
{
    return rudp_initialize_count() > 0;
}

bool net_GetRetailFlag()
{
    return s_retail.load();
}

void net_SetSecureSockets(bool)
{
}

void net_SetDebugListenHost(const char* host)
{
    std::snprintf(s_listenHost, sizeof(s_listenHost), "%s", (host && host[0]) ? host : kLoopbackHost);
}

const char* net_GetDebugListenHost()
{
    return s_listenHost;
}
