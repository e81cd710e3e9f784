// Materials on the null device: the blend records of the modes, the references a material
// holds through copies, replacements and releases, where bindings by name take their textures
// from, and what Apply leaves in the device state and the shader symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "../../../GraphicsLibrary/Source/PM_TextureTestSupport.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SL_Material.h"
#include "SL_StreamingManager.h"

namespace
{
// Every test gets a null device, a running symbol table, two shader files and its own load roots.
// SetUp saves the old roots and TearDown puts them back. By the time TearDown runs, the materials
// local to a test body are gone, so what is still counted there belongs to the test or was leaked.
class SlMaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_control.Get(), nullptr);
        pmShaderSymbols_Startup(64);
        // The shaders are files of the test's folder.
        for (const char* name : {"particle", "other"})
            m_files.Write(std::string("shaders/") + name + ".shader.w32", pmTestShaderText(name));
        // The load root is shared between tests, so the old value is kept for TearDown; the test's
        // shaders folder takes its place, and a plain name such as particle is then found there.
        m_shaderRoot = pmShader_GetLoadRoot();
        pmShader_SetLoadRoot(sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders"));
        m_textureRoot = pmTexture_GetLoadRoot();
        // With no root, a texture name resolves to a texture that is already loaded or to nothing,
        // which is how the tests get a dependable missing texture.
        pmTexture_SetLoadRoot(pmTexture_NoRoot);
    }
    void TearDown() override
    {
        // The source is registered by address and may be a local of the test body. Clearing it
        // here also covers a body that a failed ASSERT left early.
        slMaterial_SetTextureSource(nullptr);
        // Gives back the one reference MakeTexture took for each entry. A test that destroys its
        // textures earlier must empty the list as well, or they would be given back twice.
        for (pmTexture* texture : m_textures)
            pmTexture_Destroy(texture);
        pmShader_SetLoadRoot(m_shaderRoot);
        pmTexture_SetLoadRoot(m_textureRoot);
        // Any shader reference that a material or a test forgot to give back shows up here, before
        // the symbol table goes.
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
        pmShaderSymbols_Shutdown();
    }

    // A loaded texture of that name, held by the test until the end.
    pmTexture* MakeTexture(const char* name)
    {
        const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
        pmTexture* texture = pmTexture_CreateFromMemory(name, dds.data(), dds.size());
        EXPECT_NE(texture, nullptr);
        EXPECT_EQ(pmTexture_IsGood(texture), 1) << name;
        // The list owns this reference, so callers must not destroy the returned texture unless
        // they also take it off the list.
        m_textures.push_back(texture);
        return texture;
    }

    // Members are destroyed in reverse order after TearDown, so the device outlives the textures
    // released there, and the files outlive the device.
    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    std::vector<pmTexture*> m_textures;
    int32_t m_shaderRoot = 0;
    int32_t m_textureRoot = 0;
};

// Compares whole records, so a change to a field that no test names is noticed too.
bool SlMaterialSameBlend(const pmBlendState& a, const pmBlendState& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
}  // namespace

