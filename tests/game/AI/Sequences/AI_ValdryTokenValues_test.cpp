// The valdry-token values record: its ten fields by name and its look-up at
// "ValdryTokens/ValdryTokenValues".

#include <gtest/gtest.h>

#include <string>

#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/Sequences/AI_ValdryTokenValues.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"

namespace
{
using ValdryTokenValuesTest = tdbFixture;

// The look-up needs the folder, the name and the type to match, and returns null otherwise.
TEST_F(ValdryTokenValuesTest, TheTenValuesAreFoundByNameInTheirFolder)
{
    EXPECT_EQ(ValdryTokenValues_Find(), nullptr);
    // Another type under the name is not the values.
    Make<aiEKZParameters>(root->CreateFolderPath("ValdryTokens"), "ValdryTokenValues");
    EXPECT_EQ(ValdryTokenValues_Find(), nullptr);
    // Removes the record of the wrong type along with its folder, which is why the folder is
    // created again.
    objects->Clear();
    root->CreateFolderPath("ValdryTokens");
    ValdryTokenValues* values = Make<ValdryTokenValues>(root->FindFolder("ValdryTokens"), "ValdryTokenValues");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(ValdryTokenValues_Find(), values);
    const char* const names[] = {"PrimaryObjective",    "SecondaryObjective", "AceKillBombBay",
                                 "AceKillPilot",        "AceKillAmmoBox",     "AceKillFuelTank",
                                 "AceKillEngine",       "AceKillDoubleStrike", "AceKillTripleTreat",
                                 "AceKillDeadEye"};
    // Each field gets its own number, 10 plus its position in the list, so two swapped fields
    // would be noticed: AceKillEngine is seventh and gets 16.
    int32_t value = 10;
    for (const char* name : names)
        ASSERT_TRUE(values->SetAttributeText(name, std::to_string(value++).c_str())) << name;
    EXPECT_EQ(values->PrimaryObjective, 10);
    EXPECT_EQ(values->AceKillEngine, 16);
    EXPECT_EQ(values->AceKillDeadEye, 19);
    // An unknown name is refused by the return value.
    EXPECT_FALSE(values->SetAttributeText("AceKillNose", "1"));
    char text[32] = {};
    ASSERT_TRUE(values->GetAttributeText("AceKillTripleTreat", text, sizeof(text)));
    // The ninth name, read back as text: 10 + 8 = 18.
    EXPECT_STREQ(text, "18");
}
} // namespace
