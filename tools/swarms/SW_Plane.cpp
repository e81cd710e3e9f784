#include "SW_Plane.h"
#include "SW_ChunkInputs.h"
#include "SW_Ship.h"
#include "SW_Vehicle.h"
#include "TL_OutputFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "PM_Model.h"
#include "SW_Landmark.h"

namespace
{
struct NodeLines
{
    uint32_t flags = 0;
    std::vector<swLocator> locators;
    bool blade = false, propeller = false, spinner = false, highlight = false;
    bool turret = false;
    std::string turretPitch;
    int32_t hidden = -1;
    std::vector<int32_t> groups;
};

struct LevelLines
{
    std::string modelText;
    bool wingTip = false;
    uint32_t tableA = 0;
    std::map<std::string, NodeLines> nodes;
};

bool Fail(std::string* error, int32_t line, const std::string& what)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool ReadFloats(std::istringstream& words, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!(words >> out[i]))
            return false;
    }
    return true;
}

std::vector<uint8_t> ReadFile(const char* path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = bool(in) || in.eof();
    return bytes;
}

}  // namespace


bool swPlane_Parse(const std::string& text, swPlane* out, std::string* error)
{
    *out = swPlane();
    LevelLines levels[5];
    int32_t level = -1;
    std::string node;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const std::string content = line.substr(0, line.find('#'));
        std::istringstream words(content);
        std::string word;
        if (!(words >> word))
        {
            if (level >= 0)
                levels[level].modelText += "\n";
            continue;
        }
        if (word == "sphere")
        {
            if (!ReadFloats(words, out->low.sphere, 4))
                return Fail(error, number, "sphere needs four numbers");
            continue;
        }
        if (word == "level")
        {
            if (!(words >> level) || level < 0 || level > 4)
                return Fail(error, number, "level needs a number from 0 to 4");
            node.clear();
            continue;
        }
        if (level < 0)
            return Fail(error, number, "\"" + word + "\" before the first level");
        LevelLines& current = levels[level];
        if (word == "wingtip")
        {
            current.wingTip = true;
            continue;
        }
        if (word == "tablea")
        {
            if (!(words >> current.tableA))
                return Fail(error, number, "tablea needs a count");
            continue;
        }
        static const char* const nodeWords[] = {"swarmflags", "locator", "blade", "propeller", "spinner",
                                                "highlight", "turret", "hidden", "group"};
        bool isNodeWord = false;
        for (const char* nodeWord : nodeWords)
            isNodeWord = isNodeWord || word == nodeWord;
        if (isNodeWord)
        {
            if (node.empty())
                return Fail(error, number, "\"" + word + "\" outside a node");
            NodeLines& n = current.nodes[node];
            if (word == "swarmflags" && !(words >> n.flags))
                return Fail(error, number, "swarmflags needs a number");
            if (word == "locator")
            {
                swLocator locator;
                float at[3];
                if (!(words >> locator.kind) || !ReadFloats(words, at, 3))
                    return Fail(error, number, "locator needs a kind and a position");
                locator.matrix[12] = at[0];
                locator.matrix[13] = at[1];
                locator.matrix[14] = at[2];
                n.locators.push_back(locator);
            }
            n.blade = n.blade || word == "blade";
            n.propeller = n.propeller || word == "propeller";
            n.spinner = n.spinner || word == "spinner";
            n.highlight = n.highlight || word == "highlight";
            if (word == "turret")
            {
                n.turret = true;
                words >> n.turretPitch;
            }
            if (word == "hidden" && (!(words >> n.hidden) || n.hidden < 0 || n.hidden > 1))
                return Fail(error, number, "hidden needs sub-model 0 or 1");
            if (word == "group")
            {
                int32_t group = -1;
                if (!(words >> group) || group < 0 || group > 255)
                    return Fail(error, number, "group needs a number from 0 to 255");
                n.groups.push_back(group);
            }
            continue;
        }
        if (word == "node")
            words >> node;
        current.modelText += line + "\n";
    }

    for (int32_t l = 0; l < 5; ++l)
    {
        mtDescription& d = out->levels[l];
        std::string modelError;
        if (!mtTool_Parse(levels[l].modelText, &d, &modelError))
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + ": " + modelError;
            return false;
        }
        if (d.nodes.empty())
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + " has no nodes";
            return false;
        }
        swLevel& record = out->low.levels[l];
        record.wingTip = levels[l].wingTip;
        record.tableACount = levels[l].tableA;
        std::map<std::string, uint16_t> index;
        for (size_t i = 0; i < d.nodes.size(); ++i)
            index[d.nodes[i].name] = uint16_t(i);
        for (size_t i = 0; i < d.nodes.size(); ++i)
        {
            const mtNode& n = d.nodes[i];
            record.names.push_back(n.name);
            record.parents.push_back(n.parent < 0 ? uint16_t(0xFFFF) : uint16_t(n.parent));
            record.bindPose.insert(record.bindPose.end(), n.matrix, n.matrix + 16);
            record.flags.push_back(0);
            if (l == 0)
                out->low.boundingData.insert(out->low.boundingData.end(), n.box, n.box + 6);
        }
        std::map<int32_t, std::vector<uint16_t>> groups;
        for (const auto& [name, lines] : levels[l].nodes)
        {
            const auto found = index.find(name);
            if (found == index.end())
            {
                if (error != nullptr)
                    *error = "level " + std::to_string(l) + ": no node " + name;
                return false;
            }
            const uint16_t i = found->second;
            record.flags[i] = lines.flags;
            for (swLocator locator : lines.locators)
            {
                if (l != 0)
                {
                    if (error != nullptr)
                        *error = "level " + std::to_string(l) + ": locators belong to level 0";
                    return false;
                }
                locator.node = i;
                out->low.locators.push_back(locator);
            }
            if (lines.blade)
                record.blades.push_back(i);
            if (lines.propeller)
                record.propellerLocators.push_back(i);
            if (lines.spinner)
                record.spinners.push_back(i);
            if (lines.highlight)
                record.highlight.push_back(i);
            if (lines.hidden >= 0)
                record.hidden[lines.hidden].push_back(i);
            if (lines.turret)
            {
                uint16_t pitch = i;
                if (!lines.turretPitch.empty())
                {
                    const auto pitchNode = index.find(lines.turretPitch);
                    if (pitchNode == index.end())
                    {
                        if (error != nullptr)
                            *error = "level " + std::to_string(l) + ": no node " + lines.turretPitch;
                        return false;
                    }
                    pitch = pitchNode->second;
                }
                record.turretPairs.push_back(i);
                record.turretPairs.push_back(pitch);
            }
            for (int32_t group : lines.groups)
                groups[group].push_back(i);
        }
        if (!groups.empty())
        {
            record.groupsG1.resize(size_t(groups.rbegin()->first) + 1);
            for (const auto& [group, nodes] : groups)
                record.groupsG1[size_t(group)] = nodes;
        }
    }
    return true;
}

