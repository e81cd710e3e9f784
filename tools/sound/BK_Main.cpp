// twbank: the sound bank builder.

#include "BK_Tool.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = bkTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
