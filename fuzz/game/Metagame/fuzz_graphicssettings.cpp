// Feeds each input to the graphics settings reader: whatever it takes must be a value its key
// allows, and a complete read must write back a text that reads the same.

#include "Metagame/ME_GraphicsSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tracing/CR_Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (crLog_Startup(), true);
    (void)started;
    meGraphicsSettings settings;
    const bool complete = settings.ReadText(reinterpret_cast<const char*>(data), size);
    if (settings.screenWidth == 0 || settings.screenHeight == 0 || settings.superSampleQuality > 2 ||
        settings.bloomQuality > 1 || settings.planeTexturesDroppedMipMaps > 16)
        std::abort();
    if (complete)
    {
        const std::string text = settings.WriteText();
        meGraphicsSettings again;
        if (!again.ReadText(text.data(), text.size()) || again.WriteText() != text)
            std::abort();
    }
    return 0;
}
