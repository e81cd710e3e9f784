/*
 * Checks how vertex components become data types, byte sizes, offsets and strides, how
 * declarations are shared by content through a dictionary, and how their GL vertex arrays are
 * bound and cached. The component and usage tests call plain functions and set up nothing, while
 * the declaration tests create the dictionary before the first declaration. The GL tests also need
 * a render control first, and do their binding between a frame's begin and end. They set a
 * declaration, flush it, then compare what GL itself answers, or how many calls were sent, with
 * what the cache should have done.
 */
#include <gtest/gtest.h>

#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "TW_TestSupport.h"

namespace
{
// A fresh dictionary for each test lets the tests compare its count with absolute numbers such as
// 1 and 0.
class PmVertexDecl : public ::testing::Test
{
protected:
    void SetUp() override { pmVertexDeclDictionary_Create(); }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ends the test early, so sharing is on again whatever
        // state the body left it in.
        pmVertexDeclDictionary_SetEnabled(true);
        pmVertexDeclDictionary_Destroy();
    }
};
}  // namespace

// The data type follows from quality, range and dimension together; the caller never names it.
TEST(PmVertexComponent, QualityRangeAndDimensionGiveTypeSizeAndDeclaredCount)
{
    const struct
    {
        uint32_t quality, range, dimension;
        // byteSize is elementCount times the width of one element, and declaredCount can be
        // larger. Three unsigned shorts are declared as 4 but take 3 * 2 = 6 bytes. The byte types
        // count as a single element of four bytes, so even two normalised bytes take 4.
        uint32_t dataType, elementCount, declaredCount, byteSize;
    } cases[] = {
        {0, 1, 3, pmVertexComponentDataType_Float, 3, 3, 12},
        {1, 0, 4, pmVertexComponentDataType_Float, 4, 4, 16},
        {2, 0, 3, pmVertexComponentDataType_Half, 4, 4, 8},
        {3, 0, 2, pmVertexComponentDataType_Half, 2, 2, 4},
        {1, 1, 3, pmVertexComponentDataType_ShortNormalised, 4, 4, 8},
        {2, 2, 2, pmVertexComponentDataType_UByteNormalised, 1, 4, 4},
        {1, 3, 3, pmVertexComponentDataType_Int, 3, 3, 12},
        {2, 3, 3, pmVertexComponentDataType_UShort, 3, 4, 6},
        {3, 3, 4, pmVertexComponentDataType_UByte, 1, 4, 4},
        // Dimension 1 is always a float.
        {3, 2, 1, pmVertexComponentDataType_Float, 1, 1, 4},
    };
    for (const auto& c : cases)
    {
        // Make takes the range before the quality, the reverse of the table's column order. Both
        // are plain integers, so swapping them would compile and quietly test another cell.
        pmVertexComponent component = pmVertexComponent_Make(pmVertexUsage_Normal, c.range, c.quality, c.dimension);
        pmVertexComponent_InitialiseDecl(&component, 1);
        EXPECT_EQ(component.dataType, c.dataType) << c.quality << "," << c.range << "," << c.dimension;
        EXPECT_EQ(component.elementCount, c.elementCount) << c.quality << "," << c.range << "," << c.dimension;
        EXPECT_EQ(component.declaredCount, c.declaredCount) << c.quality << "," << c.range << "," << c.dimension;
        EXPECT_EQ(component.byteSize, c.byteSize) << c.quality << "," << c.range << "," << c.dimension;
    }
}

