// Feeds each input to the packer's readers: as a WAD to "twpack list" and "twpack dump", and as a
// table of contents (with the same bytes as its big file) to "list", "dump" and "dump --stored".
// The packer's messages go to /dev/null unless TW_FUZZ_VERBOSE is set.

#include "FZ_Support.h"
#include "PK_Packer.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string s_directory;
int s_quiet = -1;   // /dev/null, or -1 to keep the messages

void Run(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "twpack");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const int savedOut = s_quiet >= 0 ? dup(1) : -1;
    const int savedError = s_quiet >= 0 ? dup(2) : -1;
    if (s_quiet >= 0)
    {
        dup2(s_quiet, 1);
        dup2(s_quiet, 2);
    }
    pkMain(static_cast<int>(arguments.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    if (s_quiet >= 0)
    {
        dup2(savedOut, 1);
        dup2(savedError, 2);
        close(savedOut);
        close(savedError);
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_directory = fzMakeWorkDirectory("fuzz_packer", {"input.wad.w32", "input.toc.w32", "input.big.w32", "out.bin"});
    if (std::getenv("TW_FUZZ_VERBOSE") == nullptr)
        s_quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // One job manager and one file system for every input (the packer uses them when started);
    // room for a table longer than the longest input.
    fzStartEngine(s_directory, 1 << 20, 4, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string out = s_directory + "out.bin";
    fzWriteFile(s_directory + "input.wad.w32", data, size);
    Run({"list", s_directory + "input.wad.w32"});
    Run({"dump", s_directory + "input.wad.w32", "startup/boot.txt", out});

    fzWriteFile(s_directory + "input.toc.w32", data, size);
    fzWriteFile(s_directory + "input.big.w32", data, size);
    Run({"list", s_directory + "input.toc.w32"});
    for (const char* name : {"wads/startup.wad.w32.chunk", "textures/demo.tex"})
    {
        Run({"dump", s_directory + "input.toc.w32", name, out});
        Run({"dump", "--stored", s_directory + "input.toc.w32", name, out});
    }
    return 0;
}
