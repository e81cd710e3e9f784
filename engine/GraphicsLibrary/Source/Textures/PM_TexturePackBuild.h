#pragma once
// Writing texture packs: the two parts of a pack from named image files, the plain-file form,
// and the image of an asynchronous model (a model hunk with an optional pack in the plain-file
// form). The pack tool and the tests write packs through these.

#include <cstdint>
#include <string>
#include <vector>

struct pmTexturePackSource
{
    std::string name;             // the texture's dictionary name
    std::vector<uint8_t> image;   // a whole image file (DDS or PNG)
    uint32_t info[2] = {0, 0};    // information words 0 (width) and 1
};

// The header part and the image part of a pack (information stride 8); false with a reason
// when a name is too long for the 16-bit offsets or a part would pass 4 GiB.
bool pmTexturePack_BuildParts(const std::vector<pmTexturePackSource>& textures, std::vector<uint8_t>* header,
                              std::vector<uint8_t>* images, std::string* error);
// The plain-file form: the header-part size, the header part, the image part.
std::vector<uint8_t> pmTexturePack_JoinParts(const std::vector<uint8_t>& header, const std::vector<uint8_t>& images);
// The width and height of a DDS or PNG file (0, 0 when neither).
void pmTexturePack_ImageSize(const std::vector<uint8_t>& image, uint32_t* width, uint32_t* height);

enum : uint32_t
{
    pmAsyncModelImage_HeaderSize = 64,  // the five words, padded so that the hunk is aligned
    pmAsyncModelImage_Alignment = 64,
    pmAsyncModelImage_Magic = 0x314D4150,  // "PAM1"
};
// An asynchronous-model image: words {magic, hunk offset, hunk size, pack offset, pack size},
// the model hunk at a 64-byte boundary, then the pack (plain-file form) at a 64-byte boundary.
std::vector<uint8_t> pmAsyncModel_BuildImage(const std::vector<uint8_t>& hunk, const std::vector<uint8_t>& pack);
