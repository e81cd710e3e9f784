// The program entry on Linux: the arguments are already 8-bit; the entry's services and the
// engine main run the game, and the result is the process's exit status (POSIX keeps its low
// 8 bits).
#include "Core/Main/CO_GameMain.h"
#include "Core/Linux/CO_PlatformLinux.h"

int main(int argc, char** argv)
{
    return coMainLinux_Run(argc, argv, coGameMain);
}