TEST_F(SlMaterialTest, BlendModesSelectTheirPredefinedRecords)
{
    // Blending, colour source and destination, alpha source and destination, alpha test.
    const struct
    {
        uint32_t mode;
        // Read a row in this order: mode 5 has blending off, factors 1 and 0 for colour and again
        // for alpha, and the alpha test on with reference 128 and function 4. Mode 6 is the row
        // whose alpha factors, 0 and 1, differ from its colour factors, 1 and 5.
        int32_t blend, source, destination, sourceAlpha, destinationAlpha, alphaTest;
        uint32_t reference;
        int32_t function;
    } cases[] = {
        {0, 0, 1, 0, 1, 0, 0, 0, 7}, {1, 1, 4, 5, 4, 5, 0, 0, 7}, {2, 1, 1, 1, 1, 1, 0, 0, 7},
        {3, 1, 4, 1, 4, 1, 0, 0, 7}, {4, 1, 1, 5, 1, 5, 0, 0, 7}, {5, 0, 1, 0, 1, 0, 1, 128, 4},
        {6, 1, 1, 5, 0, 1, 0, 0, 7}, {8, 0, 1, 0, 1, 0, 0, 0, 7}, {9, 0, 1, 0, 1, 0, 0, 0, 7},
        {0xFFFFFFFFu, 0, 1, 0, 1, 0, 0, 0, 7},
    };
    for (const auto& c : cases)
    {
        // A new material for each mode keeps the record chosen by the row before from standing in
        // for a missing choice.
        slMaterial material;
        material.SetBlendMode(c.mode);
        // The number is kept as given even when no record belongs to it: 0xFFFFFFFF reads back
        // unchanged while the values below are those of mode 0.
        EXPECT_EQ(material.GetBlendMode(), c.mode);
        const pmBlendState* s = material.GetBlendState();
        ASSERT_NE(s, nullptr);
        // The address is compared, so the material must point at the shared record and not at a
        // copy with equal contents.
        EXPECT_EQ(s, slMaterial_GetPredefinedBlendState(c.mode)) << c.mode;
        EXPECT_EQ(s->blendEnable[0], c.blend) << c.mode;
        EXPECT_EQ(s->source, c.source) << c.mode;
        EXPECT_EQ(s->destination, c.destination) << c.mode;
        EXPECT_EQ(s->sourceAlpha, c.sourceAlpha) << c.mode;
        EXPECT_EQ(s->destinationAlpha, c.destinationAlpha) << c.mode;
        EXPECT_EQ(s->operation, 0) << c.mode;
        EXPECT_EQ(s->alphaOperation, 0) << c.mode;
        EXPECT_EQ(s->alphaTestEnable, c.alphaTest) << c.mode;
        EXPECT_EQ(s->alphaReference, c.reference) << c.mode;
        EXPECT_EQ(s->alphaFunction, c.function) << c.mode;
    }

    // Mode 7 keeps the record in use; a caller's record is kept by address.
    slMaterial material;
    // Additive goes first so that keeping the record can be told from falling back to the opaque
    // one.
    material.SetBlendMode(slMaterialBlend_Additive);
    material.SetBlendMode(slMaterialBlend_Custom);
    EXPECT_EQ(material.GetBlendMode(), 7u);
    EXPECT_EQ(material.GetBlendState(), &pmBlendState_Additive);
    // A copy has an address of its own, so the checks below cannot be met by the predefined record
    // with the same contents. The material keeps only the pointer, so the record must live as long
    // as it is in use.
    const pmBlendState own = pmBlendState_Minimum;
    material.SetCustomBlendState(&own);
    EXPECT_EQ(material.GetBlendMode(), 7u);
    EXPECT_EQ(material.GetBlendState(), &own);
    material.SetBlendMode(slMaterialBlend_Custom);
    EXPECT_EQ(material.GetBlendState(), &own);
    // Null does not leave the material without a record: it goes back to the predefined opaque
    // one.
    material.SetCustomBlendState(nullptr);
    EXPECT_EQ(material.GetBlendState(), &pmBlendState_Opaque);
}

