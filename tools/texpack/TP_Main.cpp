// twtexpack: the texture-pack builder.

#include "TP_Tool.h"

#include "Tracing/CR_Log.h"

// Logging runs from before the tool starts until after it ends.
int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = tpTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
