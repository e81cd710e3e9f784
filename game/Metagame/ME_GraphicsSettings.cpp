/*
 * Keeps the player's graphics settings in step with a quoted key/value text file, driven by one
 * table that ties a key to a member and its allowed range. At start-up, Create loads the file line
 * by line through a callback that marks the keys it has taken. One missing or unusable key fails
 * the whole read, and defaults reduced to fit the video memory replace everything and are written
 * back. While the instance exists, the options screen reaches it through two resolution hooks, and
 * a new size is kept only if the file could be written.
 */
#include "Metagame/ME_GraphicsSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileIO/FI_AtomicFile.h"
#include "FileIO/FI_UserFolders.h"
#include "FrontEnd/System/FE_OptionsScreen.h"
#include "Metagame/ME_SettingsFile.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Singleton.h"

namespace
{
const char kFileName[] = "GraphicsSettings.ini";
const char kHeader[] = "\"key\",\"value\"\n";

// One key of the file: its member (one of the three widths) and the values it may take.
struct meGraphicsKey
{
    const char* name;
    // Exactly one of these three member pointers is set in an entry. GetValue and SetValue test
    // wide, then narrow, and take count as the remaining case, so an entry with none set would
    // dereference a null member pointer.
    uint16_t meGraphicsSettings::*wide;
    uint8_t meGraphicsSettings::*narrow;
    uint32_t meGraphicsSettings::*count;
    // Both bounds are inclusive and must fit the member's type, because SetValue narrows without a
    // check: 16384 fits 16 bits and 255 fits 8.
    int64_t low;
    int64_t high;
};

// The widest back buffer the device makes.
constexpr int64_t kMaxScreenSize = 16384;
// More dropped levels than a texture has change nothing.
constexpr int64_t kMaxDroppedMips = 16;

// The lower bound of 1 keeps a zero width or height from being read. The file may thus hold sizes
// smaller than the 320x200 that SetResolution asks for.
#define ME_GS_WIDE(key, member) {key, &meGraphicsSettings::member, nullptr, nullptr, 1, kMaxScreenSize}
#define ME_GS_SWITCH(key, member, high) {key, nullptr, &meGraphicsSettings::member, nullptr, 0, high}
#define ME_GS_MIPS(key, member) {key, nullptr, nullptr, &meGraphicsSettings::member, 0, kMaxDroppedMips}

// In the order the file is written.
const meGraphicsKey kKeys[meGraphicsSettings::kKeyCount] = {
    ME_GS_WIDE("ScreenWidth", screenWidth),
    ME_GS_WIDE("ScreenHeight", screenHeight),
    ME_GS_SWITCH("FullScreen", fullScreen, 255),
    ME_GS_SWITCH("SuperSampleQuality", superSampleQuality, 2),
    // 2: the deferred path (the terrain lit through the G-buffer).
    ME_GS_SWITCH("LightingQuality", lightingQuality, 2),
    ME_GS_SWITCH("PostProcessingQuality", postProcessingQuality, 1),
    ME_GS_SWITCH("CityScapeShadowsQuality", cityScapeShadowsQuality, 1),
    ME_GS_SWITCH("LandmarksShadowsQuality", landmarksShadowsQuality, 1),
    ME_GS_SWITCH("TerrainShadowsQuality", terrainShadowsQuality, 1),
    ME_GS_SWITCH("PlanesShadowsQuality", planesShadowsQuality, 1),
    ME_GS_SWITCH("ReflectionsQuality", reflectionsQuality, 1),
    ME_GS_SWITCH("LandmarksDetail", landmarksDetail, 1),
    ME_GS_SWITCH("PlanesDetail", planesDetail, 1),
    ME_GS_SWITCH("LittlePeopleDetail", littlePeopleDetail, 1),
    ME_GS_SWITCH("CityscapeLODDistance", cityscapeLODDistance, 1),
    ME_GS_SWITCH("MonoChromeQuality", monoChromeQuality, 1),
    ME_GS_SWITCH("InverseQuality", inverseQuality, 1),
    ME_GS_SWITCH("VBlurQuality", vBlurQuality, 1),
    ME_GS_SWITCH("HBlurQuality", hBlurQuality, 1),
    ME_GS_SWITCH("BrightPassQuality", brightPassQuality, 1),
    ME_GS_SWITCH("CombineQuality", combineQuality, 1),
    ME_GS_SWITCH("DownScaleQuality", downScaleQuality, 1),
    ME_GS_SWITCH("UpScaleQuality", upScaleQuality, 1),
    ME_GS_SWITCH("RBlurQuality", rBlurQuality, 1),
    ME_GS_SWITCH("DepthOfFieldQuality", depthOfFieldQuality, 1),
    ME_GS_SWITCH("VignettingQuality", vignettingQuality, 1),
    ME_GS_SWITCH("GlareQuality", glareQuality, 1),
    ME_GS_SWITCH("BloomQuality", bloomQuality, 1),
    ME_GS_SWITCH("TerrainTexturesQuality", terrainTexturesQuality, 1),
    ME_GS_MIPS("PlaneTexturesDroppedMipMaps", planeTexturesDroppedMipMaps),
    ME_GS_MIPS("LandmarkTexturesDroppedMipMaps", landmarkTexturesDroppedMipMaps),
    ME_GS_MIPS("CityscapeTexturesDroppedMipMaps", cityscapeTexturesDroppedMipMaps),
    ME_GS_MIPS("VehicleTexturesDroppedMipMaps", vehicleTexturesDroppedMipMaps),
};

#undef ME_GS_WIDE
#undef ME_GS_SWITCH
#undef ME_GS_MIPS

int64_t GetValue(const meGraphicsSettings& settings, const meGraphicsKey& key)
{
    if (key.wide != nullptr)
        return settings.*key.wide;
    if (key.narrow != nullptr)
        return settings.*key.narrow;
    return settings.*key.count;
}

// Narrows silently, so the caller must have checked the value against the key's range first.
void SetValue(meGraphicsSettings& settings, const meGraphicsKey& key, int64_t value)
{
    if (key.wide != nullptr)
        settings.*key.wide = uint16_t(value);
    else if (key.narrow != nullptr)
        settings.*key.narrow = uint8_t(value);
    else
        settings.*key.count = uint32_t(value);
}

// The name is a slice without a terminator, so lengths are compared before the bytes; a mere
// prefix such as "Screen" does not match "ScreenWidth". The result points into kKeys, which lets
// the caller compute the key's index.
const meGraphicsKey* FindKey(const char* begin, const char* end)
{
    const size_t length = size_t(end - begin);
    for (const meGraphicsKey& key : kKeys)
        if (std::strlen(key.name) == length && std::memcmp(key.name, begin, length) == 0)
            return &key;
    return nullptr;
}

// Makes the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path)
{
    // Starts at 1 to pass over a leading '/', and runs up to size() itself so that the last folder
    // is made too: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (size_t at = 1; at <= path.size(); ++at)
    {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // EEXIST is also reported when a plain file has the name, so the final check asks whether the
    // path really is a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

namespace
{
// The hooks are plain functions without an object, so they look up the instance on each call and
// give an empty text, or false, when there is none.
std::string ResolutionOfTheSettings()
{
    return meGraphicsSettings::Get() != nullptr ? meGraphicsSettings::Get()->GetResolutionText() : std::string();
}
bool SetResolutionOfTheSettings(const char* size)
{
    return meGraphicsSettings::Get() != nullptr && meGraphicsSettings::Get()->SetResolution(size);
}
const muloOptionsResolutionHooks kResolutionHooks = {&ResolutionOfTheSettings, &SetResolutionOfTheSettings};
} // namespace

std::string meGraphicsSettings::GetResolutionText() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "%ux%u", unsigned(screenWidth), unsigned(screenHeight));
    return text;
}

bool meGraphicsSettings::SetResolution(const char* size)
{
    if (size == nullptr)
        return false;
    // "<digits>x<digits>", nothing else.
    const char* x = std::strchr(size, 'x');
    // Accepts one to five digits. The length limit keeps the number at 99999 or below, so the
    // range check that follows never sees an overflowed value.
    const auto digits = [](const char* from, const char* to) {
        if (from == to)
            return false;
        for (const char* c = from; c != to; ++c)
            if (*c < '0' || *c > '9')
                return false;
        return to - from <= 5;
    };
    // strtoul would also take leading blanks, a sign or trailing text, so these numbers count only
    // once both parts have passed the digit check. "1280x720x2" fails there, since its second part
    // "720x2" holds an 'x'.
    const unsigned long width = x != nullptr ? std::strtoul(size, nullptr, 10) : 0;
    const unsigned long height = x != nullptr ? std::strtoul(x + 1, nullptr, 10) : 0;
    if (x == nullptr || !digits(size, x) || !digits(x + 1, x + std::strlen(x)) || width < 320 || height < 200 ||
        width > 16384 || height > 16384)
    {
        crLog_Warning("meGraphicsSettings - \"%s\" is no screen size\n", size);
        return false;
    }
    // WriteText takes its values from the members, so the new size has to be stored before Write.
    // The old one is kept to undo that when writing fails.
    const uint16_t oldWidth = screenWidth;
    const uint16_t oldHeight = screenHeight;
    screenWidth = uint16_t(width);
    screenHeight = uint16_t(height);
    if (!Write())
    {
        screenWidth = oldWidth;
        screenHeight = oldHeight;
        return false;
    }
    crLog_Info("meGraphicsSettings - screen size %lux%lu kept for the next start\n", width, height);
    return true;
}

meGraphicsSettings* meGraphicsSettings::Create(int64_t videoMemory)
{
    if (s_instance != nullptr)
        crSingleton_ReportCreatedTwice();
    s_instance = new meGraphicsSettings();
    s_instance->LoadOrCreate(videoMemory);
    crLog_Info("meGraphicsSettings - %ux%u, %s, super-sample quality %u\n", s_instance->screenWidth,
               s_instance->screenHeight, s_instance->fullScreen != 0 ? "full screen" : "windowed",
               s_instance->superSampleQuality);
    // Registered after loading, so the options screen gets the size from the file or the defaults,
    // not the bare initial values.
    muloOptions_SetResolutionHooks(&kResolutionHooks);
    return s_instance;
}

void meGraphicsSettings::Destroy()
{
    // The hooks are withdrawn before the instance goes, so no call can arrive through them while
    // s_instance still points to deleted memory.
    muloOptions_SetResolutionHooks(nullptr);
    delete s_instance;
    s_instance = nullptr;
}

void meGraphicsSettings::LoadOrCreate(int64_t videoMemory)
{
    if (Read())
        return;
    // A failed read may have stored some values already; SetDefaults overwrites them all. The
    // result of Write is not needed: if it fails, it has logged the error and the defaults still
    // hold for this run.
    SetDefaults(videoMemory);
    Write();
}

std::string meGraphicsSettings::GetFilePath()
{
    const std::string folder = fiUserFolder_GetConfig();
    // An empty folder is passed on as an empty path, which Read and Write both take as "no place
    // for the file".
    return folder.empty() ? folder : folder + "/" + kFileName;
}

bool meGraphicsSettings::Read()
{
    const std::string path = GetFilePath();
    if (path.empty())
    {
        crLog_Warning("meGraphicsSettings - neither XDG_CONFIG_HOME nor HOME is set; using the defaults\n");
        return false;
    }
    std::vector<char> text;
    if (!meSettingsFile::Load("meGraphicsSettings", path, "writing the defaults", text))
        return false;
    return ReadText(text.data(), text.size());
}

namespace
{
// What the line callback needs between calls, handed through its untyped context pointer. Both
// arrays are indexed like kKeys and start out false.
struct meGraphicsRead
{
    meGraphicsSettings* settings;
    bool taken[meGraphicsSettings::kKeyCount] = {};
    bool reportedTwice[meGraphicsSettings::kKeyCount] = {};
};

// Returns false just for a name that is not in the table. A known key with a bad value returns
// true, as its own warning has been logged here.
bool meGraphicsSettings_Take(void* context, std::string_view name, std::string_view text, uint32_t lineNumber)
{
    auto& read = *static_cast<meGraphicsRead*>(context);
    const meGraphicsKey* key = FindKey(name.data(), name.data() + name.size());
    if (key == nullptr)
        return false;
    const size_t index = size_t(key - kKeys);
    int64_t value = 0;
    if (!meSettingsFile::ParseInteger(text, &value) || value < key->low || value > key->high)
    {
        crLog_Warning("meGraphicsSettings - line %u: \"%s\" has the value \"%.*s\", not a whole number from "
                      "%lld to %lld; the key counts as missing\n",
                      lineNumber, key->name, int(text.size()), text.data(), static_cast<long long>(key->low),
                      static_cast<long long>(key->high));
        // A bad value also cancels an earlier good one: "ScreenWidth" given as 1280 and later as
        // "abc" counts as missing, and the whole read then fails.
        read.taken[index] = false;
        return true;
    }
    // Warns once per key, however often it is repeated.
    if (read.taken[index] && !read.reportedTwice[index])
    {
        crLog_Warning("meGraphicsSettings - line %u: \"%s\" is given again; the later value is used\n", lineNumber,
                      key->name);
        read.reportedTwice[index] = true;
    }
    SetValue(*read.settings, *key, value);
    read.taken[index] = true;
    return true;
}
} // namespace

bool meGraphicsSettings::ReadText(const char* text, size_t length)
{
    meGraphicsRead read{this};
    meSettingsFile::LogSkipped("meGraphicsSettings", meSettingsFile::ForEachSetting(text, length,
                                                                                    &meGraphicsSettings_Take, &read));
    const bool* taken = read.taken;
    uint32_t missing = 0;
    const char* firstMissing = nullptr;
    for (uint32_t i = 0; i < kKeyCount; ++i)
    {
        if (taken[i])
            continue;
        // The post-increment is 0 for the first gap alone, so the warning names the first missing
        // key in table order.
        if (missing++ == 0)
            firstMissing = kKeys[i].name;
    }
    if (missing != 0)
    {
        crLog_Warning("meGraphicsSettings - %u of the %u keys missing or unusable (the first \"%s\"); writing the "
                      "defaults\n",
                      missing, kKeyCount, firstMissing);
        return false;
    }
    return true;
}

std::string meGraphicsSettings::WriteText() const
{
    std::string text = kHeader;
    // The longest key has 31 characters; with the number, four quotes, a comma and the newline, a
    // line stays well below 96.
    char line[96];
    for (const meGraphicsKey& key : kKeys)
    {
        std::snprintf(line, sizeof(line), "\"%s\",\"%d\"\n", key.name, int(GetValue(*this, key)));
        text += line;
    }
    return text;
}

bool meGraphicsSettings::Write() const
{
    const std::string path = GetFilePath();
    if (path.empty())
    {
        crLog_Error("meGraphicsSettings - neither XDG_CONFIG_HOME nor HOME is set; %s is not written\n", kFileName);
        return false;
    }
    // GetFilePath joins folder and name with '/', so rfind finds one whenever the path is not
    // empty.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folder))
    {
        crLog_Error("meGraphicsSettings - cannot make %s (%s); %s is not written\n", folder.c_str(),
                    std::strerror(errno), kFileName);
        return false;
    }
    const std::string text = WriteText();
    // The block points into text, which must therefore stay alive and unchanged until the write
    // returns.
    const fiAtomicBlock block = {text.data(), text.size()};
    if (const int error = fiFile_WriteAtomic(path.c_str(), &block, 1, 0644); error != 0)
    {
        crLog_Error("meGraphicsSettings - writing %s failed (%s)\n", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

void meGraphicsSettings::SetDefaults(int64_t videoMemory)
{
    *this = meGraphicsSettings();
    // Fitting can only lower quality, so it has to start from the full defaults that the
    // assignment restores.
    FitToVideoMemory(GetBudget(videoMemory));
}

int64_t meGraphicsSettings::GetBudget(int64_t videoMemory)
{
    const int64_t memory = videoMemory > 0 ? videoMemory : int64_t(536870912);
    // For 512 MiB this is 536870912 - 53687091 - 10485760 = 472698061. A very small memory gives a
    // negative budget, which makes FitToVideoMemory apply every reduction.
    return memory - memory / 10 - 10485760;
}

int64_t meGraphicsSettings::ResolutionCost(uint16_t width, uint16_t height)
{
    // Computed in 64 bits because fourteen times the largest surface exceeds 32. The subtraction
    // lets the cost start near zero: 640x480 gives 14 * 1228800 - 17203195 = 5, and 1280x720 gives
    // 34406405.
    const int64_t bytes = 4 * int64_t(width) * int64_t(height);
    return bytes < 1228800 ? 0 : 14 * bytes - 17203195;
}

// The untouched defaults add up to 73400320 + 34406405 + 83886080 + 41943040 + 5242880 + 62914560
// = 301793285, which is within the budget for 512 MiB.
int64_t meGraphicsSettings::EstimateVideoMemory() const
{
    const int64_t base = ResolutionCost(screenWidth, screenHeight);
    // Just the extra over the base: quality 1 doubles the height, quality 2 both sides. At
    // 1280x720, quality 1 adds 86016005 - 34406405 = 51609600. Doubling 16384 still fits 16 bits.
    int64_t super = 0;
    if (superSampleQuality == 1)
        super = ResolutionCost(screenWidth, uint16_t(2 * screenHeight)) - base;
    else if (superSampleQuality == 2)
        super = ResolutionCost(uint16_t(2 * screenWidth), uint16_t(2 * screenHeight)) - base;
    const int64_t terrain = terrainTexturesQuality == 1 ? 83886080 : 0;
    // A flat cost: one of these three switches is enough to incur it, and turning off one of
    // several saves nothing.
    const bool anyShadows = cityScapeShadowsQuality == 1 || landmarksShadowsQuality == 1 || terrainShadowsQuality == 1;
    const int64_t shadows = anyShadows ? 41943040 : 0;
    const bool anyDetail = planesDetail == 1 || landmarksDetail == 1 || cityscapeLODDistance == 1;
    const int64_t detail = anyDetail ? 5242880 : 0;
    const int64_t dropped = int64_t(planeTexturesDroppedMipMaps) + landmarkTexturesDroppedMipMaps +
                            cityscapeTexturesDroppedMipMaps + vehicleTexturesDroppedMipMaps;
    // Depends on the sum over the four texture groups: 0 costs most, 1 to 4 a little, more than 4
    // nothing.
    const int64_t mips = dropped == 0 ? 62914560 : dropped <= 4 ? 5242880 : 0;
    return 73400320 + base + super + terrain + shadows + detail + mips;
}

// Stops at the first step that fits. With 256 MiB the budget is 231106151: the defaults need
// 301793285, without shadows 259850245, and without terrain textures 175964165, so mip levels and
// detail stay as they are.
void meGraphicsSettings::FitToVideoMemory(int64_t budget)
{
    if (EstimateVideoMemory() <= budget)
        return;
    cityScapeShadowsQuality = landmarksShadowsQuality = terrainShadowsQuality = planesShadowsQuality = 0;
    if (EstimateVideoMemory() <= budget)
        return;
    terrainTexturesQuality = 0;
    if (EstimateVideoMemory() <= budget)
        return;
    // One level in each of the four groups sums to 4, the cheaper tier of the estimate; three in
    // each sum to 12, which costs nothing.
    for (uint32_t levels : {1u, 3u})
    {
        planeTexturesDroppedMipMaps = landmarkTexturesDroppedMipMaps = levels;
        cityscapeTexturesDroppedMipMaps = vehicleTexturesDroppedMipMaps = levels;
        if (EstimateVideoMemory() <= budget)
            return;
    }
    // The last resort, with no check after it: the estimate may still exceed the budget, since
    // screen size and super-sampling are left alone.
    planesDetail = landmarksDetail = cityscapeLODDistance = 0;
}

bool meGraphicsSettings::ShadowsDisabled() const
{
    return cityScapeShadowsQuality == 0 && landmarksShadowsQuality == 0 && terrainShadowsQuality == 0 &&
           planesShadowsQuality == 0;
}

int32_t meGraphicsSettings::GetAntiAliasType() const
{
    switch (superSampleQuality)
    {
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}