// Declared count and storage are separate matters: three halves are stored widened to four (8
// bytes), while three shorts keep 6 bytes although they too are declared as 4.
TEST(PmVertexComponent, HalvesAndShortsOfThreeAreDeclaredAsFour)
{
    pmVertexComponent components[2] = {pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 3),
                                       pmVertexComponent_Make(pmVertexUsage_Tangent, 0, 0, 3)};
    // The types are set by hand and only the verifying step is run, since the full initialisation
    // would choose the types from quality and range.
    components[0].dataType = pmVertexComponentDataType_Half;
    components[1].dataType = pmVertexComponentDataType_Short;
    pmVertexComponent_VerifyDecl(components, 2);
    EXPECT_EQ(components[0].byteSize, 8u);
    EXPECT_EQ(components[0].declaredCount, 4u);
    EXPECT_EQ(components[1].byteSize, 6u);
    EXPECT_EQ(components[1].declaredCount, 4u);
    // The second component starts where the widened halves end, at 8 and not 6, and the stride is
    // 8 + 6 = 14.
    EXPECT_EQ(components[1].offset, 8u);
    EXPECT_EQ(pmVertexComponent_GetStreamStride(components, 2, 0), 14u);

    const pmVertexGLType half4 = pmVertexComponent_GetGLType(4, pmVertexComponentDataType_Half);
    EXPECT_EQ(half4.size, 4);
    EXPECT_EQ(half4.type, 0x140Bu);
    EXPECT_FALSE(half4.normalised);
    const pmVertexGLType short4 = pmVertexComponent_GetGLType(4, pmVertexComponentDataType_Short);
    EXPECT_EQ(short4.size, 4);
    EXPECT_EQ(short4.type, 0x1402u);
    EXPECT_FALSE(short4.normalised);
    EXPECT_TRUE(pmVertexComponent_GetGLType(4, pmVertexComponentDataType_ShortNormalised).normalised);
    EXPECT_TRUE(pmVertexComponent_GetGLType(4, pmVertexComponentDataType_UByteNormalised).normalised);
    const pmVertexGLType dec3 = pmVertexComponent_GetGLType(3, pmVertexComponentDataType_Dec3Normalised);
    EXPECT_EQ(dec3.type, 0x8D9Fu);
    EXPECT_TRUE(dec3.normalised);
    // Types without a declared form of that count are not fed.
    EXPECT_EQ(pmVertexComponent_GetGLType(3, pmVertexComponentDataType_Half).size, 0);
    // Three 32-bit integers do get a size of 12 bytes when a component is initialised, yet have no
    // GL form here. A size of 0 is the answer for such a pair, as it is for 99, which is no data
    // type at all.
    EXPECT_EQ(pmVertexComponent_GetGLType(3, pmVertexComponentDataType_Int).size, 0);
    EXPECT_EQ(pmVertexComponent_GetGLType(2, 99).size, 0);
}

// Initialising and verifying treat bad input differently: a dimension, quality or range out of
// bounds stops the initialisation and leaves the size at 0, whereas verifying replaces a value it
// can't use and carries on.
TEST(PmVertexComponent, BadComponentsAreReportedAndRepaired)
{
    twLogCapture log;
    pmVertexComponent badDimension = pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 5);
    pmVertexComponent_InitialiseDecl(&badDimension, 1);
    EXPECT_EQ(badDimension.byteSize, 0u);  // stopped before verification
    // Quality 4 is one past the last valid value, as range 4 is further down. Each component has a
    // single bad field, so each failure has one possible cause.
    pmVertexComponent badQuality = pmVertexComponent_Make(pmVertexUsage_Position, 0, 4, 3);
    pmVertexComponent_InitialiseDecl(&badQuality, 1);
    EXPECT_EQ(badQuality.byteSize, 0u);
    pmVertexComponent badRange = pmVertexComponent_Make(pmVertexUsage_Position, 4, 2, 3);
    pmVertexComponent_InitialiseDecl(&badRange, 1);
    EXPECT_EQ(badRange.byteSize, 0u);
    // One message for each of the three components. The capture keeps everything logged during the
    // test, so the later searches look through this text as well.
    EXPECT_EQ(twCountOf(log.Text(), "out-of-range"), 3);

    // This type packs exactly three values into one 32-bit word, so a dimension of 2 is corrected
    // to 3 and the size is 4 whatever was asked.
    pmVertexComponent dec3 = pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 2);
    dec3.dataType = pmVertexComponentDataType_Dec3Normalised;
    pmVertexComponent_VerifyDecl(&dec3, 1);
    EXPECT_EQ(dec3.dimension, 3u);
    EXPECT_EQ(dec3.byteSize, 4u);
    // A data type of 2 is not recognised and falls back to floats. The dimension is kept, which
    // gives 2 * 4 = 8 bytes.
    pmVertexComponent odd = pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 2);
    odd.dataType = 2;
    pmVertexComponent_VerifyDecl(&odd, 1);
    EXPECT_EQ(odd.dataType, uint32_t(pmVertexComponentDataType_Float));
    EXPECT_EQ(odd.byteSize, 8u);
    EXPECT_NE(log.Text().find("Defaulting to 3"), std::string::npos);
    EXPECT_NE(log.Text().find("Defaulting to pmVertexComponentDataType_Float"), std::string::npos);

    // Neither initialised nor verified, so its size is still 0 and adds nothing to the stride.
    pmVertexComponent unsized = pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3);
    EXPECT_EQ(pmVertexComponent_GetStreamStride(&unsized, 1, 0), 0u);
    // dec3 has a size of 4 by now, so the 0 comes from the stream number and not from an unsized
    // component.
    EXPECT_EQ(pmVertexComponent_GetStreamStride(&dec3, 1, 16), 0u);
    EXPECT_EQ(pmVertexComponent_GetStreamStride(nullptr, 1, 0), 0u);
}

