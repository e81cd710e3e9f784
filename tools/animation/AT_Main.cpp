// twanim: the skeleton and animation builder.

#include "AT_Tool.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = atTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
