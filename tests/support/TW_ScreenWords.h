#pragma once
// The words drawn in a box of a picture, read by the OCR program (Debian's tesseract, installed
// by scripts/setup.sh). The box is cut out, turned to grey, scaled up, and split into ink and
// paper at the grey level that best separates its two classes (Otsu); the larger class is the
// paper, so light words on a dark panel and dark words on a lit row read alike. Expected texts
// are then matched word by word, each allowed one wrong letter in four (OCR's slips on small
// glyphs), so that a screen without its words fails and a screen with them passes.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct twScreenBox
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels, x1 and y1 excluded
};

namespace twScreenWordsDetail
{
// Grey levels of the box, scaled by `scale` (bilinear), as ink 0 on paper 255.
inline std::vector<uint8_t> InkOnPaper(const uint8_t* rgb, int width, int height, twScreenBox box, int scale,
                                       int& outWidth, int& outHeight)
{
    box.x0 = std::clamp(box.x0, 0, width);
    box.x1 = std::clamp(box.x1, box.x0, width);
    box.y0 = std::clamp(box.y0, 0, height);
    box.y1 = std::clamp(box.y1, box.y0, height);
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    outWidth = outHeight = 0;
    if (w < 2 || h < 2)
        return {};
    std::vector<float> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = rgb + (size_t(box.y0 + y) * size_t(width) + size_t(box.x0 + x)) * 3;
            grey[size_t(y) * size_t(w) + size_t(x)] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        }
    const int border = 12;
    const int sw = w * scale, sh = h * scale;
    std::vector<float> scaled(size_t(sw) * size_t(sh));
    for (int y = 0; y < sh; ++y)
    {
        const float fy = std::clamp((float(y) + 0.5f) / float(scale) - 0.5f, 0.0f, float(h - 1));
        const int y0 = int(fy), y1 = std::min(y0 + 1, h - 1);
        const float ty = fy - float(y0);
        for (int x = 0; x < sw; ++x)
        {
            const float fx = std::clamp((float(x) + 0.5f) / float(scale) - 0.5f, 0.0f, float(w - 1));
            const int x0 = int(fx), x1 = std::min(x0 + 1, w - 1);
            const float tx = fx - float(x0);
            const auto at = [&](int xx, int yy) { return grey[size_t(yy) * size_t(w) + size_t(xx)]; };
            scaled[size_t(y) * size_t(sw) + size_t(x)] = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                                                         (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        }
    }
    // Otsu's threshold over the scaled box.
    double histogram[256] = {};
    for (const float g : scaled)
        histogram[std::clamp(int(g + 0.5f), 0, 255)] += 1.0;
    const double total = double(scaled.size());
    double sum = 0.0;
    for (int i = 0; i < 256; ++i)
        sum += i * histogram[i];
    double below = 0.0, belowSum = 0.0, best = -1.0;
    int threshold = 128;
    for (int i = 0; i < 256; ++i)
    {
        below += histogram[i];
        belowSum += i * histogram[i];
        const double above = total - below;
        if (below == 0.0 || above == 0.0)
            continue;
        const double meanBelow = belowSum / below, meanAbove = (sum - belowSum) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best)
        {
            best = between;
            threshold = i;
        }
    }
    size_t light = 0;
    for (const float g : scaled)
        light += g > float(threshold) ? 1 : 0;
    const bool lightPaper = light * 2 >= scaled.size();
    outWidth = sw + 2 * border;
    outHeight = sh + 2 * border;
    std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight), 255);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
        {
            const bool isLight = scaled[size_t(y) * size_t(sw) + size_t(x)] > float(threshold);
            out[size_t(y + border) * size_t(outWidth) + size_t(x + border)] = isLight == lightPaper ? 255 : 0;
        }
    return out;
}

inline std::string Normalised(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u >= 0x80)
            out += char(std::tolower(u));
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

inline std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(Normalised(text));
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

inline size_t Distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}
} // namespace twScreenWordsDetail

// The text the OCR program reads in the box ("" when it reads nothing); on a failure to run it,
// `error` says why.
inline std::string twReadScreenWords(const uint8_t* rgb, int width, int height, twScreenBox box, int scale,
                                     const std::string& language, std::string& error)
{
    error.clear();
    int w = 0, h = 0;
    const std::vector<uint8_t> page = twScreenWordsDetail::InkOnPaper(rgb, width, height, box, scale, w, h);
    if (page.empty())
    {
        error = "the box is empty";
        return "";
    }
    static int counter = 0;
    const std::string stem = "screenwords_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    {
        std::ofstream pgm(stem + ".pgm", std::ios::binary);
        pgm << "P5\n" << w << " " << h << "\n255\n";
        pgm.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
    std::vector<std::string> arguments = {"tesseract", stem + ".pgm", stem, "--dpi", "300", "--psm", "6",
                                          "-l", language};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // One thread: the tests already run side by side.
    std::vector<std::string> variables = {"OMP_THREAD_LIMIT=1"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("OMP_THREAD_LIMIT=", 0) != 0)
            variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "tesseract", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        std::remove((stem + ".pgm").c_str());
        error = "cannot run tesseract (scripts/setup.sh installs tesseract-ocr)";
        return "";
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
    }
    std::remove((stem + ".pgm").c_str());
    std::ifstream in(stem + ".txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove((stem + ".txt").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        error = "tesseract failed on " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    return text;
}

// Whether every word of `expected` appears in `read`, in order, each within one wrong letter in
// four (none for words of up to three letters).
inline bool twScreenWordsMatch(const std::string& read, const std::string& expected)
{
    const std::vector<std::string> got = twScreenWordsDetail::Words(read);
    const std::vector<std::string> want = twScreenWordsDetail::Words(expected);
    if (want.empty())
        return got.empty();
    size_t from = 0;
    for (const std::string& word : want)
    {
        const size_t allowed = word.size() / 4;
        bool found = false;
        for (; from < got.size() && !found; ++from)
            found = twScreenWordsDetail::Distance(got[from], word) <= allowed;
        if (!found)
            return false;
    }
    return true;
}
