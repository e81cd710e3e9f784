#pragma once
// A screen's picture (a PNG a run wrote) against its reference picture in the repository, as the
// screen tests compare them: the same size, and all but one pixel in 500 within two steps in every
// channel. TW_UPDATE_REFERENCE_IMAGES=1 writes the reference anew (never in CI).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TW_ReferenceImage.h"

inline void twExpectScreenMatchesReference(const std::string& png, const std::string& reference)
{
    if (twUpdatingReferenceImages())
    {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        std::filesystem::copy_file(png, reference, std::filesystem::copy_options::overwrite_existing);
    }
    const twImageComparison compared = twCompareFileWithReference(png, reference, 2);
    ASSERT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(compared.matching, compared.total - compared.total / 500) << "PSNR " << compared.psnr << " (" << reference
                                                                         << ")";
}
