#pragma once
// Depth-ordered drawing: points pushed with a draw callback, sorted by their key when the
// phase renders (far to near, near to far, or as pushed).

#include <cstdint>
#include <vector>

#include "Maths/MA_Geometry.h"

typedef void (*slSortedRenderCallback)(void* userData, int32_t argument);

enum slSortMode : int32_t
{
    slSortMode_None = 0,
    slSortMode_FarToNear = 1,
    slSortMode_NearToFar = 2,
};

struct slSortedRenderItem
{
    maVector3D boundsMin;
    maVector3D boundsMax;
    maVector3D centre;
    void* userData;
    slSortedRenderCallback callback;
    int32_t argument;
};

struct slSortedRenderEntry
{
    int32_t itemIndex;
    float key;
};

struct slSortedRenderList
{
    explicit slSortedRenderList(uint32_t capacity);
    ~slSortedRenderList();
    slSortedRenderList(const slSortedRenderList&) = delete;
    slSortedRenderList& operator=(const slSortedRenderList&) = delete;
    void CopyFrom(const slSortedRenderList& other);

    uint32_t spare[2] = {0, 0};
    uint32_t capacity;
    std::vector<slSortedRenderEntry> entries;
    slSortedRenderItem* items;
};

class slSortedRenderPhase
{
public:
    slSortedRenderPhase() = default;
    ~slSortedRenderPhase();
    slSortedRenderPhase(const slSortedRenderPhase&) = delete;
    slSortedRenderPhase& operator=(const slSortedRenderPhase&) = delete;

    // A second Init is a fatal error.
    void Init(uint32_t capacity, int32_t mode);
    // The admission test: false (with a rate-limited warning) when full or the point has a NaN.
    bool Push(const maVector3D& point);
    // Key: depth in front of the camera along the key plane.
    bool PushPoint(slSortedRenderCallback callback, void* userData, int32_t argument, const maVector3D& point);
    // Key: distance from the camera position.
    bool PushPointByDistance(slSortedRenderCallback callback, void* userData, int32_t argument,
                             const maVector3D& point);
    void Clear();
    void SetView(const maPlane planes[6], const maVector3D& position);
    // Sorts a copy of what was pushed and calls the callbacks in order; the pushes stay.
    void Render();

    uint32_t GetCount() const { return m_collect != nullptr ? static_cast<uint32_t>(m_collect->entries.size()) : 0; }
    uint32_t GetCapacity() const { return m_collect != nullptr ? m_collect->capacity : 0; }
    int32_t GetMode() const { return m_mode; }

private:
    void Append(slSortedRenderCallback callback, void* userData, int32_t argument, const maVector3D& point, float key);

    maVector3D m_cameraPosition{0.0f, 0.0f, 0.0f};
    maPlane m_planes[6] = {};
    maPlane m_keyPlane = {};
    int32_t m_mode = slSortMode_FarToNear;
    slSortedRenderList* m_collect = nullptr;
    slSortedRenderList* m_render = nullptr;
};
