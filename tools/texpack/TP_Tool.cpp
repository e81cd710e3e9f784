/*
 * Turns a text description into a texture pack, or lists the contents of a finished one.
 * tpTool_Main picks the command; the building commands go through TpBuildDescription, where
 * tpTool_Parse loads each line's image and pmTexturePack_BuildParts lays the sources out as a
 * header and an image block. Errors travel up as strings and are printed once, with the
 * description's path. Output is written only after everything has been built, so a bad description
 * leaves existing files alone.
 */
#include "TP_Tool.h"
#include "TL_OutputFiles.h"

#include "PM_TexturePack.h"
#include "TX_Tool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Fails only when the file cannot be opened; an empty file succeeds with no bytes, so callers that
// need content test for it themselves.
bool TpRead(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}


bool TpEndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool TpFail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// An image source: a texture description built in memory, or a file as it stands.
bool TpLoadImage(const std::string& path, std::vector<uint8_t>* image, std::string* why)
{
    std::vector<uint8_t> bytes;
    if (!TpRead(path, &bytes))
    {
        *why = "cannot read " + path;
        return false;
    }
    // Any other file passes through unread; tpTool_Parse finds out whether it is an image when it
    // asks for its size.
    if (!TpEndsWith(path, ".txt"))
    {
        *image = std::move(bytes);
        return true;
    }
    txDescription d;
    if (!txTool_Parse(std::string(bytes.begin(), bytes.end()), &d, why))
    {
        *why = path + ": " + *why;
        return false;
    }
    // A ".png.txt" name also ends in ".txt", so the longer tail decides: "a.png.txt" becomes a
    // PNG, "a.dds.txt" and plain "a.txt" a DDS.
    const bool built = TpEndsWith(path, ".png.txt") ? txTool_BuildPng(d, image, why) : txTool_BuildDds(d, image, why);
    if (!built)
        *why = path + ": " + *why;
    return built;
}

bool TpBuildDescription(const std::string& path, std::vector<uint8_t>* header, std::vector<uint8_t>* images)
{
    std::vector<uint8_t> text;
    std::string error;
    std::vector<pmTexturePackSource> textures;
    const size_t slash = path.find_last_of('/');
    // Image sources are relative to this folder: "packs/hud.txt" gives "packs", a bare "hud.txt"
    // gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!TpRead(path, &text))
        error = "cannot be read";
    else if (tpTool_Parse(std::string(text.begin(), text.end()), folder, &textures, &error) &&
             pmTexturePack_BuildParts(textures, header, images, &error))
        return true;
    std::fprintf(stderr, "twtexpack: %s: %s\n", path.c_str(), error.c_str());
    return false;
}
}  // namespace

bool tpTool_Parse(const std::string& text, const std::string& folder, std::vector<pmTexturePackSource>* out,
                  std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    out->clear();
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        if (key != "texture")
            return TpFail(error, number, "unknown key \"" + key + "\"");
        pmTexturePackSource source;
        std::string file;
        if (!(in >> source.name >> file))
            return TpFail(error, number, "texture takes a name and an image source");
        std::string option;
        // Options may repeat and the last one wins: "info1 3 info1 4" leaves 4.
        while (in >> option)
        {
            if (option != "info1" || !(in >> source.info[1]))
                return TpFail(error, number, "only \"info1 <number>\" may follow the image source");
        }
        // Names are compared exactly, so two that differ only in case count as different textures.
        for (const pmTexturePackSource& other : *out)
            if (other.name == source.name)
                return TpFail(error, number, "the texture \"" + source.name + "\" is named twice");
        std::string why;
        if (!TpLoadImage(file[0] == '/' ? file : folder + "/" + file, &source.image, &why))
            return TpFail(error, number, why);
        uint32_t height = 0;
        // The width goes straight into information word 0, where 0 marks an unrecognised image;
        // the height is only there for the call.
        pmTexturePack_ImageSize(source.image, &source.info[0], &height);
        if (source.info[0] == 0)
            return TpFail(error, number, file + " is neither a DDS nor a PNG image");
        out->push_back(std::move(source));
    }
    return true;
}

// Returns 2 with the usage text for an unknown command or a wrong argument count, and 1 when an
// input cannot be read, built or checked. The writing commands otherwise return what
// tlWriteOutputs gives.
int tpTool_Main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "build" || command == "file") && argc == 4)
    {
        std::vector<uint8_t> header, images;
        if (!TpBuildDescription(argv[2], &header, &images))
            return 1;
        const std::string output = argv[3];
        if (command == "file")
            return tlWriteOutputs("twtexpack", {{output, pmTexturePack_JoinParts(header, images)}}, {argv[2]});
        // The pack's header and its ".vram" images: the pair is replaced together or not at all.
        return tlWriteOutputs("twtexpack", {{output, header}, {output + ".vram", images}}, {argv[2]});
    }
    if (command == "model" && argc == 5)
    {
        std::vector<uint8_t> hunk, header, images, pack;
        if (!TpRead(argv[2], &hunk) || hunk.empty())
        {
            std::fprintf(stderr, "twtexpack: %s cannot be read\n", argv[2]);
            return 1;
        }
        // With "-" the pack stays empty and the model image is built from the hunk alone.
        if (std::strcmp(argv[3], "-") != 0)
        {
            if (!TpBuildDescription(argv[3], &header, &images))
                return 1;
            pack = pmTexturePack_JoinParts(header, images);
        }
        return tlWriteOutputs("twtexpack", {{argv[4], pmAsyncModel_BuildImage(hunk, pack)}}, {argv[2], argv[3]});
    }
    if (command == "info" && argc == 3)
    {
        std::vector<uint8_t> header, images;
        if (!TpRead(argv[2], &header))
        {
            std::fprintf(stderr, "twtexpack: %s cannot be read\n", argv[2]);
            return 1;
        }
        // Without a ".vram" file the image vector stays empty, and the check below is given an
        // image size of 0.
        TpRead(std::string(argv[2]) + ".vram", &images);
        // Must come before the reads below, which test no bounds themselves.
        if (const char* reason = pmTexturePack_CheckHeader(header.data(), header.size(), images.size()))
        {
            std::fprintf(stderr, "twtexpack: %s: %s\n", argv[2], reason);
            return 1;
        }
        int32_t count = 0;
        std::memcpy(&count, header.data(), 4);
        std::printf("%d texture(s), %zu header bytes, %zu image bytes\n", count, header.size(), images.size());
        for (int32_t i = 0; i < count; ++i)
        {
            uint16_t offset = 0;
            std::memcpy(&offset, header.data() + 16 + 2 * i, 2);
            // Entry offsets count from the end of the offset table: with 3 textures the entries
            // start at 16 + 2 x 3 = 22, so offset 10 means byte 32. An entry is a 4-byte size
            // followed by its zero-terminated name.
            const uint8_t* entry = header.data() + 16 + 2 * size_t(count) + offset;
            uint32_t size = 0;
            std::memcpy(&size, entry, 4);
            std::printf("  %s: %u bytes\n", reinterpret_cast<const char*>(entry + 4), size);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage:\n"
                 "  twtexpack build <description> <output.texpack.w32.chunk>   (and <output>.vram)\n"
                 "  twtexpack file <description> <output>                      (plain-file form)\n"
                 "  twtexpack model <model.msf> <description | -> <output>     (asynchronous model)\n"
                 "  twtexpack info <output.texpack.w32.chunk>\n");
    return 2;
}