bool swPlane_BuildLow(swPlane& plane, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                      std::string* error)
{
    for (int32_t l = 2; l <= 4; ++l)
    {
        if (!mtTool_BuildFile(plane.levels[l], &plane.low.levels[l].model, error))
            return false;
    }
    plane.low.collision = collision;
    *out = swLowChunk_Write(plane.low);
    return true;
}

bool swPlane_BuildHigh(const swPlane& plane, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> models[2];
    for (int32_t l = 0; l < 2; ++l)
    {
        if (!mtTool_BuildFile(plane.levels[l], &models[l], error))
            return false;
    }
    out->assign(16, 0);
    uint32_t words[4];
    for (int32_t l = 0; l < 2; ++l)
    {
        while (out->size() % 16 != 0)
            out->push_back(0);
        words[l * 2] = uint32_t(out->size());
        words[l * 2 + 1] = uint32_t(models[l].size());
        out->insert(out->end(), models[l].begin(), models[l].end());
    }
    std::memcpy(out->data(), words, sizeof(words));
    return true;
}

namespace
{
// "landmark low <landmark.txt> <out> [collision] [--pack <pack>]" and "landmark high <landmark.txt>
// <out>" (argv from "low" or "high"); the pack's header goes into the low chunk.
int SwLandmarkMain(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    swChunkInputs inputs;
    const bool usage = !(command == "low" && argc >= 4 && swChunkInputs_Parse(argc, argv, 4, &inputs)) &&
                       !(command == "high" && argc == 4);
    if (usage)
    {
        std::fprintf(stderr, "usage: twswarm landmark low <landmark.txt> <out.chunk> [collision] [--pack <pack>]\n"
                             "       twswarm landmark high <landmark.txt> <out.chunk>\n");
        return 2;
    }
    const bool low = command == "low";
    bool ok = false;
    const std::vector<uint8_t> source = ReadFile(argv[2], &ok);
    std::string error;
    swLandmark landmark;
    if (!ok || !swLandmark_Parse(std::string(source.begin(), source.end()), &landmark, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], ok ? error.c_str() : "cannot be read");
        return 1;
    }
    if (!swChunkInputs_Read(&inputs))
        return 1;
    std::vector<uint8_t> chunk;
    if (!(low ? swLandmark_BuildLow(landmark, inputs.collision, inputs.packHeader, &chunk, &error)
              : swLandmark_BuildHigh(landmark, &chunk, &error)))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return swChunkInputs_Write(inputs, argv[2], argv[3], chunk);
}
} // namespace

