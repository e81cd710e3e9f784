#pragma once
// The sky bodies and the lens flare of a level: how much of the sun is seen (through the clouds,
// by a line test towards the sun; past the scene, by the sun occlusion query, smoothed), the
// sizes of the sun, halo and moon, where each element of the stage's flare list lands on the
// flare line and which quarter of the combined flare texture it shows, and their drawing after
// the frame's deferred lighting: by day the sun disc and halo, the sun sprite and the flares, by
// night the moon glow and the moon, all immediate quads.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Vector.h"
#include "PM_TexturePackChunk.h"
#include "Utility/CR_Singleton.h"

class gfxLensFlareSettings;
class gfxLensFlareTimedSettings;
class gfxSunSettings;
template <typename T> class dbVector;
struct pmShader;
struct pmTexture;
struct pmVertexDecl;

class gfxLensFlare : public crSingleton<gfxLensFlare>
{
public:
    static constexpr float kSunSpriteSize = 2.0f;
    static constexpr float kSunDiscFactor = 0.2f;
    static constexpr float kMoonGlowFactor = 0.03f;
    static constexpr float kHaloFactorMin = 0.0f;
    static constexpr float kHaloFactorMax = 0.2f;
    static constexpr float kFlareThreshold = 0.4f;
    static constexpr float kVisibilityRate = 0.3f;
    // The flare plane's distance from the camera, and how far towards the sun clouds are asked.
    static constexpr float kFlareDistance = 6.0f;
    static constexpr float kCloudDistance = 15000.0f;

    // Texture coordinates of a quarter of the combined flare texture.
    struct TextureQuarter
    {
        float u0, u1, v0, v1;
    };

    // One flare element's quad.
    struct FlareQuad
    {
        maVector3D position;
        float size;
        TextureQuarter quarter;
        float offsetX, offsetY;  // screen offset from the sun
        float distance;          // the distance factor B
        maVector4D colour;
    };

    // A timed flare element (the stage's "LensFlareTimedList"): it slides along the flare line from
    // its base at "DistAlongLine" line units a second while active, coming round again from the
    // sun's side (-1) once it passes the mirrored end (+1); inactive ones are not drawn.
    struct TimedFlare
    {
        int32_t id;
        bool active;
        float base, rate, size;
        int32_t textureName;
        maVector4D colour;
        float time;  // seconds active since it was taken or last turned on
    };

    // The frame's view for the flare line: camera position and forward axis, the sun direction
    // and a row-vector view-projection matrix (screen coordinates 0 to 1 across the screen).
    struct FlareView
    {
        maVector3D cameraPosition;
        maVector3D cameraForward;
        maVector3D sunDirection;
        maMatrix4x4 viewProjection;
    };

    // What the sky bodies draw with this frame.
    struct SkyFrame
    {
        maVector4D sunColour;
        maVector4D glareColour;  // its alpha flickered
        maVector3D sunPosition;
        float skyDistance;
        float haloSize, sunSize, moonGlowSize, moonSize;
        bool inView;
    };

    // The main camera of the frame as the sky bodies see it.
    struct SkyView
    {
        maVector3D cameraPosition;
        maVector3D screenRight;
        maVector3D screenUp;
        maVector3D sunDirection;
        float farPlane;
        maFrustum frustum;
    };

    // The vertices: billboards and the moon ("P3C4T2T2"), flare elements ("P3T2T2T1").
    struct BillboardVertex
    {
        float position[3];
        float colour[4];
        float uv[2];
        float corner[2];
    };
    struct FlareVertex
    {
        float position[3];
        float uv[2];
        float corner[2];
        float offset[2];
        float distance[2];  // the distance factor B and 0
        float colour[4];
    };
    static_assert(sizeof(BillboardVertex) == 44 && sizeof(FlareVertex) == 60, "vertex layouts");