// Each case starts from a material holding the shader and three bindings (diffuse a, normal b,
// specular c) and a spare texture d; the reference counts move by the deltas given, and once
// the materials are gone only the test's own references are left.
TEST_F(SlMaterialTest, ReferenceCountsThroughCopiesReplacementsAndReleases)
{
    // The materials sit behind pointers so that the loop can end their lives before it counts. The
    // raw shader and texture pointers stay valid through the test's own references.
    struct Fixture
    {
        std::unique_ptr<slMaterial> material;
        std::unique_ptr<slMaterial> copy;
        pmShader* shader;
        pmTexture* textures[4];
        pmShaderSymbolId diffuse;
    };
    const struct
    {
        const char* name;
        std::function<void(Fixture&)> action;
        // These are changes from the starting counts, not totals. For another texture on diffuse,
        // a goes from 2 to 1 and d from 1 to 2, which is written {-1, 0, 0, 1}.
        int32_t shader;
        int32_t textures[4];
        uint32_t bindings;  // of the fixture's material afterwards
    } cases[] = {
        {"copy construction",
         [](Fixture& f) {
             // The copy takes references of its own: the shader goes from 2 to 3 and a, b and c
             // from 2 to 3, while d stays at 1. Blend mode and binding order come along.
             f.copy = std::make_unique<slMaterial>(*f.material);
             EXPECT_EQ(f.copy->GetTextureCount(), 3u);
             EXPECT_EQ(f.copy->GetShader(), f.shader);
             EXPECT_STREQ(f.copy->GetShaderName(), "particle");
             EXPECT_EQ(f.copy->GetBlendMode(), 3u);
             EXPECT_STREQ(f.copy->GetTextureSymbolName(2), "specular");
             EXPECT_EQ(f.copy->GetTexture(1), f.textures[1]);
         },
         1, {1, 1, 1, 0}, 3},
        {"assignment over a material with a binding",
         [](Fixture& f) {
             f.copy = std::make_unique<slMaterial>();
             // Gives the target something to lose. Spare texture d goes from 1 to 2 here and must
             // be back at 1 after the assignment, which is why its delta is 0 and the copy ends
             // with three bindings, not four.
             f.copy->SetTexture(f.diffuse, f.textures[3]);
             *f.copy = *f.material;
             EXPECT_EQ(f.copy->GetTexture(0), f.textures[0]);
             EXPECT_EQ(f.copy->GetTextureCount(), 3u);
         },
         1, {1, 1, 1, 0}, 3},
        {"copy of itself", [](Fixture& f) { f.material->CopyFrom(*f.material); }, 0, {0, 0, 0, 0}, 3},
        {"release",
         [](Fixture& f) {
             // Shader and textures are given back at once, while the material itself lives on. Its
             // shader name then reads as an empty string, not as null.
             f.material->Release();
             EXPECT_STREQ(f.material->GetShaderName(), "");
         },
         -1, {-1, -1, -1, 0}, 0},
        {"clear textures", [](Fixture& f) { f.material->ClearTextures(); }, 0, {-1, -1, -1, 0}, 0},
        {"no shader by empty name", [](Fixture& f) { f.material->SetShader(""); }, -1, {0, 0, 0, 0}, 3},
        {"the shader held, set again", [](Fixture& f) { f.material->SetShader(f.shader); }, 0, {0, 0, 0, 0}, 3},
        {"the shader held, by name", [](Fixture& f) { f.material->SetShader("particle"); }, 0, {0, 0, 0, 0}, 3},
        {"the texture held, bound again",
         [](Fixture& f) { f.material->SetTexture(f.diffuse, f.textures[0]); }, 0, {0, 0, 0, 0}, 3},
        {"another texture for a symbol",
         [](Fixture& f) { f.material->SetTexture(f.diffuse, f.textures[3]); }, 0, {-1, 0, 0, 1}, 3},
        {"a null texture for a new symbol",
         [](Fixture& f) { f.material->SetTexture(pmShaderSymbols_GetId("detail"), nullptr); }, 0, {0, 0, 0, 0}, 3},
        {"an invalid symbol", [](Fixture& f) { f.material->SetTexture(-1, f.textures[3]); }, 0, {0, 0, 0, 0}, 3},
        {"a null texture for a bound symbol",
         [](Fixture& f) {
             // Null empties the binding but does not remove it, so the count stays 3 and later
             // indices do not move. For a symbol without a binding, as in the detail case above,
             // null adds none.
             f.material->SetTexture(f.diffuse, nullptr);
             EXPECT_EQ(f.material->GetTexture(0), nullptr);
             EXPECT_STREQ(f.material->GetTextureName(0), "");
         },
         0, {-1, 0, 0, 0}, 3},
        {"by names, missing texture, new symbol",
         [](Fixture& f) { EXPECT_EQ(f.material->SetTexture("detail", "no_such_texture"), nullptr); }, 0,
         {0, 0, 0, 0}, 3},
        {"by names, missing texture, bound symbol",
         [](Fixture& f) {
             // A failed load still replaces: b is let go and index 1 stays bound to the symbol
             // with no texture. The same call for an unbound symbol changes nothing.
             EXPECT_EQ(f.material->SetTexture("normal", "no_such_texture"), nullptr);
             EXPECT_EQ(f.material->FindTextureIndex("normal"), 1);
             EXPECT_EQ(f.material->GetTexture(1), nullptr);
         },
         0, {0, -1, 0, 0}, 3},
        {"by names, symbol in another letter case",
         [](Fixture& f) {
             // The symbol name matches in any letter case, so this replaces binding 0 instead of
             // adding a fourth. Texture names behave alike: in the next case C finds the texture
             // c.
             EXPECT_EQ(f.material->SetTexture("DiFFuse", "d"), f.textures[3]);
             EXPECT_EQ(f.material->GetTexture(0), f.textures[3]);
         },
         0, {-1, 0, 0, 1}, 3},
        {"by names, the texture held",
         [](Fixture& f) { EXPECT_EQ(f.material->SetTexture("specular", "C"), f.textures[2]); }, 0, {0, 0, 0, 0}, 3},
        {"by names, new symbol",
         [](Fixture& f) {
             // A new symbol is added at the end, so it gets index 3 after the three bindings of
             // the fixture.
             EXPECT_EQ(f.material->SetTexture("detail", "d"), f.textures[3]);
             EXPECT_STREQ(f.material->GetTextureSymbolName(3), "detail");
             EXPECT_STREQ(f.material->GetTextureName(3), "d");
             EXPECT_EQ(f.material->FindTextureIndex("DETAIL"), 3);
         },
         0, {0, 0, 0, 1}, 4},
    };
    const char* const names[4] = {"a", "b", "c", "d"};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The load gives the test one reference, and SetShader below adds the material's.
        f.shader = pmShader_Load("particle");
        ASSERT_NE(f.shader, nullptr);
        for (int i = 0; i < 4; ++i)
            f.textures[i] = MakeTexture(names[i]);
        f.diffuse = pmShaderSymbols_GetId("diffuse");
        f.material = std::make_unique<slMaterial>();
        f.material->SetShader(f.shader);
        f.material->SetBlendMode(slMaterialBlend_AlphaAdditive);
        // The order of these three calls fixes the indices the cases rely on: diffuse 0, normal 1,
        // specular 2.
        f.material->SetTexture(f.diffuse, f.textures[0]);
        f.material->SetTexture(pmShaderSymbols_GetId("normal"), f.textures[1]);
        f.material->SetTexture(pmShaderSymbols_GetId("specular"), f.textures[2]);
        ASSERT_EQ(f.material->GetTextureCount(), 3u);
        // The starting counts must hold or the deltas mean nothing: 2 for the shader and the bound
        // textures, one from the test and one from the material, and 1 for the spare d.
        ASSERT_EQ(pmShader_GetReferenceCount(f.shader), 2);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(pmTexture_GetReferenceCount(f.textures[i]), i < 3 ? 2 : 1);

        c.action(f);
        // Subtracts the starting count, so Release shows as 1 - 2 = -1 and a copy as 3 - 2 = 1.
        EXPECT_EQ(pmShader_GetReferenceCount(f.shader) - 2, c.shader);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pmTexture_GetReferenceCount(f.textures[i]) - (i < 3 ? 2 : 1), c.textures[i]) << names[i];
        EXPECT_EQ(f.material->GetTextureCount(), c.bindings);

        // The destructors give back everything.
        f.material.reset();
        // The copy goes after the material it came from, so its references have to be its own. In
        // cases that made no copy this does nothing.
        f.copy.reset();
        EXPECT_EQ(pmShader_GetReferenceCount(f.shader), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pmTexture_GetReferenceCount(f.textures[i]), 1) << names[i];
        pmShader_Destroy(f.shader);
        // Each case makes its textures anew under the same names, so the old ones go first.
        // Emptying the list then keeps TearDown from destroying them a second time.
        for (pmTexture* texture : m_textures)
            pmTexture_Destroy(texture);
        m_textures.clear();
    }
}

