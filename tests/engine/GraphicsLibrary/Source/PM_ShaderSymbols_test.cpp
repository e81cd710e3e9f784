/*
 * Checks the table that maps shader symbol names to ids and keeps a typed value for each id.
 * Setters store a value, optionally bound to a matrix of the matrix stack, and the fetching
 * getters return 1 when there is something to send and 0 when the shader already has it. That
 * pending state is used up by a fetch, so the order of sets, fetches and forced resends within a
 * test matters. Texture symbols work differently: they return the texture itself, with default
 * textures standing in for unset or invalid ones. The table must be started before use, and its
 * start-ups and shutdowns must balance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
// Gives each test a fresh table with room for 8 symbols. Start-ups are counted, so a test that
// starts the table again without a matching shutdown leaves it running and fails the check in
// TearDown.
class PmShaderSymbolTable : public ::testing::Test
{
protected:
    void SetUp() override { pmShaderSymbols_Startup(8); }
    void TearDown() override
    {
        pmShaderSymbols_Shutdown();
        EXPECT_FALSE(pmShaderSymbols_IsStarted());
    }
};

// Any distinct addresses serve as textures: the table never reads through them.
pmTexture* FakeTexture(int which)
{
    // Static storage keeps the four addresses valid and distinct for the whole run, so textures
    // can be compared by pointer. The index must be 0 to 3.
    static unsigned char s_textures[4];
    return reinterpret_cast<pmTexture*>(&s_textures[which]);
}

// The maker returns a pointer to the matrix, and the dereference copies the result out before the
// local goes away.
maMatrix4x4 Translation(float x, float y, float z)
{
    maMatrix4x4 m;
    return *maMatrix4x4_MakeTranslation(&m, maVector3D(x, y, z));
}

maMatrix4x4 Scale(float s)
{
    maMatrix4x4 m;
    return *maMatrix4x4_MakeScale(&m, maVector3D(s, s, s));
}
}  // namespace

TEST_F(PmShaderSymbolTable, NamesAreCaseBlindAndStoredLowerCase)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_FogColour");
    ASSERT_GE(id, 0);
    for (const char* name : {"g_fogcolour", "G_FOGCOLOUR", "g_FogColour"})
        EXPECT_EQ(pmShaderSymbols_GetId(name), id) << name;
    EXPECT_EQ(pmShaderSymbolName_Find("G_FogColour"), id);
    // Find only looks a name up. The count below is still 1, so asking for an unknown name did not
    // register it, as GetId would have.
    EXPECT_EQ(pmShaderSymbolName_Find("g_other"), -1);
    EXPECT_STREQ(pmShaderSymbolId_GetName(id), "g_fogcolour");
    EXPECT_EQ(pmShaderSymbols_GetCount(), 1);
    // A symbol that has been registered but not yet given a value has the type Invalid.
    EXPECT_EQ(pmShaderSymbolId_GetType(id), pmShaderSymbolType_Invalid);
}

TEST_F(PmShaderSymbolTable, ALongNameRegistersUnderItsFirst63Characters)
{
    twLogCapture log;
    const std::string shared(63, 'a');
    const std::string first = shared + "bcdefgh";   // 70 characters
    const std::string second = shared + "zzzzzzz";  // differs only after 63
    // The 70 characters are cut to the first 63, which are all the letter a. The warning still
    // quotes the full name, so the offending symbol can be found in the source.
    const pmShaderSymbolId id = pmShaderSymbols_GetId(first.c_str());
    ASSERT_GE(id, 0);
    EXPECT_EQ(std::strlen(pmShaderSymbolId_GetName(id)), 63u);
    EXPECT_NE(log.Text().find("which is too long. Only 63 characters are used"), std::string::npos);
    EXPECT_NE(log.Text().find(first), std::string::npos);
    // This name is cut to the same 63 characters and therefore gets the existing id: two long
    // names that differ only after that point share one value.
    EXPECT_EQ(pmShaderSymbols_GetId(second.c_str()), id);
    EXPECT_EQ(pmShaderSymbols_GetCount(), 1);
}

TEST_F(PmShaderSymbolTable, AFullTableRefusesNewNamesAndKeepsTheOldOnes)
{
    // Ids are handed out in order from 0, so the eight names fill the table with ids 0 to 7.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(pmShaderSymbols_GetId(("g_s" + std::to_string(i)).c_str()), i);
    twLogCapture log;
    EXPECT_EQ(pmShaderSymbols_GetId("g_oneTooMany"), -1);
    EXPECT_NE(log.Text().find("reached maximum shader symbol count of 8. Symbol \"g_oneTooMany\" is ignored"),
              std::string::npos);
    // A full table still resolves names it knows, in any case, because only a new name needs a
    // free place.
    EXPECT_EQ(pmShaderSymbols_GetId("G_S5"), 5);
    EXPECT_EQ(pmShaderSymbols_GetId(nullptr), -1);
}

// Uses no fixture because it controls the start-up count itself.
TEST(PmShaderSymbolStartup, StartUpsAreCountedAndAZeroCountBecomes32)
{
    twLogCapture log;
    pmShaderSymbols_Startup(0);
    for (int i = 0; i < 32; ++i)
        ASSERT_GE(pmShaderSymbols_GetId(("g_n" + std::to_string(i)).c_str()), 0);
    // The names g_n0 to g_n31 took the 32 places, so this is the 33rd and is refused.
    EXPECT_EQ(pmShaderSymbols_GetId("g_n32"), -1);
    // The second start-up only raises the count. The table keeps its names, and the first shutdown
    // below merely cancels this call, so g_n3 still has id 3 after it.
    pmShaderSymbols_Startup(4);
    EXPECT_NE(log.Text().find("pmShaderSymbols_Startup() has been called redundantly 1 times."), std::string::npos);
    pmShaderSymbols_Shutdown();
    EXPECT_TRUE(pmShaderSymbols_IsStarted());
    EXPECT_EQ(pmShaderSymbols_GetId("g_n3"), 3);
    pmShaderSymbols_Shutdown();
    EXPECT_FALSE(pmShaderSymbols_IsStarted());
    // Once the last shutdown has run, lookups and type queries still give defined answers: -1 and
    // Invalid.
    EXPECT_EQ(pmShaderSymbols_GetId("g_n3"), -1);
    EXPECT_EQ(pmShaderSymbolId_GetType(0), pmShaderSymbolType_Invalid);
}

TEST_F(PmShaderSymbolTable, AVectorIsHandedOutOnlyWhenItChangedOrIsForced)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_tint");
    pmShaderSymbolId_SetVector4D(id, 1.0f, 2.0f, 3.0f, 4.0f);
    float out[4] = {};
    ASSERT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 1);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 0);  // not dirty
    // Setting a value marks the symbol for a check, but the fetch compares it with what was last
    // handed out and returns 0 when the two are equal.
    pmShaderSymbolId_SetVector4D(id, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 0);  // dirty, but the same value
    // The last argument is a mask of the transforms that have moved. A symbol with no binding
    // ignores it, even with many bits set.
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0x3f), 0);  // unbound: moved transforms do not matter
    // Forcing makes the next fetch hand the value out although it is unchanged. One fetch uses
    // that up, so the second one below returns 0 again.
    pmShaderSymbols_ForceAll();
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 1);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 0);
    pmShaderSymbolId_SetVector4D(id, 1.0f, 2.0f, 3.5f, 4.0f);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 1);
    EXPECT_EQ(out[2], 3.5f);
}

TEST_F(PmShaderSymbolTable, SmallerTypesFillTheirComponentsAndZeroTheRest)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_v");
    struct Case
    {
        // The setters take different parameters, so each is wrapped in a lambda without captures,
        // which converts to this one pointer type.
        void (*set)(pmShaderSymbolId);
        float expected[4];
    };
    const Case cases[] = {
        {[](pmShaderSymbolId s) { pmShaderSymbolId_SetFloat(s, 5.0f); }, {5, 0, 0, 0}},
        {[](pmShaderSymbolId s) { pmShaderSymbolId_SetVector2D(s, 5.0f, 6.0f); }, {5, 6, 0, 0}},
        {[](pmShaderSymbolId s) { pmShaderSymbolId_SetVector3D(s, 5.0f, 6.0f, 7.0f); }, {5, 6, 7, 0}},
        {[](pmShaderSymbolId s) { pmShaderSymbolId_SetInteger(s, -3); }, {-3, 0, 0, 0}},
        {[](pmShaderSymbolId s) { pmShaderSymbolId_SetBoolean(s, 42); }, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Filling all four components with 9 first makes a setter that leaves old components
        // behind visible.
        pmShaderSymbolId_SetVector4D(id, 9.0f, 9.0f, 9.0f, 9.0f);
        c.set(id);
        pmShaderSymbols_ForceAll();
        // The output starts at -1 so that the expected zeros must have been written by the fetch.
        float out[4] = {-1, -1, -1, -1};
        ASSERT_EQ(pmShaderSymbolId_GetAsVector4D(id, out, 0), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "case " << (&c - cases) << " component " << i;
    }
}

TEST_F(PmShaderSymbolTable, IntegersComeFromIntegersAndTruncatedFloats)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_count");
    int32_t out = 0;
    // Truncation goes towards zero: -2.75 becomes -2, where rounding down would give -3.
    pmShaderSymbolId_SetFloat(id, -2.75f);
    ASSERT_EQ(pmShaderSymbolId_GetAsInteger(id, &out), 1);
    EXPECT_EQ(out, -2);
    // The comparison is made on the converted integer. The float was handed out as -2, so storing
    // the integer -2 sends nothing, although the type changed.
    pmShaderSymbolId_SetInteger(id, -2);
    EXPECT_EQ(pmShaderSymbolId_GetAsInteger(id, &out), 0);  // the same integer
    // A boolean is stored as 0 or 1, so 7 reads back as 1. Reading it as an integer does not
    // change the symbol's type.
    pmShaderSymbolId_SetBoolean(id, 7);
    ASSERT_EQ(pmShaderSymbolId_GetAsInteger(id, &out), 1);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(pmShaderSymbolId_GetType(id), pmShaderSymbolType_Boolean);
}

TEST_F(PmShaderSymbolTable, BoundValuesFollowTheirTransform)
{
    // Bound values take local-to-world from this stack, so it has to be running with a matrix
    // pushed before they are fetched.
    pmMatrixStack_Startup(4);
    const maMatrix4x4 translation = Translation(10.0f, 20.0f, 30.0f);
    pmMatrixStack_PushSetMatrix(&translation);

    // A point bound to local-to-world is moved by it, and fetched again when it moves.
    const pmShaderSymbolId point = pmShaderSymbols_GetId("g_point");
    // With w = 1 the translation applies in full: (1, 2, 3) plus (10, 20, 30) gives (11, 22, 33).
    // The value is stored unmoved and transformed on fetch.
    pmShaderSymbolId_SetVector4D(point, 1.0f, 2.0f, 3.0f, 1.0f, pmShaderSymbolTransform_LocalToWorld, 0);
    float out[4] = {};
    ASSERT_EQ(pmShaderSymbolId_GetAsVector4D(point, out, 0), 1);
    EXPECT_EQ(out[0], 11.0f);
    EXPECT_EQ(out[2], 33.0f);
    // A moved world-to-view does not concern a point bound to local-to-world, so nothing is handed
    // out.
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(point, out, pmShaderSymbolTransform_WorldToView), 0);
    // Here the point is handed out again although neither its value nor the matrix has changed:
    // the mask alone decides, without comparing the transformed results.
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(point, out, 0x29), 1);

    // A matrix S is T * S, or S * T with option bit 2: with a scale S the translation is
    // scaled only in the second product.
    const pmShaderSymbolId matrix = pmShaderSymbols_GetId("g_matrix");
    maMatrix4x4 result;
    pmShaderSymbolId_SetMatrix(matrix, Scale(2.0f), pmShaderSymbolTransform_LocalToWorld, 0);
    ASSERT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &result, 0), 1);
    // Row 3 holds the translation. In T * S the scale is applied after it, so 10 becomes 20.
    EXPECT_EQ(result.m[3][0], 20.0f);
    EXPECT_EQ(result.m[0][0], 2.0f);
    pmShaderSymbolId_SetMatrix(matrix, Scale(2.0f), pmShaderSymbolTransform_LocalToWorld,
                               pmShaderSymbolOption_PostMultiply);
    // The stored scale equals the one fetched before and would not be sent again on its own
    // account. Reporting local-to-world as moved makes the fetch hand out the new product.
    ASSERT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &result, pmShaderSymbolTransform_LocalToWorld), 1);
    // In S * T the scale comes first and the translation is added afterwards, so it stays 10.
    EXPECT_EQ(result.m[3][0], 10.0f);

    // The identity bound to a transform hands out the transform itself (the common matrices).
    pmShaderSymbolId_SetMatrix(matrix, maMatrix4x4_Identity, pmShaderSymbolTransform_LocalToWorld, 0);
    ASSERT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &result, 0), 1);
    EXPECT_EQ(std::memcmp(&result, &translation, sizeof(result)), 0);
    // An unbound setter clears the binding.
    pmShaderSymbolId_SetFloat(matrix, 3.0f);
    // A float symbol may be fetched as a matrix, and as a new value it is handed out once.
    EXPECT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &result, 0), 1);
    // If the binding to local-to-world had survived the float setter, this mask would hand the
    // value out again.
    EXPECT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &result, 0x3f), 0);

    pmMatrixStack_PopMatrix();
    pmMatrixStack_Shutdown();
}

// The matrix a symbol sends now, asked for without fetching it: the bytes the next fetch hands
// out, through the transform as it stands (pre- or post-multiplied), and the fetch still pending.
TEST_F(PmShaderSymbolTable, TheCurrentMatrixIsWhatTheNextFetchSendsAndLeavesItPending)
{
    pmMatrixStack_Startup(4);
    const maMatrix4x4 translation = Translation(10.0f, 20.0f, 30.0f);
    pmMatrixStack_PushSetMatrix(&translation);
    const pmShaderSymbolId matrix = pmShaderSymbols_GetId("g_matrix");
    for (const uint32_t options : {0u, uint32_t(pmShaderSymbolOption_PostMultiply)})
    {
        SCOPED_TRACE(options);
        // A value of its own each time (an unchanged value is not sent again).
        const float scale = options == 0 ? 2.0f : 3.0f;
        // Pre-multiplied, the translation is scaled: 10 * 2 = 20. Post-multiplied it stays 10,
        // whatever the scale of 3.
        const float translated = options == 0 ? 20.0f : 10.0f;
        pmShaderSymbolId_SetMatrix(matrix, Scale(scale), pmShaderSymbolTransform_LocalToWorld, options);
        maMatrix4x4 current, again, fetched;
        ASSERT_EQ(pmShaderSymbolId_GetCurrentMatrix(matrix, &current), 1);
        // Reading twice shows that the first read neither changes the result nor uses up the
        // pending fetch.
        ASSERT_EQ(pmShaderSymbolId_GetCurrentMatrix(matrix, &again), 1);
        // With a mask of 0 this returns 1 only if the new value is still pending after the two
        // reads above.
        ASSERT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &fetched, 0), 1) << "still to be sent";
        EXPECT_EQ(std::memcmp(&current, &fetched, sizeof(current)), 0);
        EXPECT_EQ(std::memcmp(&again, &fetched, sizeof(again)), 0);
        EXPECT_EQ(current.m[3][0], translated);
        EXPECT_EQ(current.m[0][0], scale);
        // Sent, it still reads; the transform moved, it reads the new one.
        ASSERT_EQ(pmShaderSymbolId_GetCurrentMatrix(matrix, &current), 1);
        EXPECT_EQ(std::memcmp(&current, &fetched, sizeof(current)), 0);
        const maMatrix4x4 further = Translation(1.0f, 0.0f, 0.0f);
        // Moves local-to-world by 1 more along x, from 10 to 11, so the result becomes 22
        // pre-multiplied and 11 post-multiplied. The stored value is untouched, which is why the
        // fetch below needs the mask.
        pmMatrixStack_PushPostMultiplyMatrix(further);
        ASSERT_EQ(pmShaderSymbolId_GetCurrentMatrix(matrix, &current), 1);
        ASSERT_EQ(pmShaderSymbolId_GetAsMatrix(matrix, &fetched, pmShaderSymbolTransform_LocalToWorld), 1);
        EXPECT_EQ(std::memcmp(&current, &fetched, sizeof(current)), 0);
        EXPECT_NE(current.m[3][0], translated);
        // Restores the first translation, which the second pass of the loop starts from.
        pmMatrixStack_PopMatrix();
    }
    // Not a matrix, not a symbol, nowhere to put it: nothing.
    maMatrix4x4 out = maMatrix4x4_Identity;
    const pmShaderSymbolId scalar = pmShaderSymbols_GetId("g_scalar");
    pmShaderSymbolId_SetFloat(scalar, 3.0f);
    // This is stricter than GetAsMatrix, which does accept a float symbol. The refused calls leave
    // the output as it was, here the identity.
    EXPECT_EQ(pmShaderSymbolId_GetCurrentMatrix(scalar, &out), 0);
    EXPECT_EQ(pmShaderSymbolId_GetCurrentMatrix(-1, &out), 0);
    EXPECT_EQ(pmShaderSymbolId_GetCurrentMatrix(matrix, nullptr), 0);
    EXPECT_EQ(std::memcmp(&out, &maMatrix4x4_Identity, sizeof(out)), 0);
    pmMatrixStack_PopMatrix();
    pmMatrixStack_Shutdown();
}

TEST_F(PmShaderSymbolTable, TextureSymbolsKeepTheirTextureAndSampler)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("m_layer");
    // The setter returns the texture it replaces: null the first time, then the first texture when
    // the second is set.
    EXPECT_EQ(pmShaderSymbolId_SetTexture(id, FakeTexture(0)), nullptr);
    EXPECT_EQ(pmShaderSymbolId_SetTexture(id, FakeTexture(1)), FakeTexture(0));
    EXPECT_EQ(pmShaderSymbolId_GetType(id), pmShaderSymbolType_Texture);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(id), FakeTexture(1));
    // The default sampler reads as none: the shader's own stays in force.
    EXPECT_EQ(pmShaderSymbolId_GetAsSamplerState(id), nullptr);

    // A predefined description is kept by address, any other is copied.
    pmShaderSymbolId_SetTextureWithSampler(id, FakeTexture(1), &pmSamplerState_PointClamp);
    EXPECT_EQ(pmShaderSymbolId_GetAsSamplerState(id), &pmSamplerState_PointClamp);
    pmSamplerState temporary = pmSamplerState_LinearWrap;
    temporary.maxAnisotropy = 8;
    temporary.borderColour = 0x11223344u;
    pmShaderSymbolId_SetTextureWithSampler(id, FakeTexture(1), &temporary);
    // The change comes after the set, so the 8 expected below can only come from the symbol's own
    // copy.
    temporary.maxAnisotropy = 1;
    const pmSamplerState* kept = pmShaderSymbolId_GetAsSamplerState(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &temporary);
    EXPECT_EQ(kept->maxAnisotropy, 8u);
    EXPECT_EQ(kept->borderColour, 0x11223344u);
    EXPECT_EQ(kept->filter, pmSamplerState_LinearWrap.filter);
}

TEST_F(PmShaderSymbolTable, ADestroyedTextureLeavesANullSymbolThatDrawsWhite)
{
    const pmShaderSymbolId a = pmShaderSymbols_GetId("m_a");
    const pmShaderSymbolId b = pmShaderSymbols_GetId("m_b");
    pmShaderSymbolId_SetTexture(a, FakeTexture(2));
    pmShaderSymbolId_SetTexture(b, FakeTexture(3));
    // Fetching first covers a symbol that has already been handed out: the later null must reach
    // it as well.
    pmShaderSymbolId_GetAsTexture(a);
    pmShaderSymbols_SetMatchingTexturesToNull(FakeTexture(2));
    // A null argument must leave the symbols alone, so b keeps its texture.
    pmShaderSymbols_SetMatchingTexturesToNull(nullptr);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(a), nullptr);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(b), FakeTexture(3));
    // The symbol itself reads as null, and white is chosen only when the shader resolves it. An
    // unset symbol would give the missing texture instead.
    EXPECT_EQ(pmShader_ResolveTexture(pmShaderSymbolId_GetAsTexture(a)), pmTextureDefaults_GetWhite());
}

TEST_F(PmShaderSymbolTable, ClearedSymbolsAreQuietlyEmptyAndUnsetOnesMissing)
{
    const pmShaderSymbolId cleared = pmShaderSymbols_GetId("m_cleared");
    const pmShaderSymbolId unset = pmShaderSymbols_GetId("m_unset");
    const pmShaderSymbolId vector = pmShaderSymbols_GetId("g_vector");
    pmShaderSymbolId_SetTexture(cleared, FakeTexture(0));
    pmShaderSymbolId_Clear(cleared);
    pmShaderSymbolId_SetVector4D(vector, 1, 2, 3, 4);
    {
        // This capture has its own scope so that the empty-log check covers only the two reads of
        // the cleared symbol. The reads further down are expected to log.
        twLogCapture log;
        EXPECT_EQ(pmShaderSymbolId_GetAsTexture(cleared), nullptr);
        EXPECT_EQ(pmShaderSymbolId_GetAsSamplerState(cleared), nullptr);
        EXPECT_EQ(log.Text(), "");
    }
    twLogCapture log;
    // A symbol never set, a symbol of another type and an invalid id all give the missing texture,
    // so a caller gets something to bind in place of null.
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(unset), pmTextureDefaults_GetMissing());
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(vector), pmTextureDefaults_GetMissing());
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(-1), pmTextureDefaults_GetMissing());
    EXPECT_NE(log.Text().find("retrieve shader symbol \"m_unset\" before being set, returning missing texture. "
                              "Current shader is \"<no current shader>\"."),
              std::string::npos);
    EXPECT_NE(log.Text().find("NON-TEXTURE shader symbol \"g_vector\" as a TEXTURE"), std::string::npos);
    // A texture fetched as a vector is refused and the output left alone.
    pmShaderSymbolId_SetTexture(unset, FakeTexture(0));
    // The sevens show that a refused fetch does not write to the output.
    float out[4] = {7, 7, 7, 7};
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(unset, out, 0), 0);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_NE(log.Text().find("TEXTURE shader symbol \"m_unset\" as a VECTOR4D"), std::string::npos);
}

TEST_F(PmShaderSymbolTable, BadIdsChangeNothing)
{
    twLogCapture log;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_x");
    // The only registered id is 0. So -1 is the failure value of GetId, 1 lies within the capacity
    // of 8 but was not handed out, and 99 is past the end of the table.
    for (pmShaderSymbolId bad : {-1, 1, 99})
    {
        pmShaderSymbolId_SetFloat(bad, 1.0f);
        pmShaderSymbolId_SetMatrix(bad, maMatrix4x4_Identity);
        EXPECT_EQ(pmShaderSymbolId_SetTexture(bad, FakeTexture(0)), pmTextureDefaults_GetMissing());
        pmShaderSymbolId_SetVector4DArray(bad, nullptr, 0);
        pmShaderSymbolId_Clear(bad);
    }
    // None of the refused setters above may have fallen through to the one real symbol.
    EXPECT_EQ(pmShaderSymbolId_GetType(id), pmShaderSymbolType_Invalid);
    EXPECT_NE(log.Text().find("pmShaderSymbolId_SetTexture() failed in pmShaderSymbolId_Reassign(), value ignored, "
                              "returning missing texture."),
              std::string::npos);
    // An invalid id gives an empty string and not null, so the name can go straight into a
    // message.
    EXPECT_STREQ(pmShaderSymbolId_GetName(-1), "");
    float out[4];
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4D(-1, out, 0), 0);
}

TEST_F(PmShaderSymbolTable, ArraysResizeFillAndGiveWayToOtherTypes)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_palette");
    const float vectors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    pmShaderSymbolId_SetVector4DArray(id, vectors, 3);
    const float* data = nullptr;
    int32_t count = 0;
    ASSERT_EQ(pmShaderSymbolId_GetAsVector4DArray(id, &data, &count, 0), 1);
    EXPECT_EQ(count, 3);
    // The vectors lie one after another, four floats each: index 9 is the second component of
    // vector 2.
    EXPECT_EQ(data[9], 10.0f);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4DArray(id, &data, &count, 0), 0);

    const float replacement[4] = {-1, -2, -3, -4};
    // Replaces vector 1, which is floats 4 to 7, and makes the whole array pending again.
    pmShaderSymbolId_SetVector4DInArray(id, replacement, 1);
    ASSERT_EQ(pmShaderSymbolId_GetAsVector4DArray(id, &data, &count, 0), 1);
    EXPECT_EQ(data[4], -1.0f);
    {
        // Past the end is refused.
        twLogCapture log;
        // Two vectors starting at index 2 would end at 4, past the array's 3, so the whole write
        // is refused and not cut short.
        pmShaderSymbolId_SetVector4DsInArray(id, vectors, 2, 2);
        EXPECT_NE(log.Text().find("value ignored"), std::string::npos);
    }
    // A change of size alone makes the array pending, with no new values set.
    pmShaderSymbolId_SetVector4DArraySize(id, 5);
    ASSERT_EQ(pmShaderSymbolId_GetAsVector4DArray(id, &data, &count, 0), 1);
    EXPECT_EQ(count, 5);

    const maMatrix4x4 matrices[2] = {maMatrix4x4_Identity, Scale(3.0f)};
    pmShaderSymbolId_SetMatrixArray(id, matrices, 2);
    EXPECT_EQ(pmShaderSymbolId_GetAsVector4DArray(id, &data, &count, 0), 0);  // wrong kind
    // Set again so that the fetch below does not depend on what the refused one did to the pending
    // state.
    pmShaderSymbolId_SetMatrixArray(id, matrices, 2);
    ASSERT_EQ(pmShaderSymbolId_GetAsMatrixArray(id, &data, &count, 0), 1);
    EXPECT_EQ(count, 2);
    // A matrix takes 16 floats, so index 16 is the first element of the second matrix, the scale
    // of 3.
    EXPECT_EQ(data[16], 3.0f);

    // Another setter frees the array (the sanitizer build sees a leak otherwise).
    pmShaderSymbolId_SetFloat(id, 1.0f);
    EXPECT_EQ(pmShaderSymbolId_GetType(id), pmShaderSymbolType_Float);
    // Leaves an array in the symbol on purpose, so the shutdown in TearDown has one to free as
    // well.
    pmShaderSymbolId_SetVector4DArray(id, vectors, 1);
}

TEST(PmCommonShaderSymbols, RegistersTheSixteenWithTheirBindings)
{
    // The common symbols are registered in this table, so it starts before them and is shut down
    // after them.
    pmShaderSymbols_Startup(64);
    twLogCapture log;
    // Before its own start-up the setter has no symbol to write to: it logs and returns null.
    EXPECT_EQ(pmCommonShaderSymbols_SetDiffuseTexture(FakeTexture(0)), nullptr);
    EXPECT_NE(log.Text().find("called before pmCommonShaderSymbols_Startup()"), std::string::npos);
    pmCommonShaderSymbols_Startup();
    EXPECT_EQ(pmShaderSymbols_GetCount(), 16);
    // The matrices have their type straight after start-up, before anything is drawn or set.
    for (const char* name : {"g_pmWorld", "g_pmViewProjectionInverse", "g_pmWorldViewProjection"})
        EXPECT_EQ(pmShaderSymbolId_GetType(pmShaderSymbolName_Find(name)), pmShaderSymbolType_Matrix) << name;
    const pmShaderSymbolId diffuse = pmShaderSymbolName_Find("m_pmDiffuseTexture");
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(diffuse), pmTextureDefaults_GetWhite());
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbolName_Find("m_pmNormalTexture")),
              pmTextureDefaults_GetUnitNormalZ());
    // The return value is the texture replaced, here the default white that start-up had put in.
    EXPECT_EQ(pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FakeTexture(1), &pmSamplerState_LinearClamp),
              pmTextureDefaults_GetWhite());
    EXPECT_EQ(pmShaderSymbolId_GetAsSamplerState(diffuse), &pmSamplerState_LinearClamp);
    // The second start-up is only counted. The first shutdown cancels it, the second really shuts
    // down, and the third finds nothing running and logs that.
    pmCommonShaderSymbols_Startup();
    pmCommonShaderSymbols_Shutdown();
    EXPECT_NE(log.Text().find("Matching pmCommonShaderSymbols_Shutdown() call to redundant call 1"), std::string::npos);
    pmCommonShaderSymbols_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    EXPECT_NE(log.Text().find("pmCommonShaderSymbols_Shutdown() has been called when it is currently shut down"),
              std::string::npos);
    pmShaderSymbols_Shutdown();
}
