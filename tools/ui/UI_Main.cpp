// twui: the UI and script tool.
//   twui asm <listing text> <byte code>   assembles listing text of the UI language (as twui
//                                         list prints it)
//   twui list <byte code>                 prints the listing of a byte-code file
//   twui swap <byte code> <byte code>     converts a byte-code file of the other byte order
//   twui movie build <xml> <movie>        builds a UI movie file (".qla.w32") from its XML
//   twui movie dump <movie> [<xml>]       writes a UI movie file back as XML
//   twui placeholder <text> <movie file>  writes a placeholder movie: the header (byte-order
//                                         flag 0, version 1) and a "PHLD" block with the
//                                         background colour (0xRRGGBBAA) and the caption; the text
//                                         has the lines "background <r> <g> <b>" (0..255) and
//                                         "caption <text>" ('#' starts a comment line)
// Exit code 0 on success, 1 on a bad input (the message names the line), 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UI/Core/QLN_Language.h"
#include "UI_Movie.h"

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

bool WriteFile(const char* path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

int Usage()
{
    std::fprintf(stderr, "usage: twui asm <text> <out> | twui list <code> | twui swap <code> <out> | "
                         "twui movie build <xml> <movie> | twui movie dump <movie> [<xml>] | "
                         "twui placeholder <text> <out>\n");
    return 2;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// The placeholder movie of a movie text; false with the reason in error.
bool BuildMovie(const std::string& text, std::vector<uint8_t>& out, std::string& error)
{
    uint32_t colour = 0x000000FFu;
    std::string caption;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("background ", 0) == 0)
        {
            unsigned r = 256, g = 256, b = 256;
            char extra = 0;
            if (std::sscanf(line.c_str() + 11, "%u %u %u %c", &r, &g, &b, &extra) != 3 || r > 255 || g > 255 ||
                b > 255)
            {
                error = "line " + std::to_string(lineNumber) + ": background needs three values 0..255";
                return false;
            }
            colour = r << 24 | g << 16 | b << 8 | 0xFFu;
        }
        else if (line.rfind("caption ", 0) == 0)
            caption = line.substr(8);
        else
        {
            error = "line " + std::to_string(lineNumber) + ": unknown line";
            return false;
        }
    }
    if (caption.size() > 1024)
    {
        error = "the caption is longer than 1024 bytes";
        return false;
    }
    out.clear();
    out.push_back(0);
    PutWord(out, 1);
    out.insert(out.end(), {'P', 'H', 'L', 'D'});
    PutWord(out, colour);
    PutWord(out, uint32_t(caption.size()));
    out.insert(out.end(), caption.begin(), caption.end());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const char* command = argv[1];
    if (std::strcmp(command, "movie") == 0)
        return twuiMovie_Main(argc - 2, argv + 2);
    const bool writes = std::strcmp(command, "asm") == 0 || std::strcmp(command, "swap") == 0 ||
                        std::strcmp(command, "placeholder") == 0;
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
    if (std::strcmp(command, "placeholder") == 0)
    {
        std::string error;
        if (!BuildMovie(input, code, error))
        {
            std::fprintf(stderr, "twui: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
    }
    else if (std::strcmp(command, "list") == 0)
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
    if (!WriteFile(argv[3], code.data(), code.size()))
    {
        std::fprintf(stderr, "twui: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