// New bindings by name ask the registered streaming source (which hands out the streamed
// texture's record before its pack arrives); without one, and for a binding being replaced,
// textures load by name and a missing one binds nothing.
TEST_F(SlMaterialTest, TextureSourceServesNewBindingsByNameOnly)
{
    slTexturePackGroup effects("effects/textures/%s.texpack.w32.chunk");
    slMaterial material;

    // With no source registered and no such texture loaded, the call answers null and adds no
    // binding at all.
    EXPECT_EQ(material.SetTexture("diffuse", "smoke"), nullptr);
    EXPECT_EQ(material.GetTextureCount(), 0u);

    slMaterial_SetTextureSource(&effects);
    EXPECT_EQ(slMaterial_GetTextureSource(), &effects);
    // Nothing in the test has made a texture called smoke, so this record can only come from the
    // source.
    pmTexture* streamed = material.SetTexture("diffuse", "smoke");
    ASSERT_NE(streamed, nullptr);
    EXPECT_STREQ(pmTexture_GetName(streamed), "smoke");
    EXPECT_EQ(material.GetTextureCount(), 1u);
    EXPECT_EQ(pmTexture_GetReferenceCount(streamed), 1);  // the material's only
    // Binding the texture again keeps it alive though the material holds its only reference.
    material.SetTexture(material.GetTextureSymbol(0), streamed);
    // Dropping the old reference before taking the new one would bring the count from 1 to 0 and
    // lose the texture. A count of 1 and a readable name show that it survived.
    EXPECT_EQ(pmTexture_GetReferenceCount(streamed), 1);
    EXPECT_STREQ(material.GetTextureName(0), "smoke");

    // The replacement loads by name even while the source is registered.
    EXPECT_EQ(material.SetTexture("DIFFUSE", "fire"), nullptr);
    // The name in capitals finds the existing binding, which stays in place without a texture. The
    // material held the only reference to the streamed record, so that pointer is not used from
    // here on.
    EXPECT_EQ(material.GetTextureCount(), 1u);
    EXPECT_EQ(material.GetTexture(0), nullptr);
    // Once a texture called fire is loaded, the call that failed above finds it. The count of 2 is
    // the test's reference and the material's.
    pmTexture* fire = MakeTexture("fire");
    EXPECT_EQ(material.SetTexture("diffuse", "fire"), fire);
    EXPECT_EQ(pmTexture_GetReferenceCount(fire), 2);

    slMaterial_SetTextureSource(nullptr);
    // The symbol normal is still unbound, and with the source gone the name leads nowhere, so the
    // diffuse binding stays the only one.
    EXPECT_EQ(material.SetTexture("normal", "smoke"), nullptr);
    EXPECT_EQ(material.GetTextureCount(), 1u);
    // A null symbol name or a null texture name is answered with null and binds nothing, and a
    // search for null finds nothing. The last check shows that normal was not added by the calls
    // above.
    EXPECT_EQ(material.SetTexture(nullptr, "fire"), nullptr);
    EXPECT_EQ(material.SetTexture("normal", nullptr), nullptr);
    EXPECT_EQ(material.FindTextureIndex(nullptr), slMaterial::kNotFound);
    EXPECT_EQ(material.FindTextureIndex("normal"), slMaterial::kNotFound);
}

