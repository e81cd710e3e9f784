/*
 * Exercises slPrototypeLibrary across several effect files: building effects on first request,
 * lookup by name and by index, destroying, renaming and creating entries, and stripping paths.
 * SetUp writes two good files and a broken one before each fixture test, and the tests load them
 * through the library, which gives their effects one shared list in load order. An entry can exist
 * by name before its prototype is built, so the order of requests matters to what IsEffectLoaded
 * and the renaming checks see.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../SL_EffectTestSupport.h"
#include "PM_TestSupport.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"

namespace
{
class PrototypeLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The number after a name sets how many components the effect gets, and the optional third
        // value is their schedule lifetime. "spark" therefore has three components, and items of
        // "Flak" last 1.5.
        m_files.Write("effects/one.sla", slTest_EffectFileText({{"Flak", 2, 1.5f}, {"smoke", 1}, {"spark", 3}}));
        // "FLAK" repeats a name of one.sla in other letters, to show which of the two a lookup
        // finds.
        m_files.Write("effects/two.sla", slTest_EffectFileText({{"fire", 1}, {"FLAK", 0}}));
        m_files.Write("effects/broken.sla", "<slPrototypeLibrary><slEffectPrototype name=");
    }
    // Effect file names as the game gives them.
    static std::string PathOf(const char* name) { return std::string("effects\\") + name; }

    pmTestFiles m_files;
    // Declared before library, so it exists before any effect is loaded and is destroyed after the
    // library.
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> emitterFactory;
    slPrototypeLibrary library;
};
}  // namespace

TEST_F(PrototypeLibraryTest, EffectsLoadWhenFirstAskedForAndAreFoundWithoutRegardToCase)
{
    // The string from PathOf is a temporary that lives until the end of this full expression, so
    // c_str() is valid for the call but must not be kept.
    slPrototypeFile* one = library.LoadFile(PathOf("one.sla").c_str(), false);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->IsEffectLoaded(0));
    EXPECT_FALSE(one->IsEffectLoaded(2));
    // Reading two.sla looks its "FLAK" up in the library, which builds one.sla's "Flak".
    ASSERT_NE(library.LoadFile(PathOf("two.sla").c_str(), true), nullptr);
    EXPECT_EQ(library.LoadFile(PathOf("broken.sla").c_str(), true), nullptr);
    EXPECT_EQ(library.LoadFile(PathOf("missing.sla").c_str(), true), nullptr);
    // The broken and the missing file both gave null and leave no entry behind.
    EXPECT_EQ(library.GetFileCount(), 2);
    // Three effects of one.sla plus two of two.sla: unbuilt effects and the repeated name are
    // counted too.
    EXPECT_EQ(library.GetEffectCount(), 5);

    EXPECT_TRUE(one->IsEffectLoaded(0));
    slEffectPrototype* flak = library.GetEffect("FLAK", false);
    ASSERT_NE(flak, nullptr);
    EXPECT_EQ(flak->GetFile(), one);  // the first file in load order wins
    EXPECT_TRUE(one->IsEffectLoaded(0));
    EXPECT_FALSE(one->IsEffectLoaded(1));
    // The name keeps the spelling of the file that won, not that of the request.
    EXPECT_STREQ(flak->GetName(), "Flak");
    ASSERT_EQ(flak->GetSchedule().GetItemCount(), 2);
    EXPECT_EQ(flak->GetSchedule().GetItem(1).lifetime, 1.5f);
    EXPECT_TRUE(flak->GetComponent(0)->IsPrepared());

    twLogCapture log;
    // The quiet lookup comes first because the log text accumulates; after the second lookup the
    // message would be there in either case.
    EXPECT_EQ(library.GetEffect("nothing", false), nullptr);
    EXPECT_EQ(log.Text().find("Could not get effect"), std::string::npos);
    EXPECT_EQ(library.GetEffect("nothing", true), nullptr);
    EXPECT_NE(log.Text().find("Could not get effect nothing"), std::string::npos);

    // The index runs through the files in load order: Flak 0, smoke 1, spark 2, fire 3, FLAK 4. An
    // index past the end gives an empty name or a null effect.
    EXPECT_STREQ(library.GetEffectNameByIndex(3), "fire");
    EXPECT_STREQ(library.GetEffectNameByIndex(9), "");
    EXPECT_EQ(library.GetEffectByIndex(9), nullptr);
    EXPECT_STREQ(library.GetEffectByIndex(2)->GetName(), "spark");
}

// Effects built after the load come from the text read then: the file may be gone (in play the
// loose files are closed) or changed.
TEST_F(PrototypeLibraryTest, LaterEffectsComeFromTheTextReadAtLoad)
{
    slPrototypeFile* one = library.LoadFile(PathOf("one.sla").c_str(), false);
    ASSERT_NE(one, nullptr);
    m_files.Remove("effects/one.sla");
    twLogCapture log;
    slEffectPrototype* spark = library.GetEffect("spark", true);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->GetComponentCount(), 3);
    m_files.Write("effects/one.sla", slTest_EffectFileText({{"Flak", 1}}));
    slEffectPrototype* flak = library.GetEffect("flak", true);
    ASSERT_NE(flak, nullptr);
    // The file now describes "Flak" with one component, so a count of 2 shows that the earlier
    // text was used.
    EXPECT_EQ(flak->GetComponentCount(), 2);
    EXPECT_EQ(log.Text().find("could not"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Couldn't open"), std::string::npos) << log.Text();
}

TEST_F(PrototypeLibraryTest, DestroyAndRename)
{
    slPrototypeFile* one = library.LoadFile(PathOf("one.sla").c_str(), false);
    ASSERT_NE(one, nullptr);
    slEffectPrototype* flak = one->GetEffect(0);
    // Removing entry 0 of Flak, smoke, spark leaves spark, smoke, so indices held from before the
    // call may name another effect. The flak pointer is not used after this.
    one->DestroyEffect(flak);
    EXPECT_EQ(one->GetEffectCount(), 2);
    EXPECT_STREQ(one->GetEffectName(0), "spark");  // the last entry moved in
    twLogCapture log;
    // Belongs to no file, so the destroy call must leave the list alone and just report it.
    slEffectPrototype stranger(nullptr);
    one->DestroyEffect(&stranger);
    EXPECT_NE(log.Text().find("failed to find supplied effect in list, nothing deleted."), std::string::npos);

    // An unloaded entry is renamed in the list; a loaded one only in its prototype.
    EXPECT_TRUE(one->RenameEffect(1, "haze"));
    EXPECT_STREQ(one->GetEffectName(1), "haze");
    EXPECT_FALSE(one->IsEffectLoaded(1));
    // Asking for the entry builds it, which puts the next rename on the path for loaded effects.
    slEffectPrototype* spark = one->GetEffect(0);
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(one->RenameEffect(0, "glow"));
    EXPECT_STREQ(spark->GetName(), "glow");
    EXPECT_STREQ(one->GetEffectName(0), "spark");
    EXPECT_FALSE(one->RenameEffect(1, "GLOW"));  // a loaded name is known, whatever its case
    EXPECT_STREQ(one->GetEffectName(1), "haze");

    slEffectPrototype* made = one->CreateEffect();
    EXPECT_STREQ(made->GetName(), "");
    log.Take();
    // The clash is with the prototype renamed to "glow" above, although its list entry still reads
    // "spark".
    EXPECT_FALSE(made->SetName("glow"));
    EXPECT_NE(log.Text().find("Tried to set name of prototype, which would have caused a duplicate! (glow)"),
              std::string::npos);
    EXPECT_TRUE(made->SetName("ember"));
    // The new name is found at once and without regard to case.
    EXPECT_EQ(library.GetEffect("EMBER", false), made);
    // Three at first, less the destroyed Flak, plus the created one.
    EXPECT_EQ(one->GetEffectCount(), 3);
}

TEST(SlPrototypeLibrary, StripPath)
{
    // Both kinds of slash are cut at the last one. A slash at the very start is not cut, so
    // "/root.sla" comes back whole, and a path without a slash is returned unchanged.
    const struct
    {
        const char* path;
        const char* want;
    } cases[] = {
        {"effects\\common\\fire.sla", "fire.sla"}, {"a/b/c.sla", "c.sla"}, {"/root.sla", "/root.sla"},
        {"plain.sla", "plain.sla"},                {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(slPrototypeLibrary::StripPath(c.path).c_str(), c.want) << c.path;
}
