/*
 * Collects draw callbacks with a float key and replays them in key order. A push writes an item
 * and a small index-and-key entry into the collecting list; Render copies that list into a second
 * one and sorts the entries there, so the pushes stay until Clear. Keys are computed at push time
 * from the stored plane and camera position, so SetView must come before the pushes it should
 * affect, and Init before both lists exist.
 */
#include "SL_SortedRenderPhase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"

namespace
{
// Shared by all phase objects, so the repeat counts given to the log cover every phase together.
int32_t s_slPhaseLimitCount = 0;
int32_t s_slPhaseNaNCount = 0;
} // namespace

slSortedRenderList::slSortedRenderList(uint32_t capacity_)
    : capacity(capacity_), items(new slSortedRenderItem[capacity_]())
{
    entries.reserve(capacity_);
}

slSortedRenderList::~slSortedRenderList()
{
    delete[] items;
}

void slSortedRenderList::CopyFrom(const slSortedRenderList& other)
{
    // Entries index the items pushed so far, which are the first ones; the rest are never read.
    entries = other.entries;
    // With 3 pushes into a capacity of 1000, three items are copied, not a thousand.
    const size_t used = std::min<size_t>(entries.size(), capacity);
    std::memcpy(static_cast<void*>(items), other.items, sizeof(slSortedRenderItem) * used);
}

slSortedRenderPhase::~slSortedRenderPhase()
{
    delete m_collect;
    delete m_render;
}

void slSortedRenderPhase::Init(uint32_t capacity, int32_t mode)
{
    m_mode = mode;
    if (m_collect != nullptr || m_render != nullptr)
    {
        crDebug_FatalError("slSortedRenderPhase::Init() called twice on the one object!!!");
        return;
    }
    m_collect = new slSortedRenderList(capacity);
    m_render = new slSortedRenderList(capacity);
}

bool slSortedRenderPhase::Push(const maVector3D& point)
{
    // A phase without Init counts as full: the push is refused and the warning shows a limit of 0.
    if (m_collect == nullptr || m_collect->entries.size() >= m_collect->capacity)
    {
        crLog_WarningRepeated(++s_slPhaseLimitCount,
                              "Number of objects pushed onto slSortedRenderPhase have reached limit (%i)\n",
                              static_cast<int>(GetCapacity()));
        return false;
    }
    // A NaN point would give a NaN key, which compares false both ways and breaks the strict
    // ordering std::sort requires.
    if (std::isnan(point.x) || std::isnan(point.y) || std::isnan(point.z))
    {
        crLog_WarningRepeated(++s_slPhaseNaNCount, "Rejecting NaN object in slSortedRenderPhase::Push\n");
        return false;
    }
    return true;
}

void slSortedRenderPhase::Append(slSortedRenderCallback callback, void* userData, int32_t argument,
                                 const maVector3D& point, float key)
{
    // The entry count before the push is also the next free item. There is no bounds check here,
    // so Push must have accepted the point first.
    const int32_t index = static_cast<int32_t>(m_collect->entries.size());
    m_collect->entries.push_back(slSortedRenderEntry{index, key});
    slSortedRenderItem& item = m_collect->items[index];
    item.boundsMin = item.boundsMax = item.centre = point;
    item.userData = userData;
    item.callback = callback;
    item.argument = argument;
}

bool slSortedRenderPhase::PushPoint(slSortedRenderCallback callback, void* userData, int32_t argument,
                                    const maVector3D& point)
{
    if (!Push(point))
        return false;
    Append(callback, userData, argument, point, maPlane_DistanceToPoint(point, m_keyPlane));
    return true;
}

bool slSortedRenderPhase::PushPointByDistance(slSortedRenderCallback callback, void* userData, int32_t argument,
                                              const maVector3D& point)
{
    if (!Push(point))
        return false;
    maVector3D offset;
    maVector3D::Subtract(&offset, point, m_cameraPosition);
    Append(callback, userData, argument, point, maVector3D::Length(offset));
    return true;
}

void slSortedRenderPhase::Clear()
{
    if (m_collect != nullptr)
        m_collect->entries.clear();
}

void slSortedRenderPhase::SetView(const maPlane planes[6], const maVector3D& position)
{
    m_cameraPosition = position;
    std::memcpy(m_planes, planes, sizeof(m_planes));
    m_keyPlane = planes[4];
}

void slSortedRenderPhase::Render()
{
    if (m_collect == nullptr)
        return;
    m_render->CopyFrom(*m_collect);
    std::vector<slSortedRenderEntry>& entries = m_render->entries;
    // Any other mode keeps the push order. Far to near, keys 2, 9, 5 are drawn as 9, 5, 2;
    // std::sort is not stable, so equal keys may come out in either order.
    if (m_mode == slSortMode_FarToNear)
        std::sort(entries.begin(), entries.end(),
                  [](const slSortedRenderEntry& a, const slSortedRenderEntry& b) { return a.key > b.key; });
    else if (m_mode == slSortMode_NearToFar)
        std::sort(entries.begin(), entries.end(),
                  [](const slSortedRenderEntry& a, const slSortedRenderEntry& b) { return a.key < b.key; });
    for (const slSortedRenderEntry& entry : entries)
    {
        const slSortedRenderItem& item = m_render->items[entry.itemIndex];
        if (item.callback != nullptr)
            item.callback(item.userData, item.argument);
    }
}
