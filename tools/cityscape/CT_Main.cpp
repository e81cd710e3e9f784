// twcity: the cityscape chunk and library builder.

#include "CT_Tool.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = ctTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
