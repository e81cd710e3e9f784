#pragma once
// The screens a replayed run brought up, and the probes of their first frames: the shots a run
// writes with "-screenshotscreens" ("<step>_<screen>.png") checked against a probe file kept
// beside the recording (the kinds are listed at twProbeFirstFrames).

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TW_ScreenWords.h"

// A PNG read as RGB bytes (empty when it cannot be read).
struct twPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool IsRunSize() const { return width == 640 && height == 360; }
    const unsigned char* At(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};
inline twPicture twReadPicture(const std::string& png)
{
    twPicture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels != nullptr)
        picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return picture;
}

// The screens in the order they came up with the input step of each: the front end's by flow
// node ("Menu@36"), the network front end's by movie ("mp_lobby@130", as its shots are named),
// the results screen among them, and the mission's state hash: what two runs of one recording
// must share.
inline std::vector<std::string> twScreensAtSteps(const std::string& output)
{
    std::vector<std::string> screens;
    size_t at = 0;
    for (;;)
    {
        const size_t line = output.find('\n', at);
        const std::string text = output.substr(at, line == std::string::npos ? std::string::npos : line - at);
        const size_t step = text.find(" at input step ");
        const size_t up = text.find("feFrontEnd - screen \"");
        if (up != std::string::npos && step != std::string::npos)
        {
            const size_t name = up + std::strlen("feFrontEnd - screen \"");
            screens.push_back(text.substr(name, text.find('"', name) - name) + "@" +
                              text.substr(step + std::strlen(" at input step ")));
        }
        else if (const size_t entered = text.find("mmUiScreen - "); entered != std::string::npos &&
                 step != std::string::npos && text.find(" entered from [", entered) != std::string::npos)
        {
            const size_t movie = entered + std::strlen("mmUiScreen - ");
            const std::string stem = std::filesystem::path(text.substr(movie, text.find(' ', movie) - movie)).stem();
            screens.push_back(stem + "@" + text.substr(step + std::strlen(" at input step ")));
        }
        else if (text.find("meResultsScreen - shown") != std::string::npos && step != std::string::npos)
            screens.push_back("Results@" + text.substr(step + std::strlen(" at input step ")));
        else if (const size_t hash = text.find("State hash: "); hash != std::string::npos)
            screens.push_back(text.substr(hash));
        if (line == std::string::npos)
            break;
        at = line + 1;
    }
    return screens;
}

// The screens' shots of a folder ("<step>_<screen>.png"), without the contact sheet.
inline std::vector<std::string> twScreenShotsIn(const std::string& folder)
{
    std::vector<std::string> shots;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png" && entry.path().filename() != "contactsheet.png")
            shots.push_back(entry.path().filename().string());
    std::sort(shots.begin(), shots.end());
    return shots;
}

// Checks the probes ('#' comments) against the first shot of each screen among the
// "<step>_<screen>.png" files of the folder; the first failure, "" when all hold. Four kinds:
//     <screen> <x> <y> is|not <rrggbb> <tolerance>      a pixel's colour
//     <screen> words <x0> <y0> <x1> <y1> <text>         the words read in the box (x1, y1 excluded)
//     <screen> lit <x0> <y0> <x1> <y1> <count>          at least count pixels of the box brighter
//                                                       than black (a channel sum over 60)
//     <screen> dark <x0> <y0> <x1> <y1> <count>         at least count pixels of the box darker
//                                                       than a dim grey (a channel sum under 150)
// Coordinates are of a 640 x 360 frame, scaled to the shot's width.
inline std::string twProbeFirstFrames(const std::string& probes, const std::vector<std::string>& shots,
                                      const std::string& folder)
{
    std::istringstream lines(probes);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string screen, kind;
        if (!(fields >> screen >> kind))
            return "unreadable probe: " + line;
        std::string first;
        long firstStep = -1;
        for (const std::string& shot : shots)
        {
            const size_t underscore = shot.find('_');
            if (underscore == std::string::npos || shot.substr(underscore + 1) != screen + ".png")
                continue;
            const long step = std::strtol(shot.c_str(), nullptr, 10);
            if (firstStep < 0 || step < firstStep)
            {
                firstStep = step;
                first = shot;
            }
        }
        if (first.empty())
            return "no shot of " + screen;
        const twPicture shot = twReadPicture(folder + "/" + first);
        if (shot.rgb.empty())
            return "cannot read " + first;
        const int scale = std::max(1, shot.width / 640);
        if (kind == "lit" || kind == "dark")
        {
            twScreenBox box;
            int wanted = 0;
            if (!(fields >> box.x0 >> box.y0 >> box.x1 >> box.y1 >> wanted))
                return "unreadable probe: " + line;
            const bool lit = kind == "lit";
            int found = 0;
            for (int y = std::max(0, box.y0 * scale); y < std::min(shot.height, box.y1 * scale); ++y)
                for (int x = std::max(0, box.x0 * scale); x < std::min(shot.width, box.x1 * scale); ++x)
                {
                    const unsigned char* p = shot.At(x, y);
                    const int sum = int(p[0]) + int(p[1]) + int(p[2]);
                    found += (lit ? sum > 60 : sum < 150) ? 1 : 0;
                }
            if (found < wanted * scale * scale)
                return first + ": " + line + " (" + std::to_string(found) + " " + kind + ")";
            ++count;
            continue;
        }
        if (kind == "words")
        {
            twScreenBox box;
            std::string text;
            if (!(fields >> box.x0 >> box.y0 >> box.x1 >> box.y1) || !std::getline(fields >> std::ws, text) ||
                text.empty())
                return "unreadable probe: " + line;
            box = {box.x0 * scale, box.y0 * scale, box.x1 * scale, box.y1 * scale};
            std::string error;
            const std::string read =
                twReadScreenWords(shot.rgb.data(), shot.width, shot.height, box, std::max(1, 3 / scale), "eng", error);
            if (!error.empty())
                return first + ": " + line + " (" + error + ")";
            if (!twScreenWordsMatch(read, text))
                return first + ": " + line + " (read \"" + read + "\")";
            ++count;
            continue;
        }
        const int x = std::atoi(kind.c_str()) * scale;
        std::string relation, colour;
        int y = -1, tolerance = -1;
        if (kind.find_first_not_of("0123456789") != std::string::npos || !(fields >> y >> relation >> colour >> tolerance) ||
            (relation != "is" && relation != "not") || colour.size() != 6)
            return "unreadable probe: " + line;
        y *= scale;
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
            return "cannot probe " + first + " at " + std::to_string(x) + ", " + std::to_string(y);
        const unsigned long want = std::strtoul(colour.c_str(), nullptr, 16);
        const unsigned char* got = shot.At(x, y);
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(int(got[c]) - int((want >> (16 - 8 * c)) & 0xFF)) <= tolerance;
        char seen[16];
        std::snprintf(seen, sizeof(seen), "%02X%02X%02X", got[0], got[1], got[2]);
        if (near != (relation == "is"))
            return first + ": " + line + " (seen " + seen + ")";
        ++count;
    }
    return count > 0 ? "" : "no probes";
}
