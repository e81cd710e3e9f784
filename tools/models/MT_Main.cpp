// twmodel: the model builder.

#include "MT_Tool.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = mtTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
