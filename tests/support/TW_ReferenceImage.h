#pragma once
// Pictures compared with reference pictures kept in the repository: the pixels whose channels all
// lie within a tolerance of the reference's, and the peak signal-to-noise ratio over all channels.
// TW_UPDATE_REFERENCE_IMAGES=1 in the environment asks a test to write its references anew
// (never set in CI). The including program links stb.

#include <stb/stb_image.h>

#include <algorithm>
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

// Where two PNGs (read as RGB) differ by more than the tolerance in a channel: how many pixels, how
// many of them are darker in the first (by the sum of the channels), and the box around them.
struct twPictureDifference
{
    bool comparable = false;  // both readable and of one size
    int pixels = 0;
    int darker = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty while no pixel differs
};

inline twPictureDifference twDifferenceBetween(const std::string& a, const std::string& b, int tolerance)
{
    twPictureDifference result;
    int wa = 0, ha = 0, wb = 0, hb = 0, stored = 0;
    stbi_uc* pa = stbi_load(a.c_str(), &wa, &ha, &stored, 3);
    stbi_uc* pb = stbi_load(b.c_str(), &wb, &hb, &stored, 3);
    if (pa != nullptr && pb != nullptr && wa == wb && ha == hb)
    {
        result.comparable = true;
        result.x0 = wa, result.y0 = ha;
        for (int y = 0; y < ha; ++y)
            for (int x = 0; x < wa; ++x)
            {
                const stbi_uc* p = pa + (size_t(y) * size_t(wa) + size_t(x)) * 3;
                const stbi_uc* q = pb + (size_t(y) * size_t(wa) + size_t(x)) * 3;
                if (std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
                    std::abs(p[2] - q[2]) <= tolerance)
                    continue;
                ++result.pixels;
                result.darker += p[0] + p[1] + p[2] < q[0] + q[1] + q[2] ? 1 : 0;
                result.x0 = std::min(result.x0, x), result.y0 = std::min(result.y0, y);
                result.x1 = std::max(result.x1, x), result.y1 = std::max(result.y1, y);
            }
        if (result.pixels == 0)
            result.x0 = result.y0 = 0;
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return result;
}

inline std::string twDescribe(const twPictureDifference& difference)
{
    if (!difference.comparable)
        return "pictures not readable or of other sizes";
    return std::to_string(difference.pixels) + " pixels differ (" + std::to_string(difference.darker) +
           " darker) in (" + std::to_string(difference.x0) + ", " + std::to_string(difference.y0) + ") .. (" +
           std::to_string(difference.x1) + ", " + std::to_string(difference.y1) + ")";
}

// Whether the test is asked to write its reference pictures anew.
inline bool twUpdatingReferenceImages()
{
    const char* update = std::getenv("TW_UPDATE_REFERENCE_IMAGES");
    return update != nullptr && update[0] == '1';
}
