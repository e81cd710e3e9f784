// twtex: the texture builder.

#include "TX_Tool.h"

#include "Tracing/CR_Log.h"

// Logging is up before the tool runs and closed after.
int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = txTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