int swTool_Main(int argc, char** argv)
{
    pmModelStream_RegisterTypes();
    if (argc > 1 && std::string(argv[1]) == "landmark")
        return SwLandmarkMain(argc - 1, argv + 1);
    const std::string command = argc > 1 ? argv[1] : "";
    const bool low = command == "low" && (argc == 4 || argc == 5);
    const bool high = command == "high" && argc == 4;
    const bool ship = command == "ship" && (argc == 4 || argc == 5);
    const bool vehicle = command == "vehicle" && argc >= 4;
    if (!low && !high && !ship && !vehicle)
    {
        std::fprintf(stderr, "usage: twswarm low <plane.txt> <out.chunk> [collision]\n"
                             "       twswarm high <plane.txt> <out.chunk>\n"
                             "       twswarm landmark low <landmark.txt> <out.chunk> [collision] [--pack <pack>]\n"
                             "       twswarm landmark high <landmark.txt> <out.chunk>\n"
                             "       twswarm ship <ship.txt> <out.chunk> [collision]\n"
                             "       twswarm vehicle <vehicle.txt> <out.chunk> [collision] [--pack <pack>]\n");
        return 2;
    }
    if (ship)
        return swShip_Main(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (vehicle)
        return swVehicle_Main(argc - 1, argv + 1);
    bool ok = false;
    const std::vector<uint8_t> source = ReadFile(argv[2], &ok);
    std::string error;
    swPlane plane;
    if (!ok || !swPlane_Parse(std::string(source.begin(), source.end()), &plane, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], ok ? error.c_str() : "cannot be read");
        return 1;
    }
    std::vector<uint8_t> collision;
    if (low && argc == 5)
    {
        collision = ReadFile(argv[4], &ok);
        if (!ok)
        {
            std::fprintf(stderr, "twswarm: %s cannot be read\n", argv[4]);
            return 1;
        }
    }
    std::vector<uint8_t> chunk;
    if (!(low ? swPlane_BuildLow(plane, collision, &chunk, &error) : swPlane_BuildHigh(plane, &chunk, &error)))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::vector<std::string> inputs = {argv[2]};
    if (low && argc == 5)
        inputs.push_back(argv[4]);
    return tlWriteOutputs("twswarm", {{argv[3], chunk}}, inputs);
}

int swShip_Main(const char* source, const char* output, const char* collisionPath)
{
    bool ok = false;
    const std::vector<uint8_t> text = ReadFile(source, &ok);
    std::string error;
    swShip ship;
    if (!ok || !swShip_Parse(std::string(text.begin(), text.end()), &ship, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", source, ok ? error.c_str() : "cannot be read");
        return 1;
    }
    std::vector<uint8_t> collision;
    if (collisionPath != nullptr && (collision = ReadFile(collisionPath, &ok), !ok))
    {
        std::fprintf(stderr, "twswarm: cannot read %s\n", collisionPath);
        return 1;
    }
    std::vector<uint8_t> chunk;
    if (!swShip_Build(ship, collision, &chunk, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", source, error.c_str());
        return 1;
    }
    std::vector<std::string> inputs = {source};
    if (collisionPath != nullptr)
        inputs.push_back(collisionPath);
    return tlWriteOutputs("twswarm", {{output, chunk}}, inputs);
}
