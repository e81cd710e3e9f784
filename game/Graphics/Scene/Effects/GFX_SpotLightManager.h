#pragma once
// The mission's searchlight beams: one record per searchlight, its index the beam's handle. Beams
// are added on the main thread while entities are created; afterwards each beam's record is
// written only by its searchlight (the searchlight jobs, or script operations between job
// batches). The frame's beams draw from copies taken before the simulation batch is kicked.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

struct pmTexture;
struct pmVisibilityVolume;
struct utlRandom;

class gfxSpotLight
{
public:
    static constexpr int32_t kMaxSegments = 6;

    // 0 is off (never drawn); other values are the searchlight's states.
    int32_t state = 0;
    // The beam's origin.
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // A unit vector.
    maVector3D direction = maVector3D(0.0f, 1.0f, 0.0f);
    float referenceLength = 3600.0f;
    float length = 0.0f;
    // Restarted by each change of state.
    float stateTimer = -1.0f;
    float stateValue = 0.0f;
    float reserved = 0.0f;
    float widthScale = 1.0f;
    // Recomputed before drawing.
    uint8_t segmentCount = 0;

    // A new state restarts the timer (-1) and the value (0); the same state changes nothing.
    void SetState(int32_t newState);
    // The box of the origin and the end, grown by a tenth of the length on every side, against
    // the volume (null: visible).
    bool IsVisible(const pmVisibilityVolume* volume) const;
    // 1 + floor(horizontal extent of the beam / 1000), at most 6.
    static int32_t SegmentCount(const maVector3D& direction, float length);
    // The beam's own count, stored and returned.
    int32_t UpdateSegmentCount();
    // position + direction x length x t.
    maVector3D PointAt(float t) const;
};

class gfxSpotLightManager : public crSingleton<gfxSpotLightManager>
{
public:
    // More beams than this are refused like a failed allocation.
    static constexpr int32_t kMaxLights = 256;

    // Seeds the shared light generator with 15, makes the "lightglow" texture record and finds
    // the diffuse-texture symbol.
    gfxSpotLightManager();
    ~gfxSpotLightManager() override;
    gfxSpotLightManager(const gfxSpotLightManager&) = delete;
    gfxSpotLightManager& operator=(const gfxSpotLightManager&) = delete;

    // The new beam's index {state 0, direction (0, 1, 0), timer -1}; -1 with a warning when it
    // cannot be made.
    int32_t AddSpotLight(const maVector3D& position, float length, float widthScale);
    // Null for an index that names no beam (-1 included).
    gfxSpotLight* GetSpotLight(int32_t index);
    const gfxSpotLight* GetSpotLight(int32_t index) const;
    int32_t GetCount() const { return int32_t(m_beams.size()); }

    void SetPosition(int32_t index, const maVector3D& position);
    // The direction is normalised (a zero vector is ignored).
    void SetDirection(int32_t index, const maVector3D& direction);
    void SetState(int32_t index, int32_t state);
    // 0 for an index that names no beam.
    float GetLength(int32_t index) const;

    // Copies every beam for the frame's drawing (before the searchlight jobs are kicked).
    void CopyFrameStates();
    const std::vector<gfxSpotLight>& GetFrameStates() const { return m_frame; }

    pmTexture* GetTexture() const { return m_texture; }
    int32_t GetDiffuseSymbol() const { return m_diffuseSymbol; }

private:
    pmTexture* m_texture = nullptr;
    int32_t m_diffuseSymbol = -1;
    std::vector<gfxSpotLight*> m_beams;
    std::vector<gfxSpotLight> m_frame;
};

// The light generator the spot light manager shares with the environment's lights.
utlRandom* gfxLights_GetSharedRandom();
