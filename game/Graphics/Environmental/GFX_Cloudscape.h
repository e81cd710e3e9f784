#pragma once
// The level's cloudscape as far as it goes yet: at mission start it finds the mission's cloud
// generation record ("/global/missions/<mission>/cloudscapeGenerationProperties"), keeps its own
// empty change handler on it, sets the impostor memory budget from it and streams the cloud
// gradient (the record's, else "DefaultCloudGradient") and the splat page "cloudtexturepage"
// from "cloudscape/textures/<name>.texpack.w32.chunk"; once they are in, the cloud renderer takes
// them. No cloud population is streamed or drawn yet.

#include <string>

#include "Utility/CR_Singleton.h"

class slCloudGenerationProperties;
class slTexturePackGroup;

class gfxCloudscape : public crSingleton<gfxCloudscape>
{
public:
    gfxCloudscape();
    ~gfxCloudscape() override;
    gfxCloudscape(const gfxCloudscape&) = delete;
    gfxCloudscape& operator=(const gfxCloudscape&) = delete;

    // True when the mission has a usable record (of the right type, with a density map name)
    // and the textures are on their way.
    bool StartMission(const char* mission);
    // Hands the textures to the cloud renderer once their packs are in; true until then.
    bool IsLoading();
    bool IsReady() const { return m_ready; }
    const std::string& GetGradientName() const { return m_gradientName; }

    // The mission's record when it is usable, else null.
    static slCloudGenerationProperties* FindProperties(const char* mission);

private:
    slTexturePackGroup* m_textures = nullptr;
    std::string m_gradientName;
    bool m_ready = false;
    bool m_texturesBound = false;
};
