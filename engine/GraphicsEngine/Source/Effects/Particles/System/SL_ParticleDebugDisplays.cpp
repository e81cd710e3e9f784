/*
 * Draws three debug overlays for the particle system: bars showing how the heap's buckets are
 * filled, a text list of module timings, and effect names printed at their projected positions. In
 * each, a const method (Collect, Lines or Select) works out what to show and Draw puts it on
 * screen, so the content can be had without rendering. The two text overlays draw nothing until
 * Setup has given them a font. The heap bars have usable defaults from the constructor.
 */
#include "Particles/System/SL_ParticleDebugDisplays.h"

#include <cstdio>
#include <cstring>

#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "Particles/System/SL_ParticleSystem.h"

namespace
{
// Indexed by module class id, so the order must match the ids. A missing entry would leave a null
// pointer that Lines passes to a %s.
const char* const kslModuleClassTexts[slParticleModuleTimerDisplay::kClassCount] = {
    "ParticleModuleLocation", "ParticleModuleLifetime", "ParticleModuleSize", "ParticleModuleSizeOverTime",
    "ParticleModuleSizeOverVelocity", "ParticleModuleColor", "ParticleModuleColorOverTime", "ParticleModuleVelocity",
    "ParticleModuleVelocityOverTime", "ParticleModuleAcceleration", "ParticleModuleAccelerationOverTime",
    "ParticleModuleDrift", "ParticleModuleRotation", "ParticleModuleRotationRate", "ParticleModuleRotationOverTime",
    "ParticleModuleRotationRateOverTime", "ParticleModuleRotation3D", "ParticleModuleRotationRate3D",
    "ParticleModulePointAttraction", "ParticleModulePointAttractionOverTime", "ParticleModuleLineAttraction",
    "ParticleModuleCollisionPlane", "ParticleModuleNormalsGen", "ParticleModuleAlphaOverTime",
    "ParticleModuleTextureFrameRandom", "ParticleModuleTextureFrameOverTime", "ParticleModuleSuperEmitter",
    "ParticleModuleGravity", "ParticleModuleTileableVolume"};

// 0xRRGGBBAA to the 2-D writers' 0xAARRGGBB.
uint32_t slDebug_ToVertexColour(uint32_t colour)
{
    // For example 0x11223344 becomes 0x00112233 | 0x44000000 = 0x44112233.
    return (colour >> 8) | (colour << 24);
}

// Draws in list order, so later rectangles cover earlier ones. Each takes two triangles, and the
// count given to the begin call must equal the six vertices per rectangle written below.
void slDebug_DrawRects(const std::vector<slDebugRect>& rects)
{
    if (rects.empty())
        return;
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, uint32_t(rects.size()) * 6u);
    if (it == nullptr)
        return;
    for (const slDebugRect& r : rects)
    {
        const float xs[6] = {r.x, r.x + r.w, r.x, r.x + r.w, r.x + r.w, r.x};
        const float ys[6] = {r.y, r.y, r.y + r.h, r.y, r.y + r.h, r.y + r.h};
        const uint32_t colour = slDebug_ToVertexColour(r.colour);
        for (int v = 0; v < 6; ++v)
        {
            pmWrite_Float2(it, xs[v], ys[v]);
            pmWrite_Colour2D(it, colour);
            pmWrite_Float2(it, 0.0f, 0.0f);
        }
    }
    pmImmediate2D_End();
}
}  // namespace

// ---------------------------------------------------------------------------
// Heap display

slParticleSystemHeapDisplay::slParticleSystemHeapDisplay()
{
    // The colours are passed by value and stored back unchanged, so the members' own defaults
    // survive. With swap set, each bar is 0.9 wide and 0.02 high and the next one starts 0.03
    // further along y.
    Setup(0.05f, 0.05f, 0.02f, 0.9f, true, colours[Layer_Background], colours[Layer_Lines], colours[Layer_Used],
          colours[Layer_Allocations]);
}

// Width and height describe an upright bar whose blocks run along y. Swap exchanges them, runs the
// blocks along x and stacks the bars along y instead; either way the step is 1.5 bar thicknesses,
// leaving a gap of half a bar.
void slParticleSystemHeapDisplay::Setup(float x, float y, float w, float h, bool swap, uint32_t background,
                                        uint32_t lines, uint32_t used, uint32_t allocations)
{
    originX = x;
    originY = y;
    colours[Layer_Background] = background;
    colours[Layer_Lines] = lines;
    colours[Layer_Used] = used;
    colours[Layer_Allocations] = allocations;
    if (swap)
    {
        barWidth = h;
        barHeight = w;
        blocksAlongX = true;
        stepX = 0.0f;
        stepY = 1.5f * barHeight;
    }
    else
    {
        barWidth = w;
        barHeight = h;
        blocksAlongX = false;
        stepX = 1.5f * barWidth;
        stepY = 0.0f;
    }
}

