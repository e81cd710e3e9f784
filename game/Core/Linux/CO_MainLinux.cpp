// The program entry on Linux: the arguments are already 8-bit; the engine main
// runs the game and its result is the process's exit status (POSIX keeps its
// low 8 bits).
#include "Core/CO_GameMain.h"
#include "Utility/EN_Main.h"

int main(int argc, char** argv)
{
    return enMain(argc, argv, coGameMain);
}
