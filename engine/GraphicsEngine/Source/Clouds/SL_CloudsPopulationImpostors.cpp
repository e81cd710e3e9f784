// The population's side of the impostors: which cloud in which tile gets one, when it is
// rendered again, and the per-frame update that renders them into their sheets.

#include <cmath>

#include "PM_Viewport.h"
#include "SL_Cloud.h"
#include "SL_CloudImpostors.h"
#include "SL_CloudManager.h"
#include "SL_Clouds.h"
#include "SL_PrimitiveDraw.h"
#include "SL_CloudsPopulation.h"
#include "Tracing/CR_Log.h"

namespace
{
// Resets a record to the state of a cloud that has no impostor in its tile, with slot -1. Without
// an impostor manager there is nothing to hand back, but the record is still cleared.
void cpopForget(slCloudsTileRecord& record, slCloudImpostors* impostors)
{
    // The slot must go back before its index is overwritten below, since the record's index is
    // what names it for release.
    if (record.impostorSlot >= 0 && impostors != nullptr)
        impostors->ReleaseSlot(record.impostorSlot);
    record.impostorSlot = -1;
    record.hasImpostor = 0;
    record.needsRender = 0;
    record.rendered = 0;
}
}  // namespace

// Walks the same tile order and lists as UpdateImpostors, so it reaches the records through the
// tiles in use: all nine when tiling, otherwise the first entry of the order.
void slCloudsPopulation::Release_AllImpostors_()
{
    slCloudImpostors* impostors = slCloudImpostors::GetInstance();
    for (uint32_t t = 0; t < GetTileOrderCount(); ++t)
    {
        // An order entry outside 0 .. 8 falls back to tile 0, which keeps the list and record
        // indexing in range.
        const uint32_t tile = m_tileOrder[t] < uint32_t(slCloudsPopulation_TileCount) ? m_tileOrder[t] : 0u;
        for (uint32_t i = 0; i < m_tileCounts[tile]; ++i)
            if (slCloudsSlot* slot = m_tileLists[tile] ? m_tileLists[tile][i].Get() : nullptr)
                cpopForget(slot->tiles[tile], impostors);
    }
    crLog_Info("!- slCloudsPopulation::Release_AllImpostors_\n");
}

