// The city's records: registration (types, field order, the category names), defaults, the LOD
// notification and the records of the data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_EnumType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_Vector.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Environmental/GFX_CityScapeSettings.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"

namespace
{
// The hook is a plain function with no argument, so its count has to live outside the fixture.
// Nothing resets it between tests: a test that uses it must zero it or compare against a value
// read beforehand.
int s_reapplied = 0;
void CountReapply() { ++s_reapplied; }

class gfxCityScapeSettingsTest : public tdbFixture
{
protected:
    // The hook is set through a free function, not kept in the fixture, so it would stay set for
    // later tests. GoogleTest runs TearDown even when an ASSERT ends the test body early, so the
    // reset belongs here and not at the end of the test that sets it.
    void TearDown() override
    {
        types->SetChangeNotification(false);
        gfxCityScape_SetReapplyLODSettingsHook(nullptr);
        // The base goes last because the type manager used above comes from it.
        tdbFixture::TearDown();
    }
    // The type's fields in the order given, when it has exactly those and they lie in that
    // order in memory (the types sort their attributes by name); else what is wrong.
    std::string FieldOrderMismatch(const char* typeName, const std::vector<std::string>& order)
    {
        // The result is a text and not a bool, so a failing EXPECT_EQ prints which field broke the
        // rule.
        dbObjectType* type = types->FindObjectType(typeName);
        if (type == nullptr)
            return "no type";
        // The loop below only notices names that are absent. Comparing the counts first is what
        // catches a field registered by the type but not listed in the test.
        if (type->GetAttributeCount() != order.size())
            return "count " + std::to_string(type->GetAttributeCount());
        // Starting below zero lets the first field sit at offset 0. Offsets 0, 4, 8 pass; 0, 8, 4
        // fails at the third name.
        int32_t offset = -1;
        for (const std::string& name : order)
        {
            dbAttributeType* attribute = type->FindAttribute(name.c_str());
            if (attribute == nullptr)
                return "missing " + name;
            // Equal offsets fail too, so two names registered for the same member are reported as
            // out of order.
            if (attribute->GetOffset() <= offset)
                return "out of order at " + name;
            offset = attribute->GetOffset();
        }
        return "";
    }
};

TEST_F(gfxCityScapeSettingsTest, TypesRegisterTheirFieldsInOrderAndTheCategoriesByName)
{
    const struct
    {
        // Each case gives a type, its fields in declaration order, and whether its base is
        // dbNamedObject. Only the LOD element is unnamed: it lives by value inside the list of
        // gfxCityscapeLODSettings and is reached by index, not by a name of its own. A field added
        // to one of these types has to be added here at the same position.
        const char* type;
        std::vector<std::string> fields;
        bool named;
    } cases[] = {
        {"gfxCityscapeSettings",
         {"MaxShadowsDistance", "FadeShadowsDistance", "MaxShadowDistImpostors", "CityscapeShadowsAmount",
          "CityscapeShadowsLength", "CityscapeShininess", "CityscapeShadowCorrection", "CityscapeMipLodBiasDiffuse",
          "CityscapeMipLodBiasSpecular", "ImpostorMipLodBias", "DamageTextureBias"},
         true},
        {"gfxCityscapeStructure", {"StructureCategory", "LoadImpostorDamageTextures"}, true},
        {"gfxCityscapeStructureCategories",
         {"LargeBuildings", "MediumBuildings", "SmallBuildings", "Trees", "Rocks"},
         true},
        {"gfxCityscapeMemSettings", {"ScratchPadSizeMB", "VertexBufferCount"}, true},
        {"gfxCityscapeStructureLODSettings",
         {"LOD1Distance", "LOD2Distance", "LOD3Distance", "LOD4Distance", "StructureCategory"},
         false},
        {"gfxCityscapeLODSettings", {"StructureSettings"}, true},
    };
    for (const auto& c : cases)
    {
        // An ASSERT, since the base name is read through this pointer below. One unregistered type
        // therefore ends the test and leaves the later cases unchecked.
        dbObjectType* type = types->FindObjectType(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_EQ(FieldOrderMismatch(c.type, c.fields), "") << c.type;
        const char* base = type->GetBaseTypeName();
        // The null check comes first because building a std::string from null is undefined. An
        // unnamed type passes with no base or with a base of another name.
        EXPECT_EQ(base != nullptr && std::string(base) == "dbNamedObject", c.named) << c.type;
    }

    // The type itself needs no check here: the loop above has already asserted that it is
    // registered.
    dbAttributeType* category = types->FindObjectType("gfxCityscapeStructure")->FindAttribute("StructureCategory");
    ASSERT_NE(category, nullptr);
    // The static_cast below checks nothing, so the kind has to be confirmed before it.
    ASSERT_EQ(category->GetKind(), dbAttributeKind_Enum);
    const dbEnumType* enumeration = static_cast<dbEnumType*>(category);
    const std::vector<std::string> expected = {"LargeBuildings", "MediumBuildings", "SmallBuildings", "Trees",
                                               "Rocks",          "Invulnerable",    "Ruins"};
    // Must be fatal: the loop runs to the enumeration's own count and uses it to index the
    // expected names.
    ASSERT_EQ(enumeration->GetValueCount(), int32_t(expected.size()));
    for (int32_t i = 0; i < enumeration->GetValueCount(); ++i)
    {
        // The registered names and the free function are held to the same list, so the index, the
        // enumerator's value and both names must stay in step. Reordering the enumerators breaks
        // this.
        EXPECT_EQ(enumeration->GetValueName(i), expected[size_t(i)]);
        EXPECT_EQ(gfxCityscapeStructureCategory_GetName(i), expected[size_t(i)]);
    }
    // The valid values are 0 to 6, so 7 and -1 are the nearest ones outside. The answer there is
    // an empty string, not null, and EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(gfxCityscapeStructureCategory_GetName(7), "");
    EXPECT_STREQ(gfxCityscapeStructureCategory_GetName(-1), "");
}

TEST_F(gfxCityScapeSettingsTest, RecordsMadeByTheDatabaseHoldTheirDefaults)
{
    auto* structure = Make<gfxCityscapeStructure>(nullptr, "s");
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->StructureCategory, gfxCityscapeStructureCategory_Invulnerable);
    EXPECT_FALSE(structure->LoadImpostorDamageTextures);
    structure->GetObjectType()->DestroyInstance(structure, false);

    auto* health = Make<gfxCityscapeStructureCategories>(nullptr, "h");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->LargeBuildings, 1000u);
    EXPECT_EQ(health->MediumBuildings, 500u);
    EXPECT_EQ(health->SmallBuildings, 200u);
    EXPECT_EQ(health->Trees, 20u);
    EXPECT_EQ(health->Rocks, 65535u);
    health->GetObjectType()->DestroyInstance(health, false);

