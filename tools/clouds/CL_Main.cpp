// twclouds: the cloud population image writer.

#include "CL_Tool.h"

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

// The environment lives inside the log's lifetime, and the tool's result is kept across both
// shutdowns to become the exit code.
int main(int argc, char** argv)
{
    crLog_Startup();
    if (enEnvironment* environment = enEnvironment_Create(argc, argv))
        environment->SetLoggingForced(true);
    const int result = clTool_Main(argc, argv);
    enEnvironment_Delete();
    crLog_Shutdown();
    return result;
}
