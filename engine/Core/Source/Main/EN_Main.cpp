/*
 * Brings the process services up in order, runs the game main on the calling thread under a
 * main-thread record, then tears the services down and returns the game's result. The argument
 * block and the thread record live on enMain's stack, so they hold only while syThread_RunEntry
 * runs.
 */
#include "Utility/EN_Main.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Network/NET_Startup.h"
#include "QVServe/QV_IPCClient.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

uint64_t enMain_RunGameMain(uint64_t user)
{
    const enMainArguments* arguments = reinterpret_cast<const enMainArguments*>(static_cast<uintptr_t>(user));
    const syThreadInfo* info = syThread_GetCurrentInfo();
    syThread_MainThread = info != nullptr ? info->thread : nullptr;
    const int32_t result = arguments->gameMain != nullptr ? arguments->gameMain(arguments->argc, arguments->argv) : 0;
    // Widened through int64_t so that a negative result keeps its sign: -1 travels as all one bits
    // and is cast back to -1 in enMain.
    return static_cast<uint64_t>(static_cast<int64_t>(result));
}

int32_t enMain(int argc, char** argv, enGameMainFunction gameMain)
{
    crLog_Startup();
    syThread_AllocTlsIndex();
    enEnvironment* environment = enEnvironment_Create(argc, argv);
    // "serve" names the asset server's host: without one there is nothing to connect to.
    static const char* const k_valueOptions[] = {"serve"};
    if (const char* option = environment != nullptr ? environment->FindOptionWithoutValue(k_valueOptions, 1) : nullptr)
    {
        enMain_PrintError("option -%s needs a value", option);
        // This early way out undoes just what has been started so far; the network is not up yet,
        // so it is not shut down.
        enEnvironment_Delete();
        syThread_FreeTlsIndex();
        crLog_Shutdown();
        return enMain_UsageError;
    }
    net_Startup(enEnvironment_IsRetail());
    if (net_GetOptionRefusal()[0] != '\0')
        enMain_PrintError("%s", net_GetOptionRefusal());
    // With "serve" the asset server gets the command client (10 attempts, non-blocking).
    if (environment != nullptr && environment->HasOption("serve"))
        qvIPCClient_Create(environment->GetOptionValue("serve"), 10, false);

    enMainArguments arguments = {argc, argv, gameMain};
    syThread mainThread;
    memset(&mainThread, 0, sizeof(mainThread));
    crCStr_Copy(mainThread.name, "Main Thread", sizeof(mainThread.name));
    mainThread.entry = enMain_RunGameMain;
    mainThread.userValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&arguments));
    mainThread.stackSize = -1;
    const uint64_t result = syThread_RunEntry(&mainThread);
    syThread_MainThread = nullptr;

    // The log closes last, so the shutdown steps before it can still write to it.
    qvIPCClient_Delete();
    enEnvironment_Delete();
    net_Shutdown();
    syThread_FreeTlsIndex();
    crLog_Shutdown();
    return static_cast<int32_t>(result);
}
