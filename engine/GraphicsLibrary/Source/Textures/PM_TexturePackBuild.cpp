/*
 * Packs named images into the two parts of a texture pack and wraps a pack together with a model
 * hunk. Building runs in two passes: the first collects names, 16-bit offsets and image bytes, the
 * second writes the header, whose size is known only once the name table is complete. The joined
 * form of those parts is what the model image takes as its pack.
 */
#include "PM_TexturePackBuild.h"

#include "PM_DDS.h"
#include "PM_TexturePack.h"

#include <cstring>

#include <stb_image.h>

namespace
{
// Overwrites four bytes in place, so the vector must already reach at + 4. The copy is in host
// byte order, which matches the little-endian format on a little-endian machine.
void TexPackBuildPut32(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    std::memcpy(out->data() + at, &value, 4);
}

size_t TexPackBuildAlign(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }
}  // namespace

bool pmTexturePack_BuildParts(const std::vector<pmTexturePackSource>& textures, std::vector<uint8_t>* header,
                              std::vector<uint8_t>* images, std::string* error)
{
    const size_t count = textures.size();
    const size_t nameTable = pmTexturePack_HeaderFixedSize + 2 * count;
    std::vector<uint8_t> names;
    std::vector<uint16_t> offsets;
    images->clear();
    for (const pmTexturePackSource& texture : textures)
    {
        // Tests where this name would start, not where it ends: a name starting at 65535 is still
        // accepted and may run past it.
        if (names.size() > 0xFFFF)
        {
            *error = "the name table is too large for 16-bit offsets at \"" + texture.name + "\"";
            return false;
        }
        // The table ends each name at its first zero byte, so a zero inside would cut the name
        // short.
        if (texture.name.empty() || texture.name.find('\0') != std::string::npos)
        {
            *error = "a texture needs a name without zero bytes";
            return false;
        }
        if (uint64_t(images->size()) + texture.image.size() > 0xFFFFFFFFull)
        {
            *error = "the image part would pass 4 GiB";
            return false;
        }
        offsets.push_back(uint16_t(names.size()));
        const uint32_t size = uint32_t(texture.image.size());
        names.insert(names.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
        names.insert(names.end(), texture.name.begin(), texture.name.end());
        names.push_back(0);
        images->insert(images->end(), texture.image.begin(), texture.image.end());
    }
    // Rounding up keeps the information words on 4-byte boundaries. Names "a" and "bc" take 6 and
    // 7 bytes, so with the table at 20 they end at 33, the records start at 36 and the header part
    // is 52 bytes.
    const size_t infoOffset = TexPackBuildAlign(nameTable + names.size(), 4);
    header->assign(infoOffset + count * 8, 0);
    TexPackBuildPut32(header, 0, uint32_t(count));
    TexPackBuildPut32(header, 4, 8);
    TexPackBuildPut32(header, 8, uint32_t(infoOffset));
    TexPackBuildPut32(header, 12, uint32_t(images->size()));
    for (size_t i = 0; i < count; ++i)
    {
        std::memcpy(header->data() + pmTexturePack_HeaderFixedSize + 2 * i, &offsets[i], 2);
        TexPackBuildPut32(header, infoOffset + 8 * i, textures[i].info[0]);
        TexPackBuildPut32(header, infoOffset + 8 * i + 4, textures[i].info[1]);
    }
    if (!names.empty())
        std::memcpy(header->data() + nameTable, names.data(), names.size());
    return true;
}

std::vector<uint8_t> pmTexturePack_JoinParts(const std::vector<uint8_t>& header, const std::vector<uint8_t>& images)
{
    std::vector<uint8_t> file(4);
    TexPackBuildPut32(&file, 0, uint32_t(header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), images.begin(), images.end());
    return file;
}

void pmTexturePack_ImageSize(const std::vector<uint8_t>& image, uint32_t* width, uint32_t* height)
{
    *width = *height = 0;
    pmDdsImage dds;
    int w = 0, h = 0, channels = 0;
    // DDS is tried first; the stb_image call takes an int length, hence the size limit before it.
    if (pmDds_Parse(image.data(), image.size(), &dds, nullptr))
    {
        *width = dds.width;
        *height = dds.height;
    }
    else if (image.size() <= 0x7FFFFFFF && stbi_info_from_memory(image.data(), int(image.size()), &w, &h, &channels) != 0)
    {
        *width = uint32_t(w);
        *height = uint32_t(h);
    }
}

std::vector<uint8_t> pmAsyncModel_BuildImage(const std::vector<uint8_t>& hunk, const std::vector<uint8_t>& pack)
{
    const size_t hunkOffset = pmAsyncModelImage_HeaderSize;
    // An offset of 0 marks an absent pack. With a 100-byte hunk the pack moves from 164 up to 192.
    const size_t packOffset = pack.empty() ? 0 : TexPackBuildAlign(hunkOffset + hunk.size(), pmAsyncModelImage_Alignment);
    std::vector<uint8_t> image(pack.empty() ? hunkOffset + hunk.size() : packOffset + pack.size(), 0);
    TexPackBuildPut32(&image, 0, pmAsyncModelImage_Magic);
    TexPackBuildPut32(&image, 4, uint32_t(hunkOffset));
    TexPackBuildPut32(&image, 8, uint32_t(hunk.size()));
    TexPackBuildPut32(&image, 12, uint32_t(packOffset));
    TexPackBuildPut32(&image, 16, uint32_t(pack.size()));
    if (!hunk.empty())
        std::memcpy(image.data() + hunkOffset, hunk.data(), hunk.size());
    if (!pack.empty())
        std::memcpy(image.data() + packOffset, pack.data(), pack.size());
    return image;
}
