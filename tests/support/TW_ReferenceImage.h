#pragma once
// Pictures compared with reference pictures kept in the repository: the pixels whose channels all
// lie within a tolerance of the reference's, and the peak signal-to-noise ratio over all channels.
// TW_UPDATE_REFERENCE_IMAGES=1 in the environment asks a test to write its references anew
// (never set in CI). The including program links stb.

#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

struct twImageComparison
{
    bool sameSize = false;
    size_t matching = 0;   // pixels within the tolerance in every channel
    size_t total = 0;
    double psnr = 0.0;     // dB; infinity for equal pictures, 0 without a comparison
};

// Pixels (channels per pixel, top row first) against the reference PNG, read with the same
// channel count.
inline twImageComparison twCompareWithReference(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                int channels, const std::string& reference, int tolerance)
{
    twImageComparison result;
    int referenceWidth = 0, referenceHeight = 0, stored = 0;
    stbi_uc* expected = stbi_load(reference.c_str(), &referenceWidth, &referenceHeight, &stored, channels);
    if (expected == nullptr || uint32_t(referenceWidth) != width || uint32_t(referenceHeight) != height)
    {
        stbi_image_free(expected);
        return result;
    }
    result.sameSize = true;
    result.total = size_t(width) * height;
    double squares = 0.0;
    for (size_t p = 0; p < result.total; ++p)
    {
        bool same = true;
        for (size_t c = 0; c < size_t(channels); ++c)
        {
            const int difference = int(pixels[p * channels + c]) - int(expected[p * channels + c]);
            same = same && std::abs(difference) <= tolerance;
            squares += double(difference) * double(difference);
        }
        result.matching += same ? 1 : 0;
    }
    stbi_image_free(expected);
    const double meanSquare = squares / double(result.total * size_t(channels));
    result.psnr = meanSquare == 0.0 ? std::numeric_limits<double>::infinity()
                                    : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    return result;
}

// The pixels of a PNG (read as RGB) inside [x0, x1) x [y0, y1) for which test(r, g, b, x) holds; -1
// when the file is unreadable or not width x height.
template <class Test>
int twCountPixels(const std::string& png, int width, int height, int x0, int y0, int x1, int y1, Test test)
{
    int w = 0, h = 0, stored = 0;
    stbi_uc* frame = stbi_load(png.c_str(), &w, &h, &stored, 3);
    if (frame == nullptr || w != width || h != height)
    {
        stbi_image_free(frame);
        return -1;
    }
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const stbi_uc* p = frame + 3 * (y * w + x);
            count += test(int(p[0]), int(p[1]), int(p[2]), x) ? 1 : 0;
        }
    stbi_image_free(frame);
    return count;
}

// A PNG file against the reference PNG (RGB).
inline twImageComparison twCompareFileWithReference(const std::string& png, const std::string& reference,
                                                    int tolerance)
{
    int width = 0, height = 0, stored = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &stored, 3);
    if (pixels == nullptr)
        return twImageComparison();
    const twImageComparison result =
        twCompareWithReference(pixels, uint32_t(width), uint32_t(height), 3, reference, tolerance);
    stbi_image_free(pixels);
    return result;
}

// Whether the test is asked to write its reference pictures anew.
inline bool twUpdatingReferenceImages()
{
    const char* update = std::getenv("TW_UPDATE_REFERENCE_IMAGES");
    return update != nullptr && update[0] == '1';
}