    enum Texture : int32_t
    {
        Texture_Moon,
        Texture_MoonGlow,
        Texture_SunLarge,
        Texture_Sun,
        Texture_SunHalo,
        Texture_ColourStreak,
        Texture_FlareElements,
        Texture_Count
    };
    static const char* const kTextureNames[Texture_Count];

    // The sums only. With a folder ("environments/<name>/"), also the drawing resources: the
    // day's or the night's textures and the flares', named and filled by the folder's pack
    // "lensflare.texpack.w32.chunk" when it arrives, the two vertex declarations, the shaders
    // "sun", "moon" and "lensflares" and the symbol "zHaloColor".
    explicit gfxLensFlare(bool daytime = true, const char* folder = nullptr);
    ~gfxLensFlare() override;
    gfxLensFlare(const gfxLensFlare&) = delete;
    gfxLensFlare& operator=(const gfxLensFlare&) = delete;

    // Per frame: the cloud visibility, asked only while the sun was in view last frame and the
    // level has a cloudscape; else 1.
    void Update(const maVector3D& cameraPosition);
    // 1 − the cloud opacity over 15000 units towards the sun, clamped to 0..1.
    static float GetSunVisibilityThroughClouds(const maVector3D& cameraPosition);

    // The smoothed visibility moves towards the occlusion target by at most dt / 0.3.
    static float GetVisibilityTarget(float occlusionVisibility);
    void StepVisibility(float occlusionVisibility, float dt);

    // Halo, sun disc, moon glow and moon sizes at sky distance D.
    float GetHaloSize(float skyDistance, const gfxSunSettings& sun) const;
    static float GetSunDiscSize(float skyDistance, const gfxSunSettings& sun);
    static float GetMoonGlowSize(float skyDistance, const gfxSunSettings& sun);
    static float GetMoonSize(float skyDistance, const gfxSunSettings& sun);

    // The sky bodies' frame before they are drawn: colours by the cloud visibility, the halo
    // flicker (every fifth frame the glare alpha x 0.9), the sun position at the far plane less
    // 500, the smoothed visibility, the sizes, and the view test of the camera-facing square
    // around the sun (half-extent the larger of halo and disc by day, the moon glow by night),
    // which sets the sun-in-view flag.
    void PrepareSkyFrame(const gfxSunSettings& sun, const SkyView& view, float occlusionVisibility, float dt,
                         SkyFrame* frame);

    // The frame's sky bodies (from the level environment, the main camera and its viewport), and
    // the flares after them; nothing without a planet environment, its stage or a main camera.
    void RenderSunAndMoon();
    void RenderFlares();
    // The same from given inputs: the frame prepared, the sky bodies drawn when in view; the
    // flares planned and drawn by day. Null textures and shaders draw as the device does with
    // them (nothing on the null device's count changes).
    void DrawSkyBodies(const gfxSunSettings& sun, const SkyView& view, float occlusionVisibility, float dt);
    void DrawFlares(const gfxSunSettings& sun, const FlareView& view, float occlusionVisibility);

    // The four corners of a camera-facing quad of size s (texture corners as the quarter says),
    // and the moon's square of half-extent h facing the camera.
    static void MakeBillboard(const maVector3D& centre, float size, const maVector4D& colour, const TextureQuarter& uv,
                              BillboardVertex out[4]);
    static void MakeMoonQuad(const maVector3D& cameraPosition, const maVector3D& centre, float halfExtent,
                             const maVector4D& colour, BillboardVertex out[4]);
    static void MakeFlareQuad(const FlareQuad& quad, FlareVertex out[4]);