// Works in three steps: measure the sphere from the eye, decide whether the record's slot can
// stay, then store the new view in the slot or give the slot up. Nothing is rendered here; the
// caller reads needsRender and spends its budget.
void slCloudsPopulation::SelectImpostor(slCloudsTileRecord& record, const maAlignedBox& box, float puffReach,
                                        maBoundingSphere& sphere, bool force)
{
    slCloudImpostors* impostors = slCloudImpostors::GetInstance();
    slCloudImpostorSettings& settings = slCloudImpostors_GetSettings();
    const float sheetSize = float(slCloudImpostors::k_sheetSize);
    // Written into the shared settings on each call, so a value set elsewhere does not last; the
    // texel size below is therefore a fraction of a whole sheet.
    settings.maximumTexels = sheetSize;
    const maVector3D eye = impostors != nullptr ? impostors->GetCameraPosition() : m_view->position;
    const maVector3D up = impostors != nullptr ? impostors->GetCameraUp()
                                               : maVector3D(m_view->camera.m[1][0], m_view->camera.m[1][1],
                                                            m_view->camera.m[1][2]);
    const maVector3D centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f);
    const float halfDiagonal = maVector3D::Length(slPrim_Sub(box.max, box.min)) * 0.5f;
    // The puff term wins once it passes 15% of the half diagonal: with a half diagonal of 100, a
    // scaled reach of 10 gives 115 and one of 30 gives 130.
    const float radius = std::fmax(halfDiagonal * 1.15f, halfDiagonal + puffReach * slClouds_SpriteCornerScale);
    sphere.centre = centre;
    sphere.radius = radius;
    const maVector3D toCentre = slPrim_Sub(centre, eye);
    const float d = maVector3D::Length(toCentre);
    maVector3D forward = toCentre;
    // With the eye practically at the centre the division is skipped; the near distance is then
    // negative for a box of any real size, so the unnormalised direction is not stored.
    if (d > 1.1920929e-07f)
        forward = maVector3D(toCentre.x / d, toCentre.y / d, toCentre.z / d);
    const maVector3D right = slPrim_Normalised(slPrim_Cross(up, forward));
    // Both inputs are perpendicular unit vectors, so this one needs no normalising.
    const maVector3D upDash = slPrim_Cross(forward, right);
    const float nearDistance = d - radius;
    const float farDistance = d + radius;
    const bool inside = nearDistance <= 0.0f || farDistance <= 0.0f;
    // Half size of the view window on the near plane, chosen so that it spans the radius at the
    // centre's distance. With d = 100 and radius = 20 the near distance is 80 and h is 16, which
    // widens to 20 at distance 100.
    const float h = d > 0.0f ? nearDistance * radius / d : 0.0f;
    const float texels = d > 0.0f ? std::ceil(2.0f * radius / d * settings.scale * settings.maximumTexels) : 0.0f;
    bool render = false;
    if (!inside && impostors != nullptr)
    {
        const float cellTexels = sheetSize / float(slCloudImpostors::k_cells);
        int32_t cellsWide = int32_t(std::ceil(texels / cellTexels));
        int32_t cellsHigh = cellsWide;
        cellsWide = cellsWide < 2 ? 1 : cellsWide;
        cellsHigh = cellsHigh < 2 ? 1 : cellsHigh;
        if (record.impostorSlot < 0)
        {
            record.impostorSlot = impostors->AllocateSlot(cellsWide, cellsHigh);
            render = true;
        }
        else
        {
            const slCloudImpostorSlot& slot = impostors->GetSlot(record.impostorSlot);
            const int32_t clampedWide = cellsWide > slCloudImpostors::k_cells ? slCloudImpostors::k_cells : cellsWide;
            const int32_t clampedHigh = cellsHigh > slCloudImpostors::k_cells ? slCloudImpostors::k_cells : cellsHigh;
            // Compared with the clamped size, because a slot cannot span more cells than its sheet
            // has.
            if (slot.cellsWide != clampedWide || slot.cellsHigh != clampedHigh)
            {
                // The new slot is taken before the old one is released, so a failed allocation
                // leaves the cloud with its present impostor.
                const int32_t fresh = impostors->AllocateSlot(cellsWide, cellsHigh);
                if (fresh >= 0)
                {
                    impostors->ReleaseSlot(record.impostorSlot);
                    record.impostorSlot = fresh;
                    render = true;
                }
            }
            else if (!record.needsRender)
            {
                // Only growth counts: a slot stored at 100 texels is redone from 117 up, while a
                // shrinking cloud keeps its image until its cell count changes.
                if (texels > slot.widthTexels + 16.0f || texels > slot.heightTexels + 16.0f)
                    render = true;
                else
                {
                    const maVector3D a = slPrim_Sub(slot.nearCentre, eye);
                    const maVector3D b = slPrim_Sub(slot.farCentre, eye);
                    const float la = maVector3D::Length(a);
                    const float lb = maVector3D::Length(b);
                    // The stored near point is now farther than the far one, so the eye has moved
                    // round towards the back of the cloud.
                    if (la > lb)
                        render = true;
                    else if (la > 0.0f && lb > 0.0f)
                    {
                        // Both points lay on one ray from the eye when stored, so the angle
                        // between them measures parallax since then. Stored at 80 and 120 units, a
                        // sideways move of 10 separates them by about 0.041 radians.
                        const float dot = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
                        // Rounding can bring the cosine to 1 or just past it, where acos gives
                        // zero or NaN; that counts as no turn.
                        if (std::fabs(dot) < 1.0f && std::acos(dot) >= settings.regenerationAngle)
                            render = true;
                    }
                }
            }
        }
    }
    // A render still owed from an earlier frame is not lost by this, because rendered stays 0 and
    // the caller tests that too.
    record.needsRender = 0;
    // Inside the sphere, or with no slot to be had, the record ends without an impostor.
    if (inside || impostors == nullptr || record.impostorSlot < 0)
    {
        if (record.impostorSlot >= 0 && impostors != nullptr)
            impostors->ReleaseSlot(record.impostorSlot);
        record.impostorSlot = -1;
    }
    else if (render || force)
    {
        // Records the view the image will be made from; later calls compare the eye and size
        // against these values.
        slCloudImpostorSlot& slot = impostors->EditSlot(record.impostorSlot);
        slot.widthTexels = texels;
        slot.heightTexels = texels;
        slot.nearDistance = nearDistance;
        slot.farDistance = farDistance;
        slot.nearCentre = maVector3D(eye.x + forward.x * nearDistance, eye.y + forward.y * nearDistance,
                                     eye.z + forward.z * nearDistance);
        slot.farCentre = maVector3D(eye.x + forward.x * farDistance, eye.y + forward.y * farDistance,
                                    eye.z + forward.z * farDistance);
        slot.projectionKind = 1;
        slot.eye = eye;
        slot.forward = forward;
        slot.right = right;
        slot.up = upDash;
        slot.centre = centre;
        slot.left = -h;
        slot.bottom = -h;
        slot.rightExtent = h;
        slot.top = h;
        slot.halfWidth = radius;
        slot.halfHeight = radius;
        record.needsRender = 1;
        record.rendered = 0;
    }
    record.hasImpostor = record.impostorSlot != -1 ? 1 : 0;
}