// The last argument of Make is the stream. Stream 0 is used, left for stream 1 and then used
// again, which shows the difference between offsets and strides.
TEST_F(PmVertexDecl, StreamsRestartTheOffsetAndHaveTheirOwnStrides)
{
    pmVertexComponent components[3] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3, 0),
                                       pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 3, 1),
                                       pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2, 0)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 3, false);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(components[1].offset, 0u);
    // Offsets count from the last change of stream. The texture coordinates return to stream 0 but
    // start at 0 again, not at 12 behind the position.
    EXPECT_EQ(components[2].offset, 0u);
    EXPECT_EQ(pmVertexDecl_GetComponentOffset(decl, 2), 0u);
    // The stride does add up the whole stream, both runs of it: 12 + 8 = 20.
    EXPECT_EQ(pmVertexDecl_GetStreamStride(decl, 0), 20u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(decl, 1), 12u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(decl, 2), 0u);
    EXPECT_EQ(pmVertexDecl_GetComponentCount(decl), 3);
    // The answer points into the declaration's own component array, so it is valid only as long as
    // the declaration is.
    EXPECT_EQ(pmVertexDecl_FindStreamComponent(decl, 1), pmVertexDecl_GetComponents(decl) + 1);
    EXPECT_EQ(pmVertexDecl_FindStreamComponent(decl, 5), nullptr);
    // Only the first run of a stream counts.
    EXPECT_EQ(pmVertexDecl_CountStreamComponents(decl, 0), 1);
    EXPECT_EQ(pmVertexDecl_CountStreamComponents(decl, 1), 1);
    twLogCapture log;
    EXPECT_EQ(pmVertexDecl_GetStreamStride(decl, 16), 0u);
    // Index 3 is one past the last of the three components. Each of these three calls logs its own
    // message and answers 0.
    EXPECT_EQ(pmVertexDecl_GetComponentOffset(decl, 3), 0u);
    EXPECT_EQ(pmVertexDecl_GetComponentOffset(nullptr, 0), 0u);
    EXPECT_EQ(twCountOf(log.Text(), "Returning 0."), 3);
    pmVertexDecl_Destroy(decl);
}

