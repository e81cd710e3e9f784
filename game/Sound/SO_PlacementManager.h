#pragma once
// Sound placements of a mission: looping sounds at a point, over a horizontal rectangle, along a
// line, inside a box or around a sphere. Each active placement plays while the listener is within
// its sound's audible range, heard from the point of its shape nearest to the listener. Scripts
// switch placements on and off by id; checkpoints keep the on/off states. Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Sound;
class SoundProperties;
} // namespace SNV
class utlSerializer;
class utlXmlElement;

class soPlacementManager : public crSingleton<soPlacementManager>, public soLevelManagerStamp
{
public:
    static constexpr int32_t kCapacity = 32;

    // Receives one debug line (from, to, colour red, green, blue, alpha).
    using DebugLine = void (*)(const maVector3D& from, const maVector3D& to, const float* colour, void* user);
    // Opaque blue.
    static constexpr float kDebugColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr int32_t kDebugSphereSegments = 16;

    class soPlacement
    {
    public:
        soPlacement() = default;
        virtual ~soPlacement() = default;
        soPlacement(const soPlacement&) = delete;
        soPlacement& operator=(const soPlacement&) = delete;

        // The point of the shape nearest to the listener.
        virtual maVector3D GetSoundPosition(const maVector3D& listener) const;
        // The shape's lines in the colour: the point's 2 x 2 x 2 box (every shape's twelve box
        // edges come the same way).
        virtual void DebugDraw(DebugLine line, void* user, const float* colour) const;

        uint8_t isStreamed = 0;
        uint8_t active = 0;
        int32_t placementId = -1;
        SNV::Sound* sound = nullptr;
        SNV::SoundProperties* properties = nullptr;
        maVector3D position{0.0f, 0.0f, 0.0f};
    };

    class soPointPlacement : public soPlacement
    {
    };

    // Horizontal whatever its axis: x and z extents.
    class soPlanePlacement : public soPlacement
    {
    public:
        maVector3D GetSoundPosition(const maVector3D& listener) const override;
        // The flat box of the extents at the position's height.
        void DebugDraw(DebugLine line, void* user, const float* colour) const override;
        float dimensions[2] = {0.0f, 0.0f};
    };

    // From the position to position + offset.
    class soLinePlacement : public soPlacement
    {
    public:
        maVector3D GetSoundPosition(const maVector3D& listener) const override;
        void DebugDraw(DebugLine line, void* user, const float* colour) const override;
        maVector3D offset{0.0f, 0.0f, 0.0f};
    };

    // Full extents, centred on the position.
    class soBoxPlacement : public soPlacement
    {
    public:
        maVector3D GetSoundPosition(const maVector3D& listener) const override;
        void DebugDraw(DebugLine line, void* user, const float* colour) const override;
        maVector3D dimensions{10.0f, 10.0f, 10.0f};
    };

    class soSpherePlacement : public soPlacement
    {
    public:
        maVector3D GetSoundPosition(const maVector3D& listener) const override;
        // Three great circles (about x, y and z) of kDebugSphereSegments lines each.
        void DebugDraw(DebugLine line, void* user, const float* colour) const override;
        float radius = 0.0f;
    };

    soPlacementManager();
    ~soPlacementManager() override;
    soPlacementManager(const soPlacementManager&) = delete;
    soPlacementManager& operator=(const soPlacementManager&) = delete;

    // Reads every child of the mission's placements element whose tag names a shape.
    void CreatePlacements(const utlXmlElement* placements);
    // The first placement of that id: false when it is already in that state, or none has it.
    bool ActivatePlacement(int32_t placementId);
    bool DeactivatePlacement(int32_t placementId);
    // Starts, stops, places and releases the placements' sounds (listener 0, effects category).
    void Update();
    // Releases every placement's sound.
    void Reset();
    // One byte per placement, its active flag, in placement order.
    void Serialise(utlSerializer& serializer);
    // Every placement in the debug colour, through the line given (the debug line drawer when
    // null).
    void DebugDraw(DebugLine line = nullptr, void* user = nullptr) const;

    int32_t GetPlacementCount() const { return m_count; }
    soPlacement* GetPlacement(int32_t index) const
    {
        return index >= 0 && index < m_count ? m_placements[index] : nullptr;
    }

    // Decimal text without the process locale: the leading numeric part, 0 when there is none.
    static float ParseNumber(const char* text);

private:
    soPlacement* m_placements[kCapacity] = {};
    int32_t m_count = 0;
};

// What the scripts call: false while there is no placement manager.
bool soPlacement_Activate(int32_t placementId);
bool soPlacement_Deactivate(int32_t placementId);
