// twdb: the object database tool.

#include "DB_ToolCommands.h"

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

int main(int argc, char** argv)
{
    // The engine's reports (malformed files and the like) go to standard error.
    crLog_Startup();
    if (enEnvironment* environment = enEnvironment_Create(argc, argv))
        environment->SetLoggingForced(true);
    int result = dbtMain(argc - 1, argv + 1);
    enEnvironment_Delete();
    crLog_Shutdown();
    return result;
}
