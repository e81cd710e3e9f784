// Reads each input as a UI movie file (swap byte first), with every kind of the kind table
// registered, and "tstResource" of the test movies reading a word and a text. A movie that loads
// has its commands and characters used: sprites count their frames and buttons check every event
// against their clip actions; shapes are hit-tested, their paths, fills and texture coordinates
// read and their edges walked down their scanlines; texts find their fonts and fonts their glyphs;
// bitmaps hand every pixel byte to a texture function that reads them all. One that fails leaves
// the animation empty.

#include "SF_RecordReader.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_FrameCommands.h"
#include "UI/Resources/QLN_ResourceKinds.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Quiet(const char*) {}

// The address of this record is what tells the test type from the kinds of the table, both in
// SerialiseResource and in m_type.
const utlRTTI s_fuzzResourceType("tstResource", &qlnTypeIdentity::Resource);

// One class serves the test type and every table row that has no reader of its own, so GetType
// answers with m_type, set at creation, and not with a type fixed by the class. Link keeps the
// animation so that the walk can check that linking took place.
class FuzzResource : public qlnResource
{
public:
    const utlRTTI* GetType() const override { return m_type; }
    void Link(qlnAnimation* animation) override { m_owner = animation; }
    const utlRTTI* m_type = &s_fuzzResourceType;
    uint32_t m_value = 0;
    uint32_t m_later = 0;
    crString m_text;
    qlnAnimation* m_owner = nullptr;
};

class FuzzCommand : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::PindrelCommand; }
    uint32_t m_value = 0;
};

// Reads one word, then a text for the test type, or a second word for other kinds from block
// version 2 on: a version 1 block takes 4 bytes and a version 2 block 8. The cast holds because
// this function is registered only together with creators that make a FuzzResource.
sfStream& SerialiseResource(sfStream& reader, sfSerialisable* object)
{
    auto* resource = static_cast<FuzzResource*>(object);
    sfRecord_ReadU32(reader, resource->m_value);
    if (resource->m_type == &s_fuzzResourceType)
        sfRecord_ReadString(reader, resource->m_text);
    else if (reader.GetBlockVersion() >= 2)
        sfRecord_ReadU32(reader, resource->m_later);
    return reader;
}

sfStream& SerialiseCommand(sfStream& reader, sfSerialisable* object)
{
    sfRecord_ReadU32(reader, static_cast<FuzzCommand*>(object)->m_value);
    return reader;
}

int s_texture = 0;
// Volatile, so the compiler cannot drop the loop in MakeTexture that reads the pixels.
volatile uint32_t s_sum = 0;

// Touches all of the size it is told, so a size larger than the pixel store shows as a read past
// it. Every texture gets the same address as its handle, and ReleaseTexture accepts nothing else,
// null included.
void* MakeTexture(const char*, uint32_t, uint32_t, uint32_t, const void* pixels, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        sum += static_cast<const uint8_t*>(pixels)[i];
    s_sum = s_sum + sum;
    return &s_texture;
}

void ReleaseTexture(void* texture)
{
    if (texture != &s_texture)
        std::abort();
}

// The casts are tried one after another, not as exclusive cases. A static text calls this function
// again for each glyph outline it can reach.
void UseShape(const qlnShape& shape)
{
    shape.HitTest(shape.m_bounds[0], shape.m_bounds[1]);
    shape.HitTest(0.5f, -0.5f);
    if (auto* bitmapShape = dynamic_cast<const qlnBitmapShape*>(&shape))
        for (uint32_t path = 0; path < bitmapShape->GetPathCount(); ++path)
        {
            bitmapShape->GetFillBitmap(path);
            for (int32_t j = 0; j < bitmapShape->GetEdgeCount(path); ++j)
            {
                float u = 0, v = 0;
                bitmapShape->GetPoint(path, uint32_t(j));
                bitmapShape->GetTextureCoordinate(path, uint32_t(j), u, v);
            }
        }
    if (auto* rasterised = dynamic_cast<const qlnRasterisedShape*>(&shape))
    {
        if (rasterised->GetEdges().size() > qlnRasterisedShape::MaxEdges)
            std::abort();
        // The walker works on its own copy, while the loop below goes over the shape's edges in
        // their stored order. The heights are therefore not sorted: edges 5 to 9 and then 2 to 4
        // call Advance with 5, 9, 2, 4, so the walker must also cope with going back up.
        std::vector<qlnEdge> edges = rasterised->GetEdges();
        qlnScanlineWalker walker(edges);
        for (const qlnEdge& edge : rasterised->GetEdges())
            for (float y : {edge.y0, edge.y1})
            {
                walker.Advance(y);
                for (const qlnScanlineWalker::Crossing& crossing : walker.GetCrossings(y))
                    rasterised->GetColour(qlnScanlineWalker::FillLow(*crossing.edge));
            }
        // Only the edges are carried over, so the bounds have to be worked out from them alone,
        // even when there are none.
        qlnRasterisedShape copy;
        copy.m_edges = rasterised->GetEdges();
        copy.UpdateBounds();
    }
    // A run whose font is not found is skipped, as is a glyph index for which the font gives no
    // outline; both can come from the file.
    if (auto* text = dynamic_cast<const qlnStaticText*>(&shape))
        for (uint32_t run = 0; run < text->GetRunCount(); ++run)
            if (const qlnFont* font = text->GetFont(run))
                for (const qlnStaticText::Glyph& glyph : text->m_runs[run].m_glyphs)
                    if (const qlnVectorShape* outline = font->GetGlyphShape(glyph.m_index))
                        UseShape(*outline);
    if (auto* field = dynamic_cast<const qlnDynamicText*>(&shape))
        field->GetFont();
}

