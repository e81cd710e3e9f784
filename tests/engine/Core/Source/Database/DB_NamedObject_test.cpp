/*
 * Checks naming, folder paths, listeners, cloning and log dumps of dbNamedObject. Paths are built
 * by following folder links up to the root, and those links also govern lifetime: an object
 * destroyed while still attached is reported in the log, so tests detach what they linked. Cloning
 * and dumping are run on a dbTestAnchor, whose registered attributes cover values, strings,
 * structures, vectors and pointers. Log output is checked by placing a twLogCapture around the
 * step of interest.
 */
#include <gtest/gtest.h>

#include "DB_TestTypes.h"
#include "TW_TestSupport.h"

namespace
{
class dbNamedObjectTest : public ::testing::Test
{
protected:
    void TearDown() override { dbTest_ResetRegistry(); }
};

std::string dbTest_Path(const dbNamedObject& object, size_t size = dbText_Size)
{
    // The buffer starts full of 'x', so the text read back ends correctly only if GetPath writes
    // its own terminator within the given size.
    std::vector<char> buffer(size + 1, 'x');
    object.GetPath(buffer.data(), size);
    return buffer.data();
}

TEST_F(dbNamedObjectTest, NamesAndPaths)
{
    dbNamedObject unnamed;
    EXPECT_STREQ(unnamed.GetName(), "");
    EXPECT_EQ(dbTest_Path(unnamed), "/");
    unnamed.SetName("first");
    // A null name is ignored and keeps the old one, while an empty name clears it.
    unnamed.SetName(nullptr);
    EXPECT_STREQ(unnamed.GetName(), "first");
    unnamed.SetName("");
    EXPECT_STREQ(unnamed.GetName(), "");

    // The root has an empty name and adds nothing to a path but the leading slash.
    dbNamedObject root(""), global("global"), ai("ai"), deep("deep"), object("logicproperties");
    global.SetFolder(&root);
    ai.SetFolder(&global);
    deep.SetFolder(&ai);
    object.SetFolder(&deep);
    EXPECT_EQ(dbTest_Path(object), "/global/ai/deep/logicproperties");
    EXPECT_EQ(dbTest_Path(global), "/global");
    EXPECT_EQ(dbTest_Path(root), "/");
    // Eight bytes hold seven characters and the terminator, which is just "/global".
    EXPECT_EQ(dbTest_Path(object, 8), "/global");
    EXPECT_TRUE(object.IsValid());

    // A path beyond the scratch size is cut to 1023 characters.
    std::string longName(700, 'n');
    dbNamedObject longFolder(longName.c_str()), longObject(longName.c_str());
    longFolder.SetFolder(&root);
    longObject.SetFolder(&longFolder);
    // The full path would be 1 + 700 + 1 + 700 = 1402 characters and would fit the 4096 bytes
    // given, so the cut comes from the scratch size and not from the caller's buffer.
    EXPECT_EQ(dbTest_Path(longObject, 4096).size(), dbText_Size - 1);

    // The links are cleared before the locals go out of scope, since destroying an attached object
    // is reported.
    for (dbNamedObject* item : {&global, &ai, &deep, &object, &longFolder, &longObject})
        item->SetFolder(nullptr);
}

TEST_F(dbNamedObjectTest, CopiesKeepTheFolderLinkAndReportIt)
{
    dbNamedObject folder("folder");
    twLogCapture log;
    {
        dbNamedObject object("object");
        object.SetFolder(&folder);
        dbNamedObject copy(object);
        EXPECT_EQ(copy.GetFolder(), &folder);
        EXPECT_STREQ(copy.GetName(), "object");
        // Only the original is detached. The copy leaves the scope with its link intact, which
        // accounts for the single report.
        object.SetFolder(nullptr);
    }
    EXPECT_EQ(twCountOf(log.Text(), "dbNamedObject destroyed, but still attached to folder"), 1);
}

TEST_F(dbNamedObjectTest, ListenersAreCalledWithTheirValues)
{
    // Being static, the list can be used by the lambda without a capture. It also outlives the
    // test, so it is cleared before use.
    static std::vector<dbNamedObjectNotification> seen;
    seen.clear();
    auto callback = [](const dbNamedObjectNotification* notification) { seen.push_back(*notification); };
    dbNamedObject object("object");
    object.AddListener(callback, 7);
    object.AddListener(callback, 9);
    object.NotifyChanged();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, dbNotification_Changed);
    EXPECT_EQ(seen[0].value, 7u);
    EXPECT_EQ(seen[1].value, 9u);
    EXPECT_EQ(seen[0].object, &object);
    // A registration is identified by callback and value together, so removing the one with 7
    // leaves the same callback registered with 9.
    object.RemoveListener(callback, 7);
    seen.clear();
    object.NotifyDestroyed();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, dbNotification_Destroyed);
    EXPECT_EQ(seen[0].value, 9u);

    // A copy has listeners of its own.
    dbNamedObject copy(object);
    // The copy was made while the registration with 9 existed. Removing it from the original must
    // not silence the copy.
    object.RemoveListener(callback, 9);
    seen.clear();
    copy.NotifyChanged();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(dbNamedObjectTest, CloneCopiesValuesStringsStructuresAndVectors)
{
    // The source gets a distinct value for each kind of attribute, so that a kind the clone fails
    // to copy shows up as a default value.
    dbTestTree tree;
    dbTestTarget shared;
    dbTestAnchor source;
    source.SetName("source");
    source.Active = true;
    source.Letter = -3;
    source.Count = 42;
    source.Flags = 7;
    source.Speed = 1.5f;
    source.Precise = 2.25;
    source.Effect = dbTestEffect_Birds;
    source.Label = crString("label");
    source.Text = "text";
    source.Position = maVector3D(1, 2, 3);
    source.Home.y = 4.0f;
    source.Waypoints.resize(3);
    source.Waypoints[2].z = 8.0f;
    source.Numbers.push_back(5);
    source.Names.push_back(crString("name"));
    // Vectors of pointers are cloned element by element as pointers: the clone refers to the same
    // target, which is not duplicated.
    source.Targets.push_back(&shared);
    source.Effects.push_back(dbTestEffect_Birds);
    source.Target = &shared;

    dbNamedObject folder("folder");
    dbNamedObject* made = source.Clone(&folder);
    ASSERT_NE(made, nullptr);
    // The cast holds because Clone creates an instance of the source's own registered type.
    dbTestAnchor* clone = static_cast<dbTestAnchor*>(made);
    EXPECT_STREQ(clone->GetName(), "source");
    EXPECT_EQ(clone->GetFolder(), &folder);
    EXPECT_TRUE(clone->Active);
    EXPECT_EQ(clone->Letter, -3);
    EXPECT_EQ(clone->Count, 42);
    EXPECT_EQ(clone->Flags, 7u);
    EXPECT_EQ(clone->Speed, 1.5f);
    EXPECT_EQ(clone->Precise, 2.25);
    EXPECT_EQ(clone->Effect, dbTestEffect_Birds);
    EXPECT_TRUE(clone->Label == "label");
    EXPECT_EQ(clone->Text, "text");
    EXPECT_EQ(clone->Position.z, 3.0f);
    EXPECT_EQ(clone->Home.y, 4.0f);
    ASSERT_EQ(clone->Waypoints.size(), 3u);
    EXPECT_EQ(clone->Waypoints[2].z, 8.0f);
    ASSERT_EQ(clone->Numbers.size(), 1u);
    EXPECT_EQ(clone->Numbers[0], 5);
    ASSERT_EQ(clone->Names.size(), 1u);
    EXPECT_TRUE(clone->Names[0] == "name");
    ASSERT_EQ(clone->Targets.size(), 1u);
    EXPECT_EQ(clone->Targets[0], &shared);
    ASSERT_EQ(clone->Effects.size(), 1u);
    EXPECT_EQ(clone->Effects[0], dbTestEffect_Birds);
    EXPECT_EQ(clone->Target, nullptr); // single pointers are left as the create function made them
    EXPECT_EQ(clone->GetReferenceCount(), 0u);
    // Nothing holds a reference to the clone, so the test deletes it, after detaching it from the
    // folder.
    clone->SetFolder(nullptr);
    delete clone;

    // A plain named object's type cannot create instances.
    dbNamedObject plain("plain");
    EXPECT_EQ(plain.Clone(nullptr), nullptr);
}

