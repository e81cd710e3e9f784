#pragma once
// The optional inputs after a chunk's output path, "[collision] [--pack <pack>]", shared by the
// landmark and vehicle commands of twswarm. The pack is a texture pack built by twtexpack: its
// header part goes into the chunk, its images (<pack>.vram) become the chunk's video part
// <out>.vram.

#include <cstdint>
#include <string>
#include <vector>

struct swChunkInputs
{
    std::string collisionPath, packPath;
    std::vector<uint8_t> collision, packHeader, packImages;
};

// Reads argv[first] onwards; false on a word that is neither (a usage error).
bool swChunkInputs_Parse(int argc, char** argv, int first, swChunkInputs* out);
// Reads the named files; false with the message on stderr. A pack whose header part does not
// read as a pack with its images is refused.
bool swChunkInputs_Read(swChunkInputs* inputs);
// Writes the chunk and, with a pack, its video part (both renamed into place once whole); the
// process exit code.
int swChunkInputs_Write(const swChunkInputs& inputs, const std::string& source, const std::string& output,
                        const std::vector<uint8_t>& chunk);
