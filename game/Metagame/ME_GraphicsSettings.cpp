#include "Metagame/ME_GraphicsSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "FileIO/FI_File.h"
#include "Utility/CR_Singleton.h"
#include "Tracing/CR_Log.h"

namespace
{
const char* const k_settingsFile = "GraphicsSettings.ini";
// A settings file is a few lines; anything longer is not one.
constexpr uint64_t k_maxSettingsBytes = 64 * 1024;

bool meGraphicsSettings_ReadNumber(const char* text, long low, long high, long* out)
{
    errno = 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\r'))
        ++end;
    if (end == text || errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}
}  // namespace

meGraphicsSettings* meGraphicsSettings::Create()
{
    if (s_instance != nullptr)
        crSingleton_ReportCreatedTwice();
    s_instance = new meGraphicsSettings();
    fiFile file(k_settingsFile, fiOpen_Existing, fiKind_Read);
    const uint64_t size = file.IsOpen() ? file.GetSize() : 0;
    if (!file.IsOpen())
        crLog_Warning("meGraphicsSettings - no %s; using the default display settings\n", k_settingsFile);
    else if (size > k_maxSettingsBytes)
        crLog_Warning("meGraphicsSettings - %s is %llu bytes, too long to be settings; using the defaults\n",
                      k_settingsFile, static_cast<unsigned long long>(size));
    else
    {
        std::vector<char> text(size_t(size) + 1, '\0');
        if (file.Read(text.data(), size_t(size)) == size_t(size))
            s_instance->Parse(text.data(), size_t(size));
    }
    crLog_Info("meGraphicsSettings - %ux%u, %s, super-sample quality %d\n", s_instance->width, s_instance->height,
               s_instance->fullScreen ? "full screen" : "windowed", s_instance->SuperSampleQuality);
    return s_instance;
}

void meGraphicsSettings::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

int meGraphicsSettings::Parse(const char* text, size_t length)
{
    struct Field
    {
        const char* key;
        long low;
        long high;
        int32_t* value;
    };
    const Field fields[] = {
        {"SuperSampleQuality", 0, 16, &SuperSampleQuality},
        {"ReflectionsQuality", 0, 16, &ReflectionsQuality},
        {"PlanesShadowsQuality", 0, 16, &PlanesShadowsQuality},
        {"CityScapeShadowsQuality", 0, 16, &CityScapeShadowsQuality},
        {"LandmarksShadowsQuality", 0, 16, &LandmarksShadowsQuality},
        {"TerrainShadowsQuality", 0, 16, &TerrainShadowsQuality},
    };
    int taken = 0;
    size_t at = 0;
    while (at < length)
    {
        size_t end = at;
        while (end < length && text[end] != '\n')
            ++end;
        char line[256];
        const size_t lineLength = end - at < sizeof(line) ? end - at : 0;
        std::memcpy(line, text + at, lineLength);
        line[lineLength] = '\0';
        at = end + 1;
        char* equals = std::strchr(line, '=');
        if (equals == nullptr || line[0] == ';' || line[0] == '#' || line[0] == '[')
            continue;
        *equals = '\0';
        const char* key = line;
        const char* value = equals + 1;
        long number = 0;
        if (strcasecmp(key, "Width") == 0 || strcasecmp(key, "Height") == 0)
        {
            if (meGraphicsSettings_ReadNumber(value, 1, 16384, &number))
            {
                (strcasecmp(key, "Width") == 0 ? width : height) = uint16_t(number);
                ++taken;
            }
        }
        else if (strcasecmp(key, "FullScreen") == 0)
        {
            if (meGraphicsSettings_ReadNumber(value, 0, 1, &number))
            {
                fullScreen = number != 0;
                ++taken;
            }
        }
        else
        {
            for (const Field& field : fields)
            {
                if (strcasecmp(key, field.key) == 0 && meGraphicsSettings_ReadNumber(value, field.low, field.high, &number))
                {
                    *field.value = int32_t(number);
                    ++taken;
                }
            }
        }
    }
    return taken;
}

int32_t meGraphicsSettings::GetAntiAliasingMode() const
{
    switch (SuperSampleQuality)
    {
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}