TEST_F(dbNamedObjectTest, DumpListsAttributesAndVectorElements)
{
    dbTestAnchor anchor;
    anchor.SetName("anchor");
    anchor.Waypoints.resize(3);
    anchor.Waypoints[1].x = 2.0f;
    anchor.Numbers.push_back(11);
    anchor.Count = 5;
    twLogCapture log;
    anchor.DumpToLog(0);
    const std::string text = log.Text();
    EXPECT_NE(text.find(" anchor:dbTestAnchor"), std::string::npos);
    EXPECT_NE(text.find("    Count:int = 5"), std::string::npos);
    EXPECT_NE(text.find("    Waypoints:dbVector<Waypoints>[3]"), std::string::npos);
    EXPECT_NE(text.find("    Targets:dbVector<Targets*>[0]"), std::string::npos);
    // Vectors of plain values do get a line per element, unlike vectors of structures.
    EXPECT_NE(text.find("    Numbers[0] = 11"), std::string::npos);
    EXPECT_NE(text.find("    Target:dbTestTarget* = NULL"), std::string::npos);
    EXPECT_NE(text.find("    Home:dbTestWaypoint"), std::string::npos);
    EXPECT_NE(text.find("        x:float = 2.000"), std::string::npos);
    // Three structures, each one level deeper, without a line per element.
    EXPECT_EQ(twCountOf(text, "        x:float"), 5); // Home, Position and three waypoints
    // The vector's own line reads "Waypoints>[3]" and therefore does not match this search.
    EXPECT_EQ(twCountOf(text, "Waypoints["), 0);
}
}  // namespace
