#pragma once
// A swarm test's frame (RGBA, top row first) against its reference picture in the folder's
// reference directory, written anew when asked (TW_UPDATE_REFERENCE_IMAGES=1): the same size, and
// 99.5% of the pixels within 8 steps in every channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "TW_ReferenceImage.h"

inline void twSwarmExpectReference(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const char* name)
{
    const std::string reference = std::string(TW_SWARMS_REFERENCE_DIR) + "/" + name + ".png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4);
    const twImageComparison comparison = twCompareWithReference(rgba.data(), width, height, 4, reference, 8);
    EXPECT_TRUE(comparison.sameSize) << reference;
    EXPECT_GE(double(comparison.matching), 0.995 * double(comparison.total))
        << name << ": " << comparison.matching << " of " << comparison.total << ", PSNR " << comparison.psnr;
}
