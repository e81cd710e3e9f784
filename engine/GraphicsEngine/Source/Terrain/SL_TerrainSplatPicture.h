#pragma once
// A tile's splats drawn on the processor as the splat target draws them into a clipmap level:
// the picture starts transparent black, each triangle covers the texels whose centres it holds
// (a shared edge belongs to one of its triangles), its vertices' colours and splatlas coordinates
// interpolated linearly, the splatlas volume sampled bilinearly with wrapping (and linearly
// between layers), and every texel blended source-alpha over what lies below (colour and alpha
// alike). Channel 0 colour splats give the vertex colour times the texel, channel 1 normal-map
// splats the texel's colour with its alpha times the vertex alpha. The far tiles' textures are
// made from these pictures, box-filtered, so that they hold on average what the splatting draws.

#include <cstdint>
#include <vector>

class slSplatData;

// A splatlas volume's texels as 0xAARRGGBB words, layer after layer, rows top (v = 0) first.
struct slSplatVolume
{
    const uint32_t* argb = nullptr;
    uint32_t width = 0, height = 0, depth = 0;
};

// side x side RGBA texels (0..1, four floats each), row 0 at v = 0, of the tile's 0..1 space;
// false (the picture left transparent) for malformed data, an empty volume or a zero side.
bool slSplatData_DrawPicture(const slSplatData& data, int32_t channel, const slSplatVolume& volume, uint32_t side,
                             std::vector<float>* rgba);

// The mean of every factor x factor block of a side x side RGBA picture (side a multiple of
// factor): a picture of side / factor a side.
std::vector<float> slSplatPicture_BoxFilter(const std::vector<float>& rgba, uint32_t side, uint32_t factor);

// A picture as 0xAARRGGBB words, rounded to the nearest of 255 steps and clamped.
std::vector<uint32_t> slSplatPicture_ToArgb(const std::vector<float>& rgba);