TEST_F(PmVertexDecl, ByteEqualArraysShareOneDeclaration)
{
    pmVertexComponent a[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                              pmVertexComponent_Make(pmVertexUsage_Normal, 1, 2, 3)};
    // Copied before any declaration is made, so that both arrays hold the same bytes.
    pmVertexComponent b[2] = {a[0], a[1]};
    pmVertexDecl* first = pmVertexDecl_Create(a, 2, false);
    pmVertexDecl* second = pmVertexDecl_Create(b, 2, false);
    EXPECT_EQ(first, second);
    // The second create found the first declaration and added a reference instead of an entry, so
    // the dictionary still counts one.
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(first), 2);
    EXPECT_EQ(pmVertexDeclDictionary_GetCount(), 1u);
    pmVertexDecl_Set(first);
    // Both pointers are the same declaration, so this gives up one reference only. The declaration
    // stays current and can still be found.
    pmVertexDecl_Destroy(second);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(first), 1);
    EXPECT_EQ(pmVertexDecl_GetCurrent(), first);
    // Looking a declaration up takes no reference: the dump further down still reports 1.
    EXPECT_EQ(pmVertexDeclDictionary_Find(a, 2), first);

    twLogCapture log;
    pmVertexDeclDictionary_Dump();
    EXPECT_NE(log.Text().find("Vertex decl Position[3],Normal[3], has a reference count of 1."), std::string::npos);

    // The last reference takes the declaration out of the dictionary and also clears it as the
    // current one, so neither keeps a pointer to something destroyed.
    pmVertexDecl_Destroy(first);
    EXPECT_EQ(pmVertexDecl_GetCurrent(), nullptr);
    EXPECT_EQ(pmVertexDeclDictionary_GetCount(), 0u);
    EXPECT_EQ(pmVertexDeclDictionary_Find(a, 2), nullptr);
}

TEST_F(PmVertexDecl, SharingOffKeepsTheDictionaryUntouched)
{
    // Two dimensions here against three below, so the shared declaration and the separate ones
    // differ in content until the case that repeats these bytes on purpose.
    pmVertexComponent shared[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2)};
    pmVertexDecl* kept = pmVertexDecl_Create(shared, 1, false);
    ASSERT_EQ(pmVertexDeclDictionary_GetCount(), 1u);

    pmVertexDeclDictionary_SetEnabled(false);
    pmVertexComponent a[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
    pmVertexDecl* first = pmVertexDecl_Create(a, 1, false);
    // The last argument differs between these two creates, and with sharing off both values give a
    // declaration of their own.
    pmVertexDecl* second = pmVertexDecl_Create(a, 1, true);
    EXPECT_NE(first, second);
    // Not even a byte-equal shared declaration is handed out.
    pmVertexDecl* separate = pmVertexDecl_Create(shared, 1, true);
    EXPECT_NE(separate, kept);
    EXPECT_EQ(pmVertexDeclDictionary_GetCount(), 1u);
    pmVertexDecl_Destroy(first);
    pmVertexDecl_Destroy(second);
    // This one has the same bytes as the shared declaration, so removing by content would hit the
    // wrong entry. The count of 1 and the single reference below show that the shared one was left
    // alone.
    pmVertexDecl_Destroy(separate);
    EXPECT_EQ(pmVertexDeclDictionary_GetCount(), 1u);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(kept), 1);
    pmVertexDeclDictionary_SetEnabled(true);
    pmVertexDecl_Destroy(kept);
    EXPECT_EQ(pmVertexDeclDictionary_GetCount(), 0u);
}

TEST(PmVertexUsage, NamesAndAttributeSlots)
{
    // The texture coordinate usages are consecutive, so a set is addressed by adding its number to
    // the first.
    EXPECT_STREQ(pmVertexUsage_GetName(pmVertexUsage_TexCoords0 + 3), "TexCoords3");
    EXPECT_STREQ(pmVertexUsage_GetName(pmVertexUsage_Sample), "Sample");
    // A value outside the usages answers a printable name, not null.
    EXPECT_STREQ(pmVertexUsage_GetName(99), "Unknown");
    // The three inputs every shader binds.
    EXPECT_EQ(pmVertexUsage_GetAttributeSlot(pmVertexUsage_Position), 0);
    EXPECT_EQ(pmVertexUsage_GetAttributeSlot(pmVertexUsage_ColorDiffuse), 1);
    EXPECT_EQ(pmVertexUsage_GetAttributeSlot(pmVertexUsage_TexCoords0), 2);
    EXPECT_STREQ(pmVertexUsage_GetAttributeName(pmVertexUsage_ColorDiffuse), "a_colour");
    // Every slot lies within GL's sixteen and no two usages but the positions
    // share one.
    bool used[16] = {};
    for (uint32_t usage = 0; usage < pmVertexUsage_Max; ++usage)
    {
        const int32_t slot = pmVertexUsage_GetAttributeSlot(usage);
        // A negative slot means the usage has no attribute. The transformed position is left out
        // because it may share the position's slot.
        if (slot < 0 || usage == pmVertexUsage_PositionTransformed)
            continue;
        // This has to be an ASSERT, since the slot is used as an index into the sixteen flags
        // right after it.
        ASSERT_LT(slot, 16);
        EXPECT_FALSE(used[slot]) << usage;
        used[slot] = true;
    }
}

