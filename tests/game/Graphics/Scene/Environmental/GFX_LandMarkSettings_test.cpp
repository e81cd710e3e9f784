// The landmark records: registration and defaults, the name lists' lookups, the live-edit
// notification and the records of the data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_AttributeType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_Vector.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"

namespace
{
// Checks the landmark records in a database tree held in memory: how their types register, their
// defaults, the name lookups, the notification sent by edits, and the records read from the data
// folder. Records are made through the fixture's type table, edited by attribute path as text, and
// found again by the Find functions under global/swarms/landmarks. The edit test installs a hook
// that adds to this counter and compares its value before and after each edit.
int s_listsChanged = 0;
// The hook takes no arguments, so the count has to live outside the function.
void CountListsChanged() { ++s_listsChanged; }

class gfxLandMarkSettingsTest : public tdbFixture
{
protected:
    // googletest calls this even when an ASSERT leaves the test body early. The hook is not part
    // of the fixture, so it is cleared here; otherwise it would stay set for later tests. Both
    // switches are put back before the base class takes the tree down.
    void TearDown() override
    {
        types->SetChangeNotification(false);
        gfxLandmarkLists_SetChangedHook(nullptr);
        tdbFixture::TearDown();
    }
};

TEST_F(gfxLandMarkSettingsTest, TypesRegisterTheirFieldsInOrderUnderTheNamedObject)
{
    const struct
    {
        const char* type;
        std::vector<std::string> fields;
    } cases[] = {
        {"gfxLandmarkLODSettings",
         {"Lod0MaxDistance", "Lod1MaxDistance", "MaxDrawDistance", "MaxLod0Drawn", "MaxLod1Drawn",
          "StartFadeDistance"}},
        {"gfxLandmarkReflection", {"name", "ReflectionEnabled"}},
        {"gfxLandmarkReflectionList", {"ReflectionList"}},
        {"gfxLandmarkLod0Disabled", {"name", "Lod0Disabled"}},
        {"gfxLandmarkLod0DisableList", {"Lod0DisabledList"}},
    };
    for (const auto& c : cases)
    {
        dbObjectType* type = types->FindObjectType(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        ASSERT_NE(type->GetBaseTypeName(), nullptr) << c.type;
        EXPECT_EQ(std::string(type->GetBaseTypeName()), "dbNamedObject") << c.type;
        // With the lookups below, an equal count shows that the type has exactly the listed fields
        // and no extra one.
        ASSERT_EQ(type->GetAttributeCount(), c.fields.size()) << c.type;
        // Starts below any real offset, so a first field at offset 0 passes the strict comparison.
        // Each later field must lie further into the object than the one before, which ties the
        // table's order to the order of the members.
        int32_t offset = -1;
        for (const std::string& field : c.fields)
        {
            dbAttributeType* attribute = type->FindAttribute(field.c_str());
            ASSERT_NE(attribute, nullptr) << c.type << "." << field;
            EXPECT_GT(attribute->GetOffset(), offset) << c.type << "." << field;
            offset = attribute->GetOffset();
        }
    }
}

TEST_F(gfxLandMarkSettingsTest, RecordsMadeByTheDatabaseHoldTheirDefaults)
{
    auto* lods = Make<gfxLandmarkLODSettings>(nullptr, "l");
    ASSERT_NE(lods, nullptr);
    EXPECT_FLOAT_EQ(lods->Lod0MaxDistance, 2000.0f);
    EXPECT_FLOAT_EQ(lods->Lod1MaxDistance, 3500.0f);
    EXPECT_FLOAT_EQ(lods->MaxDrawDistance, 5500.0f);
    EXPECT_EQ(lods->MaxLod0Drawn, 2u);
    EXPECT_EQ(lods->MaxLod1Drawn, 4u);
    EXPECT_FLOAT_EQ(lods->StartFadeDistance, 500.0f);
    // The record was made without a folder, so the test destroys it itself, through the record's
    // own type.
    lods->GetObjectType()->DestroyInstance(lods, false);

    // Elements appended by an edit at the end read the defaults but the edited field.
    auto* reflections = Make<gfxLandmarkReflectionList>(nullptr, "r");
    ASSERT_NE(reflections, nullptr);
    EXPECT_TRUE(reflections->ReflectionList.empty());
    // Writing to index 0 of an empty list appends the element first, then sets the field. The next
    // edit does the same at index 1, so the list ends with two elements.
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[0].name", "NO NAME!"));
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[1].ReflectionEnabled", "false"));
    ASSERT_EQ(reflections->ReflectionList.size(), 2u);
    EXPECT_STREQ(reflections->ReflectionList[0].name.c_str(), "NO NAME!");
    // Only the name of element 0 was written, so this reads the default, true. Element 1 is the
    // reverse: its flag was written as false.
    EXPECT_TRUE(reflections->ReflectionList[0].ReflectionEnabled);
    EXPECT_FALSE(reflections->ReflectionList[1].ReflectionEnabled);
    reflections->GetObjectType()->DestroyInstance(reflections, false);

    auto* disabled = Make<gfxLandmarkLod0DisableList>(nullptr, "d");
    ASSERT_NE(disabled, nullptr);
    ASSERT_TRUE(disabled->SetAttributeText("Lod0DisabledList[0].name", "mill"));
    ASSERT_EQ(disabled->Lod0DisabledList.size(), 1u);
    EXPECT_FALSE(disabled->Lod0DisabledList[0].Lod0Disabled);
    disabled->GetObjectType()->DestroyInstance(disabled, false);
}

TEST_F(gfxLandMarkSettingsTest, ListLookupsMatchTheFirstEntryIgnoringCase)
{
    // Plain local objects will do, since the lookups read nothing but their own list.
    gfxLandmarkReflectionList reflections;
    gfxLandmarkLod0DisableList disabled;
    const struct
    {
        const char* name;
        // Stored as it is in the reflection list and inverted in the LOD0 list. An entry with
        // false therefore gives "not reflected" and "LOD0 disabled", the opposite of both answers
        // for a name that is not listed, so a hit cannot be mistaken for a miss.
        bool flag;
    } entries[] = {{"Windmill", false}, {"", false}, {"WINDMILL", true}, {"Bridge", false}, {"bridge", true}};
    for (const auto& e : entries)
    {
        gfxLandmarkReflection reflection;
        reflection.name = e.name;
        reflection.ReflectionEnabled = e.flag;
        reflections.ReflectionList.push_back(reflection);
        gfxLandmarkLod0Disabled lod0;
        lod0.name = e.name;
        lod0.Lod0Disabled = !e.flag;
        disabled.Lod0DisabledList.push_back(lod0);
    }
    const struct
    {
        const char* landmark;
        bool reflected;
        bool lod0Disabled;
    } cases[] = {
        {"Windmill", false, true},  // the first of two names that differ only in case wins
        {"windMILL", false, true},  // case ignored
        {"BRIDGE", false, true},
        {"", false, true},          // an empty entry name matches the empty text
        {"Church", true, false},    // in neither list: reflected, may use LOD0
        {"Windmil", true, false},   // no prefix matches
    };
    for (const auto& c : cases)
    {
        // For "windMILL" the search stops at entry 0, "Windmill" with false: not reflected, LOD0
        // disabled. Had it gone on to "WINDMILL" with true, both answers would be reversed.
        EXPECT_EQ(reflections.IsReflectionEnabled(c.landmark), c.reflected) << c.landmark;
        EXPECT_EQ(disabled.IsLod0Disabled(c.landmark), c.lod0Disabled) << c.landmark;
    }
    // An empty list gives the same answers as a missing name: reflected, and LOD0 allowed.
    const gfxLandmarkReflectionList emptyReflections;
    const gfxLandmarkLod0DisableList emptyDisabled;
    EXPECT_TRUE(emptyReflections.IsReflectionEnabled("Windmill"));
    EXPECT_FALSE(emptyDisabled.IsLod0Disabled("Windmill"));
}

TEST_F(gfxLandMarkSettingsTest, EditingAnyListFieldRunsTheHookTheLodSettingsDoNot)
{
    // Notification is off unless switched on, and the hook runs only when both this and the hook
    // are set.
    types->SetChangeNotification(true);
    gfxLandmarkLists_SetChangedHook(&CountListsChanged);
    dbFolder* folder = root->CreateFolderPath("global/swarms/landmarks");
    auto* reflections = Make<gfxLandmarkReflectionList>(folder, "landmarkReflectionList");
    auto* disabled = Make<gfxLandmarkLod0DisableList>(folder, "landmarkLod0DisableList");
    auto* lods = Make<gfxLandmarkLODSettings>(folder, "lodsettings");
    ASSERT_NE(reflections, nullptr);
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(lods, nullptr);
    // The Find functions go by folder and record name, so the names used above must match theirs
    // exactly.
    EXPECT_EQ(gfxLandmarkReflectionList_Find(), reflections);
    EXPECT_EQ(gfxLandmarkLod0DisableList_Find(), disabled);
    EXPECT_EQ(gfxLandmarkLODSettings_Find(), lods);

    // Counting starts here, so nothing that happened while the records were made is included.
    s_listsChanged = 0;
    const struct
    {
        // The edits run in order on the same two records: the first for each list appends element
        // 0, the second changes a flag in it.
        dbNamedObject* object;
        const char* path;
        const char* value;
    } edits[] = {
        {reflections, "ReflectionList[0].name", "Windmill"},
        {reflections, "ReflectionList[0].ReflectionEnabled", "false"},
        {disabled, "Lod0DisabledList[0].name", "Windmill"},
        {disabled, "Lod0DisabledList[0].Lod0Disabled", "true"},
    };
    for (const auto& e : edits)
    {
        const int before = s_listsChanged;
        ASSERT_TRUE(e.object->SetAttributeText(e.path, e.value)) << e.path;
        // Asks for growth and not for exactly one call, because an edit that appends an element
        // and sets its field may notify more than once.
        EXPECT_GT(s_listsChanged, before) << e.path;
    }
    // Shows that the edits reached the records: the entry "Windmill" with false is found by its
    // lower-case name.
    EXPECT_FALSE(reflections->IsReflectionEnabled("windmill"));
    EXPECT_TRUE(disabled->IsLod0Disabled("windmill"));

    // The lists carry the notification (on their element type) for a change of a whole list.
    for (const auto& [type, field] : {std::pair{"gfxLandmarkReflectionList", "ReflectionList"},
                                      std::pair{"gfxLandmarkLod0DisableList", "Lod0DisabledList"}})
    {
        // The cast is not checked at run time, so the table above may name only fields that are
        // lists.
        auto* list = static_cast<dbVectorType*>(types->FindObjectType(type)->FindAttribute(field));
        ASSERT_NE(list, nullptr) << type << "." << field;
        EXPECT_EQ(list->GetElementType()->GetChangeCallback(), &gfxLandmarkLists_Changed) << type << "." << field;
    }

    // The LOD limits are read where used: no notification.
    const int before = s_listsChanged;
    ASSERT_TRUE(lods->SetAttributeText("MaxLod0Drawn", "3"));
    EXPECT_EQ(s_listsChanged, before);
    // The count alone could stay the same by chance of setup; a null callback shows that the field
    // has no notification at all.
    EXPECT_EQ(types->FindObjectType("gfxLandmarkLODSettings")->FindAttribute("MaxLod0Drawn")->GetChangeCallback(),
              nullptr);

    // Without a hook (no landmarks running) an edit does nothing.
    gfxLandmarkLists_SetChangedHook(nullptr);
    // Notification is still on here and the field still has its callback, so this edit goes
    // through the callback with no hook to call.
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[0].ReflectionEnabled", "true"));
    EXPECT_EQ(s_listsChanged, before);
}

TEST_F(gfxLandMarkSettingsTest, MissingRecordsAreNotFound)
{
    // The fixture gives each test its own tree, so nothing from the other tests can be found here.
    EXPECT_EQ(gfxLandmarkLODSettings_Find(), nullptr);
    EXPECT_EQ(gfxLandmarkReflectionList_Find(), nullptr);
    EXPECT_EQ(gfxLandmarkLod0DisableList_Find(), nullptr);
    // A record of another type at the path is not taken.
    Make<gfxLandmarkReflectionList>(root->CreateFolderPath("global/swarms/landmarks"), "lodsettings");
    // The path and name are right but the type is not, so the result is null and never a pointer
    // to the wrong type.
    EXPECT_EQ(gfxLandmarkLODSettings_Find(), nullptr);
}

TEST_F(gfxLandMarkSettingsTest, TheDataHoldsTheLimitsAndBothLists)
{
    // The test needs this variable to find the data folder and fails if it is not set.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The files are read into the folder "global", so that the records land under the path the
    // Find functions search.
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    const gfxLandmarkLODSettings* lods = gfxLandmarkLODSettings_Find();
    ASSERT_NE(lods, nullptr);
    // The limits must rise from near to far, as the defaults 2000, 3500 and 5500 do; otherwise a
    // model's distance range would be empty.
    EXPECT_LT(lods->Lod0MaxDistance, lods->Lod1MaxDistance);
    EXPECT_LT(lods->Lod1MaxDistance, lods->MaxDrawDistance);
    // The fade is measured back from MaxDrawDistance: with the defaults it covers 5000 to 5500. It
    // must be above zero for there to be any fade.
    EXPECT_GT(lods->StartFadeDistance, 0.0f);
    EXPECT_GE(lods->MaxLod1Drawn, 1u);
    const gfxLandmarkReflectionList* reflections = gfxLandmarkReflectionList_Find();
    const gfxLandmarkLod0DisableList* disabled = gfxLandmarkLod0DisableList_Find();
    ASSERT_NE(reflections, nullptr);
    ASSERT_NE(disabled, nullptr);
    for (const char* name : {"Windmill", "bridge"})
    {
        EXPECT_TRUE(reflections->IsReflectionEnabled(name)) << name;
        EXPECT_FALSE(disabled->IsLod0Disabled(name)) << name;
    }
    // The answers above are the same as for names in no list, so the sizes are what show that the
    // entries were read.
    EXPECT_EQ(reflections->ReflectionList.size(), 2u);
    EXPECT_EQ(disabled->Lod0DisabledList.size(), 1u);
}
} // namespace
