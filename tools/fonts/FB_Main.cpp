// twfont: the font baker.

#include "FB_Baker.h"

#include "Tracing/CR_Log.h"

int main(int argc, char** argv)
{
    crLog_Startup();
    const int result = fbTool_Main(argc, argv);
    crLog_Shutdown();
    return result;
}