// Requires a view, and tile lists already built, since it visits clouds through them.
void slCloudsPopulation::UpdateImpostors()
{
    // Handled ahead of the update test, so a release also works while updating is switched off.
    if (slClouds_ControlFlags & slCloudsControl_ReleaseImpostors)
    {
        Release_AllImpostors_();
        slClouds_ControlFlags &= ~uint32_t(slCloudsControl_ReleaseImpostors);
    }
    const uint32_t ring = slClouds_FrameStats.ring % 5;
    // Zeroed before the early return, so a frame without updates counts none.
    slClouds_FrameStats.impostorsRendered[ring] = 0;
    if (!(slClouds_ControlFlags & slCloudsControl_UpdateImpostors))
        return;
    const maVector3D camera = m_view->position;
    const bool force = (slClouds_ControlFlags & (slCloudsControl_RerenderOnce | slCloudsControl_RerenderAlways)) != 0 ||
                       slClouds_ForceRegeneration;
    // Can be cleared before the loop: forced records over the budget keep rendered at 0 and are
    // picked up in later frames.
    slClouds_ControlFlags &= ~uint32_t(slCloudsControl_RerenderOnce);
    slCloudImpostors* impostors = slCloudImpostors::GetInstance();
    const slCloudImpostorSettings& settings = slCloudImpostors_GetSettings();
    for (uint32_t t = 0; t < GetTileOrderCount(); ++t)
    {
        const uint32_t tile = m_tileOrder[t] < uint32_t(slCloudsPopulation_TileCount) ? m_tileOrder[t] : 0u;
        const maVector3D offset = GetTileOffset(int32_t(tile));
        maMatrix4x4 translation;
        maMatrix4x4_MakeTranslation(&translation, offset);
        // Stays pushed for the whole tile, so the loop below may skip clouds but must not return
        // before the pop.
        pmMatrixStack_PushSetMatrix(&translation);
        for (uint32_t i = 0; i < m_tileCounts[tile]; ++i)
        {
            slCloudsSlot* slot = m_tileLists[tile] ? m_tileLists[tile][i].Get() : nullptr;
            if (slot == nullptr || !slot->cloud)
                continue;
            slCloudsTileRecord& record = slot->tiles[tile];
            const maAlignedBox& bounds = slot->cloud->GetWorldBounds();
            // The cloud's own bounds are untiled; the copy is shifted by the same offset as the
            // matrix.
            maAlignedBox box = {maVector3D(bounds.min.x + offset.x, bounds.min.y + offset.y, bounds.min.z + offset.z),
                                maVector3D(bounds.max.x + offset.x, bounds.max.y + offset.y, bounds.max.z + offset.z)};
            maBoundingSphere sphere = {
                maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f),
                maVector3D::Length(slPrim_Sub(box.max, box.min)) * 0.5f};
            const float distance = maVector3D::Length(slPrim_Sub(sphere.centre, camera));
            // The slot is given up at once, so a cloud that comes back into view or range has to
            // be allocated and rendered again.
            if (!slot->visible[tile] || distance <= settings.startDistance)
            {
                cpopForget(record, impostors);
                continue;
            }
            SelectImpostor(record, box, slot->cloud->GetPuffReach(), sphere, force);
            const bool waiting = record.needsRender || (record.hasImpostor && !record.rendered);
            // The budget is shared by all tiles and spent in list order; only
            // slClouds_ForceRegeneration overrides it, not the rerender control bits.
            if (waiting && (slClouds_FrameStats.impostorsRendered[ring] < settings.budgetPerFrame ||
                            slClouds_ForceRegeneration))
            {
                if (record.impostorSlot >= 0 && impostors != nullptr)
                    impostors->RenderSlot(record.impostorSlot, *slot);
                record.rendered = 1;
                record.needsRender = 0;
                ++slClouds_FrameStats.impostorsRendered[ring];
            }
        }
        pmMatrixStack_PopMatrix();
    }
    // Not reached by the early return, so a request made while updates are off stays pending.
    slClouds_ForceRegeneration = false;
}
