#pragma once
// The level's cloudscape: it owns the cloud manager and the cloud impostors for the running
// mission, reads the mission's cloud generation record
// ("/global/missions/<mission>/cloudscapeGenerationProperties"), streams the mission's cloud
// population "cloudscape/<mission>.cloudpop.w32.chunk" (an in-place image) with the gradient and
// the splat page "cloudtexturepage" from "cloudscape/textures/<name>.texpack.w32.chunk", and hands
// them to the cloud renderer, which then answers the game's cloud line queries. A developer can
// rebuild the population file and have it streamed again through the database object
// "gfxCloudscapeCloudPopRTU" ("ReloadCloudPop").

#include <cstdint>
#include <string>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class slCloudGenerationProperties;
class slCloudsPopulation;
class slTexturePackGroup;
class slSortedRenderPhase;
struct pmViewport;
struct dbMethodArguments;

class gfxCloudscape : public crSingleton<gfxCloudscape>
{
public:
    enum PendingRequest : uint8_t
    {
        Pending_None = 0,
        Pending_Unload = 1,
        Pending_Reload = 2,
    };

    gfxCloudscape();
    ~gfxCloudscape() override;
    gfxCloudscape(const gfxCloudscape&) = delete;
    gfxCloudscape& operator=(const gfxCloudscape&) = delete;

    // True when the mission has a usable record (of the right type, with a density map name)
    // and streaming began.
    bool StartMission(const char* mission);
    // Starts reading the population of the name and its gradient; a population missing from the
    // table of contents is warned about and nothing is read.
    void StartStreaming(const std::string& name);
    // Per frame: completes the population read, binds the textures once their packs are in, and
    // carries out an unload or reload request once no read is in flight.
    void Update();
    // The loader's poll: Update, then true while the population or the textures still load.
    bool IsStreaming();
    // The frame: the population's view, tiles and order from the main view, its visible clouds
    // queued back to front; then the impostor sheets brought up to date (outside any viewport);
    // then the queued clouds and impostors drawn over the lit scene.
    void PrepareFrame(pmViewport* view);
    void UpdateImpostors();
    void Render();
    // A mission restart: the impostors made so far go at the next impostor update and the frame
    // counters start again, so that the first frames draw as after a fresh load.
    static void ResetForRestart();

    bool IsReady() const { return s_ready; }
    static bool IsReadyFlag() { return s_ready; }
    static void SetReadyFlag(bool ready) { s_ready = ready; }
    const std::string& GetGradientName() const { return m_gradientName; }
    const std::string& GetMissionName() const { return m_missionName; }
    uint8_t GetPendingRequest() const { return m_pendingRequest; }
    void RequestUnload() { m_pendingRequest = Pending_Unload; }
    void RequestReload() { m_pendingRequest = Pending_Reload; }
    bool IsReadInFlight() const { return m_populationRequest != 0; }
    // The population in use, null before it has arrived.
    const slCloudsPopulation* GetPopulation() const { return m_population; }

    // The mission's record when it is usable, else null.
    static slCloudGenerationProperties* FindProperties(const char* mission);

private:
    // Drops the population from the cloud renderer and frees its image.
    void Unload();
    void BindTextures();

    void* m_populationBuffer = nullptr;
    uint32_t m_populationSize = 0;
    uint32_t m_populationRequest = 0;
    uint8_t m_pendingRequest = Pending_None;
    std::string m_missionName;
    slTexturePackGroup* m_textures = nullptr;
    slCloudsPopulation* m_population = nullptr;
    std::string m_gradientName;
    bool m_texturesRequested = false;
    bool m_texturesBound = false;
    bool m_ownsManager = false;
    slSortedRenderPhase* m_phase = nullptr;  // the frame's queued clouds

    static inline bool s_ready = false;
};

// The database object the live-edit tool calls "ReloadCloudPop" (one bool argument) on.
class gfxCloudscapeCloudPopRTU : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
};

// Summed cloud opacity along the segment; 0 while no population is loaded.
float gfxCloudscape_GetOpacityThroughLine(const maVector3D& from, const maVector3D& to);
// Cloud volumes the segment crosses; 0 while no population is loaded.
uint32_t gfxCloudscape_CountCloudsOnLine(const maVector3D& from, const maVector3D& to);
// "ReloadCloudPop": acts on a true bool argument only (refreshing a served table of contents
// and asking the cloudscape to stream its population again); true when it acted.
bool gfxCloudscape_ReloadCloudPop(const dbMethodArguments& arguments);