// A vertex array bound behind the declaration's back (by code that calls GL itself) does not
// survive into the next frame: the frame's begin forgets the cached binding and the next flush
// binds the declaration's own array again.
TEST(PmVertexDeclGL, AFramesBeginBindsTheDeclarationsArrayAgain)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    // The control is created first because GL can only be asked about once it exists. Being the
    // first local it is also destroyed last, after the declarations and the dictionary are gone.
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    pmVertexDeclDictionary_Create();
    pmVertexComponent position = pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3);
    pmVertexDecl* decl = pmVertexDecl_Create(&position, 1, false);
    ASSERT_NE(decl, nullptr);
    constexpr GLenum kVertexArrayBinding = 0x85B5;
    // Asks GL and not the cache. Starting from -1 keeps a query that wrote nothing from passing
    // for array 0.
    const auto bound = [] {
        GLint name = -1;
        pmGL.GetIntegerv(kVertexArrayBinding, &name);
        return name;
    };
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmVertexDecl_Set(decl);
    const uint32_t array = pmVertexDecl_Flush();
    ASSERT_NE(array, 0u);
    EXPECT_EQ(bound(), GLint(array));
    // Goes straight to GL, so the declaration's cache does not learn that its array is no longer
    // bound.
    pmGL.BindVertexArray(0);
    // Within the frame the cache still believes its array bound.
    pmVertexDecl_Flush();
    // Still 0, so the flush sent nothing. Code that binds its own array in the middle of a frame
    // therefore has to restore the old one itself.
    EXPECT_EQ(bound(), 0);
    pmRenderControl_EndRender();
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmVertexDecl_Set(decl);
    // The name is the same as before: the array was kept and only the binding was sent again.
    EXPECT_EQ(pmVertexDecl_Flush(), array);
    EXPECT_EQ(bound(), GLint(array));
    pmRenderControl_EndRender();
    pmVertexDecl_Set(nullptr);
    pmVertexDecl_Destroy(decl);
    pmVertexDeclDictionary_Destroy();
}