    auto* memory = Make<gfxCityscapeMemSettings>(nullptr, "m");
    ASSERT_NE(memory, nullptr);
    EXPECT_FLOAT_EQ(memory->ScratchPadSizeMB, 1.0f);
    EXPECT_EQ(memory->VertexBufferCount, 130u);
    memory->GetObjectType()->DestroyInstance(memory, false);

    // Writing past the end appends: the new elements read the defaults but the edited field.
    auto* lods = Make<gfxCityscapeLODSettings>(nullptr, "l");
    ASSERT_NE(lods, nullptr);
    EXPECT_TRUE(lods->StructureSettings.empty());
    // Index 0 is one past the end of an empty list, so this write grows it to one element; the
    // next, at index 1, grows it to two. Enum values are written by name.
    ASSERT_TRUE(lods->SetAttributeText("StructureSettings[0].StructureCategory", "Invulnerable"));
    ASSERT_TRUE(lods->SetAttributeText("StructureSettings[1].StructureCategory", "Trees"));
    ASSERT_EQ(lods->StructureSettings.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const gfxCityscapeStructureLODSettings& element = lods->StructureSettings[i];
        EXPECT_FLOAT_EQ(element.LOD1Distance, 300.0f);
        EXPECT_FLOAT_EQ(element.LOD2Distance, 600.0f);
        EXPECT_FLOAT_EQ(element.LOD3Distance, 1400.0f);
        EXPECT_FLOAT_EQ(element.LOD4Distance, 4500.0f);
    }
    EXPECT_EQ(lods->StructureSettings[0].StructureCategory, gfxCityscapeStructureCategory_Invulnerable);
    // Trees is the telling case: element 0 was given the category a new element has anyway, so
    // only this one shows that the written name was stored.
    EXPECT_EQ(lods->StructureSettings[1].StructureCategory, gfxCityscapeStructureCategory_Trees);
    // An element appended by one of its distances is invulnerable.
    ASSERT_TRUE(lods->SetAttributeText("StructureSettings[2].LOD1Distance", "50"));
    ASSERT_EQ(lods->StructureSettings.size(), 3u);
    EXPECT_FLOAT_EQ(lods->StructureSettings[2].LOD1Distance, 50.0f);
    EXPECT_FLOAT_EQ(lods->StructureSettings[2].LOD4Distance, 4500.0f);
    EXPECT_EQ(lods->StructureSettings[2].StructureCategory, gfxCityscapeStructureCategory_Invulnerable);
    lods->GetObjectType()->DestroyInstance(lods, false);