// Apply: the shader goes current, the blend record is set (in modes 0, 1 and 3 through a copy
// that skips fully transparent pixels), the alpha test reaches the shaders' symbol and every
// binding its symbol.
TEST_F(SlMaterialTest, ApplySetsShaderBlendAlphaTestAndTextures)
{
    const struct
    {
        uint32_t mode;
        // The values expected after Apply, which differ from the plain records for modes 0, 1 and
        // 3: their alpha test is on with reference 0 and function 4. Mode 5 keeps its own
        // reference of 128, and the rest stay off with 0 and 7.
        bool alphaTest;
        uint32_t reference;
        int32_t function;
    } cases[] = {
        {0, true, 0, 4},  {1, true, 0, 4},  {2, false, 0, 7}, {3, true, 0, 4}, {4, false, 0, 7},
        {5, true, 128, 4}, {6, false, 0, 7}, {9, false, 0, 7},
    };
    // Made before the materials, because SetTexture by name below can find only textures that are
    // loaded.
    pmTexture* smoke = MakeTexture("smoke");
    pmTexture* mask = MakeTexture("mask");
    // Copies by value, taken before the first Apply, so that a write into a shared record would
    // show at the end.
    const pmBlendState saved[3] = {pmBlendState_Opaque, pmBlendState_AlphaBlend, pmBlendState_AlphaAdditive};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        slMaterial material;
        material.SetShader("particle");
        material.SetBlendMode(c.mode);
        material.SetTexture("m_diffuse", "smoke");
        material.SetTexture("m_mask", "mask");
        // Clears what the previous pass left, so the shader and the diffuse texture found
        // afterwards must have been set by this Apply.
        pmShader_SetCurrent(nullptr);
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_diffuse"), nullptr);
        material.Apply();

        EXPECT_EQ(pmShader_GetCurrent(), material.GetShader());
        // No row expects 99 or -1, so both outputs have to be written for the checks to pass.
        uint32_t reference = 99;
        int32_t function = -1;
        EXPECT_EQ(pmRenderState_GetAlphaTest(&reference, &function), c.alphaTest);
        EXPECT_EQ(reference, c.reference);
        EXPECT_EQ(function, c.function);
        // The symbol carries the alpha test to the shaders as floats in the order enable,
        // reference, function. Mode 5 gives 1, 128, 4.
        const float* symbol = pmShaderSymbolId_Get(slMaterial_GetAlphaTestSymbol());
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol[0], c.alphaTest ? 1.0f : 0.0f);
        EXPECT_EQ(symbol[1], float(c.reference));
        EXPECT_EQ(symbol[2], float(c.function));
        EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_diffuse")), smoke);
        // The symbol was bound as m_mask; asking in another letter case must lead to the same id.
        EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("M_Mask")), mask);
        // The symbol holds a texture, so reading it as a sampler state answers null and not the
        // texture's pointer under another type.
        EXPECT_EQ(pmShaderSymbolId_GetAsSamplerState(pmShaderSymbols_GetId("m_diffuse")), nullptr);
        // The material gives its shader back at the end of this pass, so the shader must not stay
        // current beyond it.
        pmShader_SetCurrent(nullptr);
    }
    // The predefined records are never changed.
    EXPECT_TRUE(SlMaterialSameBlend(saved[0], pmBlendState_Opaque));
    EXPECT_TRUE(SlMaterialSameBlend(saved[1], pmBlendState_AlphaBlend));
    EXPECT_TRUE(SlMaterialSameBlend(saved[2], pmBlendState_AlphaAdditive));
    // The case most at risk: mode 0 was applied with the alpha test on, yet the shared record must
    // still have it off.
    EXPECT_EQ(pmBlendState_Opaque.alphaTestEnable, 0);

    // A material without a shader makes none current; its own record is applied as given.
    pmBlendState own = pmBlendState_AlphaTest254;
    slMaterial bare;
    // A caller's record goes through without the transparent-pixel change, so its reference of 254
    // has to arrive as it is.
    bare.SetCustomBlendState(&own);
    pmShader* other = pmShader_Load("other");
    // Another shader is made current first; otherwise a null afterwards could simply be what the
    // loop left.
    pmShader_SetCurrent(other);
    bare.Apply();
    EXPECT_EQ(pmShader_GetCurrent(), nullptr);
    uint32_t reference = 0;
    // The function output may be null when only the reference is wanted.
    EXPECT_TRUE(pmRenderState_GetAlphaTest(&reference, nullptr));
    EXPECT_EQ(reference, 254u);
    pmShader_Destroy(other);
    // TearDown destroys smoke and mask, so the symbols let go of them first.
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_diffuse"), nullptr);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_mask"), nullptr);
}
