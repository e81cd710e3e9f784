#pragma once
// Shared by the tests that replay a recording over the debug pages in a real game run: the source
// folder, the probe files beside the recordings ("<shot> <x> <y> <red> <green> <blue> <tolerance>
// <what>" a line, '#' comments) and a check that log lines come in order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