// A vertex array keeps its buffer bindings, divisors and index buffer: setting what it holds
// already sends nothing within a frame (a frame's begin forgets them, as other code may have
// bound its own). A second array has its own record, and a deleted buffer's name (which a new
// buffer may get again) is bound again wherever it is asked.
TEST(PmVertexDeclGL, BindingsTheArrayHoldsAreNotSentAgain)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    pmVertexDeclDictionary_Create();
    pmVertexComponent position = pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3);
    // The second declaration needs another layout. With equal components the dictionary would hand
    // out the first one again, and there would be a single vertex array.
    pmVertexComponent pair[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                 pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 3)};
    pmVertexDecl* first = pmVertexDecl_Create(&position, 1, false);
    pmVertexDecl* second = pmVertexDecl_Create(pair, 2, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    pmVertexBuffer* a = pmVertexBuffer_Create(256);
    pmVertexBuffer* b = pmVertexBuffer_Create(256);
    pmIndexBuffer* quad = pmIndexBuffer_CreateFromData(6, pmIndexType_16Bit, indices);
    // Asking for the names makes both GL buffers before the counters below exist, so their
    // creation is not counted. The index buffer is left for the first flush, which is why that one
    // counts two binds.
    ASSERT_NE(pmVertexBuffer_GetGLBuffer(a), 0u);
    ASSERT_NE(pmVertexBuffer_GetGLBuffer(b), 0u);
    constexpr GLenum kElementArrayBinding = 0x8895;
    // GL keeps the index buffer binding in the vertex array, so this answers for whichever array
    // is bound at the time.
    const auto elementBinding = [] {
        GLint name = -1;
        pmGL.GetIntegerv(kElementArrayBinding, &name);
        return name;
    };

    // Each counter watches one entry of the GL function table. Take answers the calls since the
    // last Take and starts again from zero.
    pmTestGLCalls<&pmGLFunctions::BindVertexBuffer> streamBinds;
    pmTestGLCalls<&pmGLFunctions::BindBuffer> bufferBinds;
    pmTestGLCalls<&pmGLFunctions::VertexBindingDivisor> divisors;
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    // Flushes the declaration, its stream and the quad's indices; answers the stream binds sent.
    const auto flush = [&](pmVertexDecl* decl, pmVertexBuffer* buffer, uint32_t offset) {
        // The declaration goes first because the stream, index buffer and divisor are all stored
        // in the bound vertex array; set before it they would land in the previous one.
        pmVertexDecl_Set(decl);
        pmVertexDecl_Flush();
        pmVertexBuffer_SetToStream(buffer, 0, offset, -1);
        EXPECT_TRUE(pmVertexBuffer_FlushStreams());
        pmIndexBuffer_Set(quad);
        EXPECT_TRUE(pmIndexBuffer_Flush());
        pmVertexDecl_SetStreamDivisor(0, 0);
        return streamBinds.Take();
    };
    EXPECT_EQ(flush(first, a, 0), 1);
    EXPECT_EQ(bufferBinds.Take(), 2);  // the index buffer's storage made, then bound
    // A divisor of 0 is GL's default and is still sent once, since a new record assumes nothing
    // about what GL holds.
    EXPECT_EQ(divisors.Take(), 1);
    const GLint quadName = elementBinding();
    EXPECT_NE(quadName, 0);
    EXPECT_EQ(flush(first, a, 0), 0);
    EXPECT_EQ(bufferBinds.Take(), 0);
    EXPECT_EQ(divisors.Take(), 0);
    EXPECT_EQ(flush(first, a, 16), 1);  // another offset
    EXPECT_EQ(flush(first, b, 16), 1);  // another buffer
    EXPECT_EQ(flush(second, b, 16), 1);  // another array: its own record
    // The total of the last three flushes. The first two changed only the stream, so the single
    // index bind and the single divisor come from the second array.
    EXPECT_EQ(bufferBinds.Take(), 1);
    EXPECT_EQ(divisors.Take(), 1);
    EXPECT_EQ(elementBinding(), quadName);
    pmRenderControl_EndRender();

    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    // The new frame has forgotten both records, so each array sends its bindings once and nothing
    // on its second turn.
    EXPECT_EQ(flush(first, b, 16), 1);
    EXPECT_EQ(flush(second, b, 16), 1);
    EXPECT_EQ(flush(first, b, 16), 0);
    EXPECT_EQ(flush(second, b, 16), 0);
    EXPECT_EQ(bufferBinds.Take(), 2);
    EXPECT_EQ(divisors.Take(), 2);
    // b's name is deleted and may come back for c: both arrays are sent c again.
    pmVertexBuffer_Destroy(b);
    pmVertexBuffer* c = pmVertexBuffer_Create(256);
    ASSERT_NE(pmVertexBuffer_GetGLBuffer(c), 0u);
    // Drops the binds that making c caused, so that the next count holds only those of the
    // flushes.
    bufferBinds.Take();
    EXPECT_EQ(flush(second, c, 16), 1);
    EXPECT_EQ(flush(first, c, 16), 1);
    // The index buffer and divisor are sent again too, once for each array, so more than the
    // stream's entry was forgotten.
    EXPECT_EQ(bufferBinds.Take(), 2);
    EXPECT_EQ(divisors.Take(), 2);
    EXPECT_EQ(elementBinding(), quadName);
    pmRenderControl_EndRender();

    // Nothing may stay set when it is destroyed, so the current declaration, index buffer and
    // stream are cleared first.
    pmVertexDecl_Set(nullptr);
    pmIndexBuffer_Set(nullptr);
    pmVertexBuffer_SetToStream(nullptr, 0, 0, -1);
    pmIndexBuffer_Destroy(quad);
    pmVertexBuffer_Destroy(a);
    pmVertexBuffer_Destroy(c);
    pmVertexDecl_Destroy(first);
    pmVertexDecl_Destroy(second);
    pmVertexDeclDictionary_Destroy();
}
