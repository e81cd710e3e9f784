// twui: the UI and script tool.
//   twui asm <listing text> <byte code>   assembles listing text of the UI language (as twui
//                                         list prints it)
//   twui list <byte code>                 prints the listing of a byte-code file
//   twui swap <byte code> <byte code>     converts a byte-code file of the other byte order
//   twui movie build <xml> <movie>        builds a UI movie file (".qla.w32") from its XML
//   twui movie dump <movie> [<xml>]       writes a UI movie file back as XML
//   twui script <source> [<byte code>]    compiles movie-script source (UI_Script.h); prints its
//                                         listing, or writes the byte code
// Exit code 0 on success, 1 on a bad input (the message names the line), 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TL_OutputFiles.h"
#include "UI/Core/QLN_Language.h"
#include "UI_Movie.h"
#include "UI_Script.h"

namespace
{
bool ReadFile(const char* path, std::string& contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

int Usage()
{
    std::fprintf(stderr, "usage: twui asm <text> <out> | twui list <code> | twui swap <code> <out> | "
                         "twui movie build <xml> <movie> | twui movie dump <movie> [<xml>] | "
                         "twui script <source> [<code>]\n");
    return 2;
}

int ScriptMain(int argc, char** argv)
{
    if (argc < 1 || argc > 2)
        return Usage();
    std::string source;
    if (!ReadFile(argv[0], source))
    {
        std::fprintf(stderr, "twui: cannot read %s\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> code;
    std::string error;
    if (!twuiScript_CompileToCode(source, code, error))
    {
        std::fprintf(stderr, "twui: %s: %s\n", argv[0], error.c_str());
        return 1;
    }
    if (argc == 2)
        return tlWriteOutputs("twui", {{argv[1], code}}, {argv[0]});
    const qlnLanguage language;
    for (const std::string& line : language.ListProgram(code.data(), uint32_t(code.size())))
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const char* command = argv[1];
    if (std::strcmp(command, "movie") == 0)
        return twuiMovie_Main(argc - 2, argv + 2);
    if (std::strcmp(command, "script") == 0)
        return ScriptMain(argc - 2, argv + 2);
    const bool writes = std::strcmp(command, "asm") == 0 || std::strcmp(command, "swap") == 0;
    if (writes ? argc != 4 : (std::strcmp(command, "list") != 0 || argc != 3))
        return Usage();
    std::string input;
    if (!ReadFile(argv[2], input))
    {
        std::fprintf(stderr, "twui: cannot read %s\n", argv[2]);
        return 1;
    }
    if (input.size() > UINT32_MAX)
    {
        std::fprintf(stderr, "twui: %s is too large\n", argv[2]);
        return 1;
    }
    const qlnLanguage language;
    std::vector<uint8_t> code(input.begin(), input.end());
    if (std::strcmp(command, "list") == 0)
    {
        for (const std::string& line : language.ListProgram(code.data(), uint32_t(code.size())))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (std::strcmp(command, "asm") == 0)
    {
        const pdrAssembly assembly = language.Assemble(input);
        if (!assembly.ok)
        {
            std::fprintf(stderr, "twui: %s: %s\n", argv[2], assembly.error.c_str());
            return 1;
        }
        code = assembly.bytes;
    }
    else if (std::strcmp(command, "swap") == 0)
        language.SwapByteOrder({code.data(), uint32_t(code.size())});
    if (tlRefuseOutputsThatAreInputs("twui", {argv[3]}, {argv[2]}))
        return 2;
    // Written whole or not at all: a failure leaves the old file.
    std::string error;
    if (!tlWriteFile(argv[3], code, error))
    {
        std::fprintf(stderr, "twui: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
