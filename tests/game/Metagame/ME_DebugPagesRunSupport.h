#pragma once
// Shared by the tests that replay a recording over the debug pages in a real game run: the source
// folder, the probe files beside the recordings ("<shot> <x> <y> <red> <green> <blue> <tolerance>
// <what>" a line, '#' comments), a check that log lines come in order and the check of the shots a
// headless GL run took against the probes and the reference pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TW_ReferenceImage.h"

inline std::string twPagesSourceDir()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? source : ".";
}

struct twPagesProbe
{
    int shot, x, y, rgb[3], tolerance;
    std::string what;
};

// The probes of a file under the source folder ("data/recordings/<name>").
inline std::vector<twPagesProbe> twPagesReadProbes(const std::string& relativePath)
{
    std::vector<twPagesProbe> probes;
    std::ifstream file(twPagesSourceDir() + "/" + relativePath);
    for (std::string line; std::getline(file, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        twPagesProbe probe;
        fields >> probe.shot >> probe.x >> probe.y >> probe.rgb[0] >> probe.rgb[1] >> probe.rgb[2] >> probe.tolerance;
        std::getline(fields, probe.what);
        if (fields.fail() && !fields.eof())
            ADD_FAILURE() << "unreadable probe: " << line;
        probes.push_back(probe);
    }
    return probes;
}

// The first of the lines missing from the log in this order; empty when all are there.
inline std::string twPagesLinesMissingInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = log.find(line, at);
        if (at == std::string::npos)
            return line;
        at += line.size();
    }
    return "";
}

// A frame a recording's run writes as a screenshot, and its name.
struct twPagesShot
{
    int frame;
    const char* name;
};

// The shots of a run ("shots/screenshot<n>.png", in the shots' order) at 640x360: each holds the
// pixels of the probes file (under the source folder) given for it and matches its reference
// picture ("<references><name>.png"; TW_UPDATE_REFERENCE_IMAGES=1 writes them anew). llvmpipe draws
// the same frame alike from run to run; a channel may move by a few steps where blends and
// filtering round differently.
inline void twPagesCheckShots(const std::vector<twPagesShot>& shots, const std::string& probesFile,
                              const std::string& references)
{
    constexpr int kTolerance = 8;
    constexpr double kMatchingShare = 0.995;
    constexpr double kPsnrFloor = 35.0;
    const std::vector<twPagesProbe> probes = twPagesReadProbes(probesFile);
    ASSERT_FALSE(probes.empty());
    for (size_t shot = 0; shot < shots.size(); ++shot)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "shots/screenshot%03zu.png", shot);
        const std::string reference = references + shots[shot].name + ".png";
        int width = 0, height = 0, stored = 0;
        stbi_uc* pixels = stbi_load(name, &width, &height, &stored, 3);
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 360);
        for (const twPagesProbe& probe : probes)
        {
            if (probe.shot != int(shot) || probe.x >= width || probe.y >= height)
                continue;
            const stbi_uc* got = pixels + (size_t(probe.y) * size_t(width) + size_t(probe.x)) * 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(got[c]), probe.rgb[c], probe.tolerance)
                    << shots[shot].name << " (" << probe.x << ", " << probe.y << ")" << probe.what << " channel " << c;
        }
        stbi_image_free(pixels);
        if (twUpdatingReferenceImages())
            std::filesystem::copy_file(name, reference, std::filesystem::copy_options::overwrite_existing);
        const twImageComparison comparison = twCompareFileWithReference(name, reference, kTolerance);
        EXPECT_TRUE(comparison.sameSize && double(comparison.matching) >= kMatchingShare * double(comparison.total) &&
                    comparison.psnr >= kPsnrFloor)
            << shots[shot].name << ": same size " << comparison.sameSize << ", " << comparison.matching << " of "
            << comparison.total << " pixels within " << kTolerance << ", PSNR " << comparison.psnr << " dB ("
            << reference << ")";
    }
}