// A creator takes no arguments, so the row is fixed at compile time: Create<3> makes a resource
// whose m_type is that of qlnKinds[3].
template <int Index>
sfSerialisable* Create()
{
    auto* resource = new FuzzResource;
    resource->m_type = qlnKinds[Index].m_type;
    return resource;
}

// The sequence must run from 0 to qlnKindCount - 1, so that creates[i] belongs to row i; for three
// rows the array would be Create<0>, Create<1>, Create<2>.
template <int... Index>
void RegisterResourceRows(std::integer_sequence<int, Index...>)
{
    const sfTypeRegistry::CreateFunction creates[] = {&Create<Index>...};
    for (int i = 0; i < qlnKindCount; ++i)
    {
        const qlnKindVersions& kind = qlnKinds[i];
        // Kinds already registered keep their real readers, which is why qlnRegisterResourceTypes
        // has to run first.
        if (sfTypeRegistry::Instance().FindByName(kind.m_type->GetName()) != nullptr)
            continue;
        // Commands need an object derived from qlnCommand, which FuzzResource is not.
        if (kind.m_type == &qlnTypeIdentity::PindrelCommand)
            sfTypeRegistry::Instance().Register(kind.m_type, kind.m_current, kind.m_minimum, &SerialiseCommand,
                                                [] { return static_cast<sfSerialisable*>(new FuzzCommand); });
        else
            sfTypeRegistry::Instance().Register(kind.m_type, kind.m_current, kind.m_minimum, &SerialiseResource,
                                                creates[i]);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, on the first input; the registry and texture functions then stay in
    // place for all later inputs.
    static bool started = [] {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        qlnRegisterResourceTypes();
        qlnSetTextureFunctions(&MakeTexture, &ReleaseTexture);
        RegisterResourceRows(std::make_integer_sequence<int, qlnKindCount>());
        sfTypeRegistry::Instance().Register(&s_fuzzResourceType, 1, 0, &SerialiseResource,
                                            [] { return static_cast<sfSerialisable*>(new FuzzResource); });
        return true;
    }();
    (void)started;
    // The reader takes a 32-bit size, and a larger one would be cut short by the cast.
    if (size > UINT32_MAX)
        return 0;
    qlnAnimation animation;
    if (qlnAnimation_ReadFile(data, uint32_t(size), "fuzz.qla.w32", animation))
    {
        for (const qlnCommand* command : animation.m_commands)
            if (command == nullptr)
                std::abort();
        for (const auto& entry : animation.m_resources)
        {
            if (entry.second == nullptr)
                std::abort();
            // This test must come before the one on the type: a FuzzResource may carry a kind
            // derived from Sprite, and the static_cast to qlnSprite further down would then be
            // wrong.
            if (auto* test = dynamic_cast<const FuzzResource*>(entry.second))
            {
                if (test->m_owner != &animation)
                    std::abort();
                continue;
            }
            if (auto* font = dynamic_cast<const qlnFont*>(entry.second))
            {
                for (uint32_t i = 0; i < font->GetGlyphCount(); ++i)
                    UseShape(*font->GetGlyphShape(i));
                continue;
            }
            // Whatever is not a sprite is used as a shape if it is one, and otherwise left alone.
            if (!entry.second->GetType()->IsDerivedFrom(&qlnTypeIdentity::Sprite))
            {
                if (auto* shape = dynamic_cast<const qlnShape*>(entry.second))
                {
                    if (shape->GetOwner() != &animation)
                        std::abort();
                    UseShape(*shape);
                }
                continue;
            }
            auto* sprite = static_cast<qlnSprite*>(entry.second);
            for (uint32_t i = 0; i < sprite->GetCommandCount(); ++i)
                if (sprite->GetCommand(i) == nullptr)
                    std::abort();
            sprite->GetFrameCount();
            // The type is compared exactly, not by derivation, before the cast to qlnButton.
            if (sprite->GetType() == &qlnTypeIdentity::Button)
                for (uint32_t event = 0; event < qlnClipEvent_Count; ++event)
                {
                    // A new counter for each event, so nothing one check leaves in it reaches the
                    // next.
                    qlnFrameCounter context;
                    static_cast<qlnButton*>(sprite)->m_actions.CheckEvent(context, event, qlnKeyCode_None);
                }
        }
        qlnCountFrames(animation.m_commands);
    }
    else if (!animation.m_resources.empty() || !animation.m_commands.empty() || !animation.m_exports.empty() ||
             !animation.m_imports.empty())
        std::abort();
    return 0;
}
