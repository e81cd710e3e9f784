/*
 * Collects a chunk's optional collision and texture pack inputs and writes the finished chunk
 * together with the pack's images. Parse fills the paths, Read loads the files those paths name
 * into the same struct, and Write takes the struct after the chunk has been built, so the three
 * run in that order. An empty path means the input was not given, and the later steps pass over
 * it.
 */
#include "SW_ChunkInputs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "TL_OutputFiles.h"
#include "PM_TexturePack.h"

namespace
{
bool ChunkInputRead(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string ChunkImagesPath(const swChunkInputs& inputs)
{
    return inputs.packPath.empty() ? std::string() : inputs.packPath + ".vram";
}
}  // namespace

bool swChunkInputs_Parse(int argc, char** argv, int first, swChunkInputs* out)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string word = argv[i];
        // The pack path is the following word, so the index moves on by one extra. A second
        // --pack, an empty path or a missing one falls through to the refusal, as the leading dash
        // keeps the word from being taken for a collision path.
        if (word == "--pack" && i + 1 < argc && out->packPath.empty() && argv[i + 1][0] != '\0')
            out->packPath = argv[++i];
        else if (out->collisionPath.empty() && !word.empty() && word[0] != '-')
            out->collisionPath = word;
        else
            return false;
    }
    return true;
}

bool swChunkInputs_Read(swChunkInputs* inputs)
{
    const std::string images = ChunkImagesPath(*inputs);
    for (const auto& [path, bytes] : {std::pair<std::string, std::vector<uint8_t>*>{inputs->collisionPath, &inputs->collision},
                                      {inputs->packPath, &inputs->packHeader},
                                      {images, &inputs->packImages}})
        if (!path.empty() && !ChunkInputRead(path, bytes))
        {
            std::fprintf(stderr, "twswarm: %s cannot be read\n", path.c_str());
            return false;
        }
    // Checked after the loop because the header is judged together with the size of the images; a
    // null reason means the pack is accepted.
    if (!inputs->packPath.empty())
        if (const char* reason = pmTexturePack_CheckHeader(inputs->packHeader.data(), inputs->packHeader.size(),
                                                           inputs->packImages.size()))
        {
            std::fprintf(stderr, "twswarm: %s is not a texture pack with %s (%s)\n", inputs->packPath.c_str(),
                         images.c_str(), reason);
            return false;
        }
    return true;
}

int swChunkInputs_Write(const swChunkInputs& inputs, const std::string& source, const std::string& output,
                        const std::vector<uint8_t>& chunk)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> outputs = {{output, chunk}};
    if (!inputs.packPath.empty())
        outputs.emplace_back(output + ".vram", inputs.packImages);
    std::vector<std::string> read = {source};
    for (const std::string& path : {inputs.collisionPath, inputs.packPath, ChunkImagesPath(inputs)})
        if (!path.empty())
            read.push_back(path);
    return tlWriteOutputs("twswarm", outputs, read);
}