    // The stage's record keeps its defaults where it has them.
    const gfxCityscapeSettings stage;
    // This record is constructed directly, so the values come from the class itself and not from
    // the database. Six of its eleven fields are compared.
    EXPECT_FLOAT_EQ(stage.MaxShadowsDistance, 1225.0f);
    EXPECT_FLOAT_EQ(stage.FadeShadowsDistance, 200.0f);
    EXPECT_FLOAT_EQ(stage.MaxShadowDistImpostors, 1225.0f);
    EXPECT_FLOAT_EQ(stage.CityscapeShadowsLength, 0.5f);
    EXPECT_FLOAT_EQ(stage.CityscapeShadowCorrection, 1.0f);
    EXPECT_FLOAT_EQ(stage.DamageTextureBias, 0.0f);
}

TEST_F(gfxCityScapeSettingsTest, AskingForACategoryTakesItsFirstElement)
{
    gfxCityscapeLODSettings lods;
    lods.StructureSettings.resize(3);
    lods.StructureSettings[0].StructureCategory = gfxCityscapeStructureCategory_Rocks;
    lods.StructureSettings[1].StructureCategory = gfxCityscapeStructureCategory_Trees;
    lods.StructureSettings[1].LOD1Distance = 10.0f;
    lods.StructureSettings[2].StructureCategory = gfxCityscapeStructureCategory_Trees;
    lods.StructureSettings[2].LOD1Distance = 20.0f;
    // Comparing addresses shows that the element in the list is returned, not a copy, and that
    // index 1 wins over the equal category at index 2.
    EXPECT_EQ(lods.FindCategory(gfxCityscapeStructureCategory_Trees), &lods.StructureSettings[1]);
    EXPECT_EQ(lods.FindCategory(gfxCityscapeStructureCategory_Rocks), &lods.StructureSettings[0]);
    // An absent category gives null, so a caller has to check before reading distances.
    EXPECT_EQ(lods.FindCategory(gfxCityscapeStructureCategory_Ruins), nullptr);
}