std::vector<slDebugRect> slParticleSystemHeapDisplay::Collect(const slEffectSystem& system) const
{
    std::vector<slDebugRect> rects;
    const slParticleHeap& heap = system.GetHeap();
    // A layer whose colour has a zero alpha byte (the lowest one) is left out altogether.
    const bool shown[Layer_Count] = {(colours[0] & 0xFFu) != 0, (colours[1] & 0xFFu) != 0, (colours[2] & 0xFFu) != 0,
                                     (colours[3] & 0xFFu) != 0};
    const float along = blocksAlongX ? barWidth : barHeight;
    // A span [from, from + length) of the bar along the block direction, across all of it.
    auto span = [&](float x0, float y0, float from, float length, uint32_t colour) {
        if (blocksAlongX)
            rects.push_back({x0 + from * along, y0, length * along, barHeight, colour});
        else
            rects.push_back({x0, y0 + from * along, barWidth, length * along, colour});
    };
    // Every bucket's background goes in before any other layer, so it lies beneath them all, and a
    // bucket without blocks still shows an empty bar.
    if (shown[Layer_Background])
        for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
            rects.push_back({originX + float(i) * stepX, originY + float(i) * stepY, barWidth, barHeight,
                             colours[Layer_Background]});
    for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
    {
        const slParticleHeapBucket& bucket = heap.GetBucket(i);
        const float x0 = originX + float(i) * stepX, y0 = originY + float(i) * stepY;
        const uint64_t n = bucket.blockCount;
        // Also keeps the division below from dividing by zero.
        if (n == 0)
            continue;
        const float block = 1.0f / float(n);
        if (shown[Layer_Used] && bucket.usedBlocks != 0)
            for (uint64_t b = 0; b < n; ++b)
                if (bucket.IsTaken(b))
                    span(x0, y0, float(b) * block, block, colours[Layer_Used]);
        // Allocations are found by reading their headers from the region itself, so this needs a
        // region that exists, besides a non-zero allocation count.
        if (shown[Layer_Allocations] && bucket.allocationCount != 0 && bucket.regionSize != 0 &&
            bucket.regionBase != nullptr)
        {
            uint64_t end = 0;  // offset in the region where the previous allocation ends
            for (uint64_t b = 0; b < n; ++b)
            {
                const uint64_t start = b * bucket.blockSize;
                // An allocation may span several blocks, and only its first one has a header to
                // read. With blocks of 256 bytes and a total of 600 from offset 0, the blocks at
                // 256 and 512 are skipped and the one at 768 is examined next.
                if (!bucket.IsTaken(b) || start < end)
                    continue;
                // The header: the first non-zero word from the block's start is its marker.
                const uint8_t* base = bucket.regionBase + start;
                uint64_t at = 0;
                uint32_t word = 0;
                // The bound keeps a whole header inside the block, so neither the scan nor the
                // read of the size below runs past its end.
                while (at + slParticleHeap::kHeaderSize <= bucket.blockSize)
                {
                    std::memcpy(&word, base + at, 4);
                    if (word != 0)
                        break;
                    at += 4;
                }
                // A block without a marker is passed over with the end unchanged, so the following
                // block is still examined.
                if (word != slParticleHeap::kMarker || at + slParticleHeap::kHeaderSize > bucket.blockSize)
                    continue;
                uint32_t total = 0;
                std::memcpy(&total, base + at + 8, 4);
                const uint64_t offset = start + at;
                // Measured in bytes of the region, not in blocks: in a region of 4096 bytes, an
                // allocation of 512 at offset 1024 starts at 0.25 of the bar and covers 0.125 of
                // it.
                span(x0, y0, float(offset) / float(bucket.regionSize), float(total) / float(bucket.regionSize),
                     colours[Layer_Allocations]);
                end = start + total;
            }
        }
        if (shown[Layer_Lines])
        {
            // A thin line across the bar at every block's start.
            const float thin = 0.1f * block;
            for (uint64_t b = 0; b < n; ++b)
                span(x0, y0, float(b) * block, thin, colours[Layer_Lines]);
        }
    }
    return rects;
}

void slParticleSystemHeapDisplay::Draw(const slEffectSystem& system) const
{
    slDebug_DrawRects(Collect(system));
}

// ---------------------------------------------------------------------------
// Module timer display