    static TextureQuarter GetTextureQuarter(int32_t textureName);
    // Projects a world point to screen coordinates; false behind the camera.
    static bool Project(const maMatrix4x4& viewProjection, const maVector3D& point, float* x, float* y);
    // Where the element lands on the line from the sun through the view centre; false when it
    // lies within 0.05 of the screen half-diagonal from the sun (not drawn).
    static bool PlaceFlareElement(const gfxLensFlareSettings& element, const FlareView& view, float sunX, float sunY,
                                  FlareQuad* quad);
    static bool PlaceFlareElement(float distAlongLine, float size, int32_t textureName, const maVector4D& colour,
                                  const FlareView& view, float sunX, float sunY, FlareQuad* quad);
    // A timed element's place on the line: base + rate x time, brought into -1..1 (the sun to the
    // mirrored end) by whole turns of 2.
    static float GetTimedFlarePosition(float base, float rate, float time);
    // The timed list: taken from the stage's list when it is another list or its length changed
    // (every time restarts at 0), then the active ones' times advanced by dt. Called with the sky
    // bodies' frame.
    void UpdateTimedFlares(const dbVector<gfxLensFlareTimedSettings>& list, float dt);
    // Turns the timed elements with the id on (their time restarts) or off; false when none has it.
    bool SetTimedFlareActive(int32_t id, bool active);
    const std::vector<TimedFlare>& GetTimedFlares() const { return m_timed; }
    // The flare list's quads of this frame, then the active timed elements': none by night, with
    // the sun off screen, or with the occlusion visibility at or below 0.4. Returns the number
    // written (at most capacity).
    int32_t PlanFlares(const gfxSunSettings& sun, const FlareView& view, float occlusionVisibility, FlareQuad* quads,
                       int32_t capacity) const;

    bool IsInitialised() const { return m_initialised != 0; }
    bool IsDaytime() const { return m_daytime != 0; }
    float GetCloudVisibility() const { return m_cloudVisibility; }
    float GetSmoothedVisibility() const { return m_smoothedVisibility; }
    bool IsSunInView() const { return m_sunInView != 0; }
    bool WereFlaresDrawn() const { return m_flaresDrawn != 0; }
    const maVector3D& GetSunPosition() const { return m_sunPosition; }
    const maVector4D& GetSunColour() const { return m_sunColour; }
    pmTexture* GetTexture(Texture texture) const { return m_textures[texture]; }
    const pmTexturePackChunk& GetTexturePack() const { return m_texturePack; }
    pmShader* GetSunShader() const { return m_sunShader; }
    pmShader* GetMoonShader() const { return m_moonShader; }
    pmShader* GetFlareShader() const { return m_flareShader; }
    pmVertexDecl* GetBillboardDecl() const { return m_billboardDecl; }
    pmVertexDecl* GetFlareDecl() const { return m_flareDecl; }
    void SetSunInView(bool inView) { m_sunInView = inView ? 1 : 0; }

private:
    void LoadResources(const char* folder);
    void ReleaseResources();
    // By day, with the occlusion visibility above 0.4 and the sun on screen: its screen point.
    bool GetSunOnScreen(const FlareView& view, float occlusionVisibility, float* sunX, float* sunY) const;
    // Immediate quads of the current declaration and shader.
    static void DrawBillboards(pmTexture* texture, const BillboardVertex* vertices, uint32_t count);

    pmTexturePackChunk m_texturePack;
    pmTexture* m_textures[Texture_Count] = {};
    pmShader* m_sunShader = nullptr;
    pmShader* m_moonShader = nullptr;
    pmShader* m_flareShader = nullptr;
    int32_t m_haloColourId = -1;
    pmVertexDecl* m_billboardDecl = nullptr;
    pmVertexDecl* m_flareDecl = nullptr;
    maVector3D m_sunPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector4D m_sunColour = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D m_glareColour = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    uint8_t m_flaresDrawn = 0;
    uint8_t m_initialised = 0;
    uint8_t m_daytime = 1;
    uint8_t m_sunInView = 1;
    float m_cloudVisibility = 1.0f;
    float m_smoothedVisibility = 1.0f;
    float m_flickerCounter = 0.0f;
    std::vector<TimedFlare> m_timed;
    const void* m_timedSource = nullptr;
    uint32_t m_timedSourceSize = 0;
};
