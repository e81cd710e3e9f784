// twswarm: the plane and ship chunk builder.

#include "SW_Plane.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = swTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