TEST_F(gfxCityScapeSettingsTest, EditingADistanceReappliesTheLodsEditingItsCategoryDoesNot)
{
    types->SetChangeNotification(true);
    gfxCityScape_SetReapplyLODSettingsHook(&CountReapply);
    auto* lods = Make<gfxCityscapeLODSettings>(nullptr, "default");
    ASSERT_NE(lods, nullptr);
    lods->StructureSettings.resize(1);
    // Zeroed after the record is made and resized, so that only the edits below are counted.
    s_reapplied = 0;
    for (const char* field : {"LOD1Distance", "LOD2Distance", "LOD3Distance", "LOD4Distance"})
    {
        const int before = s_reapplied;
        ASSERT_TRUE(lods->SetAttributeText((std::string("StructureSettings[0].") + field).c_str(), "123"));
        // Exactly one more per edit: a handler registered twice would fail here as well as a
        // missing one. After the four fields the count is 4.
        EXPECT_EQ(s_reapplied, before + 1) << field;
    }
    EXPECT_FLOAT_EQ(lods->StructureSettings[0].LOD3Distance, 123.0f);
    // Read afresh, so a failure in the loop does not spill into the checks below. With a count of
    // 4 here, they expect 4, then 5, then 5 again.
    const int before = s_reapplied;
    ASSERT_TRUE(lods->SetAttributeText("StructureSettings[0].StructureCategory", "Rocks"));
    EXPECT_EQ(s_reapplied, before);
    EXPECT_EQ(lods->StructureSettings[0].StructureCategory, gfxCityscapeStructureCategory_Rocks);
    // The list's handler (on its element type) re-applies for a change reported for the list as a
    // whole.
    auto* list = static_cast<dbVectorType*>(lods->GetObjectType()->FindAttribute("StructureSettings"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetElementType()->GetChangeCallback(), &gfxCityScape_ReapplyLODSettings);
    // The notice is built by hand and passed straight to the handler, which tests the list's own
    // callback apart from the text edits above. The notice points at this context, so the context
    // must live until the call returns.
    dbVectorElementContext context = {list, 0, lods};
    const dbAttributeChangeInfo info = {list->GetElementType(), &lods->StructureSettings[0], 0, &context};
    list->GetElementType()->GetChangeCallback()(&info);
    EXPECT_EQ(s_reapplied, before + 1);
    // Without a hook (no level running) the notification does nothing.
    gfxCityScape_SetReapplyLODSettingsHook(nullptr);
    ASSERT_TRUE(lods->SetAttributeText("StructureSettings[0].LOD1Distance", "5"));
    // The edit itself still succeeds with notification switched on; only the count stays where it
    // was.
    EXPECT_EQ(s_reapplied, before + 1);
    lods->GetObjectType()->DestroyInstance(lods, false);
}

TEST_F(gfxCityScapeSettingsTest, TheDataHoldsTheFallbacksHealthAndTheDemoStructures)
{
    // The test needs this variable to point at the source tree; without it the test fails and is
    // not skipped.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    for (const char* name : {"default", "demo"})
    {
        dbNamedObject* memory = objects->FindObjectByPath((std::string("global/cityscape/") + name).c_str());
        ASSERT_NE(memory, nullptr) << name;
        EXPECT_TRUE(memory->GetObjectType()->IsA(gfxCityscapeMemSettings::GetStaticObjectType())) << name;
    }
    dbNamedObject* health = objects->FindObjectByPath("global/cityscape/StructureHealth");
    ASSERT_NE(health, nullptr);
    ASSERT_TRUE(health->GetObjectType()->IsA(gfxCityscapeStructureCategories::GetStaticObjectType()));
    // The class default is 500, so 400 can only come from the data that was read.
    EXPECT_EQ(static_cast<gfxCityscapeStructureCategories*>(health)->MediumBuildings, 400u);

    dbNamedObject* object = objects->FindObjectByPath("global/cityscape/lods/default");
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->GetObjectType()->IsA(gfxCityscapeLODSettings::GetStaticObjectType()));
    const auto* lods = static_cast<gfxCityscapeLODSettings*>(object);
    // Every category has its distances, rising.
    for (int32_t c = 0; c <= gfxCityscapeStructureCategory_Ruins; ++c)
    {
        // The first element of a category is the one tested, so a later duplicate with wrong
        // distances would go unnoticed.
        const gfxCityscapeStructureLODSettings* found = lods->FindCategory(gfxCityscapeStructureCategory(c));
        ASSERT_NE(found, nullptr) << gfxCityscapeStructureCategory_GetName(c);
        EXPECT_LT(found->LOD1Distance, found->LOD2Distance);
        EXPECT_LT(found->LOD2Distance, found->LOD3Distance);
        EXPECT_LT(found->LOD3Distance, found->LOD4Distance);
    }
    // The same names and categories that gfxCityTest_AddRecords makes for its demo structures, so
    // a change to one needs the other changed too.
    const struct
    {
        const char* name;
        gfxCityscapeStructureCategory category;
    } structures[] = {{"house_a", gfxCityscapeStructureCategory_MediumBuildings},
                      {"tower_b", gfxCityscapeStructureCategory_LargeBuildings}};
    for (const auto& s : structures)
    {
        dbNamedObject* found = objects->FindObjectByPath((std::string("global/cityscape/structures/") + s.name).c_str());
        ASSERT_NE(found, nullptr) << s.name;
        ASSERT_TRUE(found->GetObjectType()->IsA(gfxCityscapeStructure::GetStaticObjectType())) << s.name;
        // A new structure starts as Invulnerable, so a record that left its category out would
        // fail here.
        EXPECT_EQ(static_cast<gfxCityscapeStructure*>(found)->StructureCategory, s.category) << s.name;
    }
}
} // namespace