const char* slParticleModuleTimerDisplay::GetClassText(int32_t classId)
{
    // An id outside the table gives an empty string, never null, so the result can be printed
    // directly.
    return classId >= 0 && classId < kClassCount ? kslModuleClassTexts[classId] : "";
}

void slParticleModuleTimerDisplay::Setup(pmFont* given, float x, float y, float width, float height, int32_t regionA,
                                         int32_t regionB, bool all)
{
    font = given;
    region = {x, y, width, height, regionA, uint32_t(regionB)};
    showAll = all;
    // Setup puts the scale back to 1, so another scale has to be set after it.
    SetScale(1.0f);
}

std::vector<std::string> slParticleModuleTimerDisplay::Lines() const
{
    std::vector<std::string> lines;
    for (int32_t c = 0; c < kClassCount; ++c)
    {
        // Only the first value decides: a class with a second value alone stays hidden unless all
        // are shown. The negated comparison hides a NaN as well.
        if (!showAll && !(first[c] > 0.0f))
            continue;
        char text[160];
        std::snprintf(text, sizeof(text), "%s %1.8f / %1.8f", kslModuleClassTexts[c], double(first[c]),
                      double(second[c]));
        lines.emplace_back(text);
    }
    return lines;
}

void slParticleModuleTimerDisplay::Draw() const
{
    if (font == nullptr)
        return;
    // Copied by value so that the font gets its former region back after the lines are printed,
    // and other text using the font is not confined to this one.
    const pmTextRegion saved = *pmFont_GetRegion(font);
    pmFont_SetRegion(font, &region);
    const float lineHeight = 1.1f * pmFont_GetLineHeight(font) * scaleY;
    float y = region.y;
    for (const std::string& line : Lines())
    {
        const pmTextTransform transform = {region.x, y, scaleX, scaleY, 0.0f};
        pmFont_SetColorTableEntry(font, 0, colour);
        pmFont_PrintA(font, &transform, line.c_str(), -1, 0);
        y += lineHeight;
    }
    pmFont_SetRegion(font, &saved);
}

// ---------------------------------------------------------------------------
// Effect names

void slParticleEffectNameRender::Setup(pmFont* given, uint32_t textColour, float textScale)
{
    font = given;
    colour = textColour;
    scale = textScale;
}

// Keeps submitted, unfinished instances strictly nearer to the camera than the range, comparing
// squares to avoid a root. The pointers are borrowed from the system, so use the list before
// instances can be destroyed.
std::vector<const slEffectInstance*> slParticleEffectNameRender::Select(const slEffectSystem& system,
                                                                        const maVector3D& camera) const
{
    std::vector<const slEffectInstance*> named;
    for (uint32_t i = 0; i < system.GetInstanceCount(); ++i)
    {
        const slEffectInstance* instance = system.GetLiveInstance(i);
        if (instance->IsFinished() || (instance->GetFlags() & slEffectInstanceFlag_Submitted) == 0)
            continue;
        const float* p = instance->GetPosition();
        const float dx = p[0] - camera.x, dy = p[1] - camera.y, dz = p[2] - camera.z;
        if (!(dx * dx + dy * dy + dz * dz < range * range))
            continue;
        named.push_back(instance);
    }
    return named;
}

// The camera position only decides which effects are near enough; where a name lands comes from
// viewProjection, which must therefore hold the current view before this is called.
void slParticleEffectNameRender::Draw(const slEffectSystem& system, float cameraX, float cameraY, float cameraZ) const
{
    if (font == nullptr)
        return;
    const float width = float(pmRenderControl_GetViewportWidth()), height = float(pmRenderControl_GetViewportHeight());
    for (const slEffectInstance* instance : Select(system, maVector3D(cameraX, cameraY, cameraZ)))
    {
        const float* p = instance->GetPosition();
        const maMatrix4x4& m = viewProjection;
        // Row vector times matrix, with the translation in the fourth row. Clip z is not computed
        // because the text needs no depth.
        const float cx = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
        const float cy = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
        const float cw = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
        // A point at or behind the camera plane would divide by zero or come out mirrored on the
        // screen.
        if (!(cw > 0.0f))
            continue;
        // Maps -1..1 to pixels, with y flipped because it points up in clip space and down on the
        // screen. On a 1920 by 1080 viewport, (0.5, 0.5) lands at (1440, 270).
        const float sx = (cx / cw * 0.5f + 0.5f) * width, sy = (0.5f - cy / cw * 0.5f) * height;
        pmFont_SetScaleAndRenderStates(font, scale * 0.5f, -1.0f, -1.0f);
        pmFont_PrintAt(font, instance->GetPrototype() != nullptr ? instance->GetPrototype()->GetName() : "", sx, sy,
                       colour);
    }
}
