/*
 * Checks how paths are taken apart and how folders use them to find, create, move, copy and delete
 * objects and sub-folders. The first two tests cover the parsing on its own: a path is split into
 * folder, name and attribute, and the text to walk is then cut into components at forward slashes.
 * The folder tests build on this, with a tree in which folders and objects share names, so that a
 * lookup taking the wrong one is noticed. Where an object is left without a folder, the test
 * deletes it itself.
 */
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectPath.h"
#include "DB_FileTestTypes.h"

#include <string>
#include <vector>

TEST(dbObjectPath, ParsesFolderNameAndAttributeParts)
{
    struct Case
    {
        const char* text;
        bool absolute;
        const char* folder;
        const char* name;
        const char* attribute;
        // The folder part and the name joined by "/", without the attribute. This is the text that
        // gets walked component by component.
        const char* walk;
    };
    // The last slash or backslash ends the folder part, and the first dot after it ends the name.
    // So "a.b.c" gives the name "a" and the attribute "b.c", while the dot in "a.b/c" lies before
    // the separator and stays in the folder. Backslashes within the folder part are kept in the
    // walk text.
    const Case cases[] = {
        {"", false, "", "", "", ""},
        {"obj", false, "", "obj", "", "obj"},
        {"a\\b\\c", false, "a\\b", "c", "", "a\\b/c"},
        {"a/b.c", false, "a", "b", "c", "a/b"},
        {"a.b.c", false, "", "a", "b.c", "a"},
        {"/x", true, "/", "x", "", "/x"},
        {"\\x.y", true, "/", "x", "y", "/x"},
        {"/a/b/c.d[2].e", true, "/a/b", "c", "d[2].e", "/a/b/c"},
        {"a/", false, "a", "", "", "a/"},
        {"a.b/c", false, "a.b", "c", "", "a.b/c"},
    };
    for (const Case& c : cases)
    {
        dbObjectPath path(c.text);
        EXPECT_EQ(path.IsAbsolute(), c.absolute) << c.text;
        EXPECT_STREQ(path.GetFolderPart(), c.folder) << c.text;
        EXPECT_STREQ(path.GetName(), c.name) << c.text;
        EXPECT_STREQ(path.GetAttribute(), c.attribute) << c.text;
        char walk[1024];
        path.BuildFolderPath(walk, sizeof(walk));
        EXPECT_STREQ(walk, c.walk) << c.text;
    }
}

TEST(dbPathTokenizer, SplitsAtForwardSlashesOnly)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> components;
    };
    // Empty components count at the start and in the middle, but a slash at the end adds none:
    // "/a/b" gives three components and "a/" just one.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"/a/b", {"", "a", "b"}},
        {"a//b", {"a", "", "b"}},
        {"a\\b/c", {"a\\b", "c"}},
        {"a/", {"a"}},
    };
    for (const Case& c : cases)
    {
        dbPathTokenizer tokenizer(c.text);
        std::vector<std::string> got;
        char component[1024];
        while (tokenizer.Next(component, sizeof(component)))
            got.push_back(component);
        EXPECT_EQ(got, c.components) << c.text;
    }
}

class dbFolderTest : public tdbFixture
{
protected:
    // root/a/b, root/a\b (one folder with a backslash in its name), objects in a and a/b.
    void Build()
    {
        a = root->CreateFolderPath("a");
        b = a->CreateFolderPath("b");
        // Made by its constructor and not from a path, because a path treats its last backslash as
        // a separator: looking up "a\b" leads to b inside a.
        literal = new dbFolder("a\\b");
        root->AddSubFolder(literal);
        // Has the same name as the folder b beside it, so lookups by "a/b" show whether a folder
        // or an object was asked for.
        objectInA = Make<tdbOther>(a, "b");
        objectInB = Make<tdbOther>(b, "c");
        objectInLiteral = Make<tdbOther>(literal, "c");
        literalChild = literal->CreateFolderPath("c");
    }
    dbFolder* literalChild = nullptr;
    dbFolder* a = nullptr;
    dbFolder* b = nullptr;
    dbFolder* literal = nullptr;
    dbNamedObject* objectInA = nullptr;
    dbNamedObject* objectInB = nullptr;
    dbNamedObject* objectInLiteral = nullptr;
};

TEST_F(dbFolderTest, FindsFoldersAndObjectsByPath)
{
    Build();
    struct FolderCase
    {
        dbFolder* from;
        const char* path;
        dbFolder* expected;
    };
    // A leading slash does not go back to the root: it gives an empty component, which is passed
    // over like ".". From a, "/a/b" therefore looks for an "a" inside a and finds nothing. Case is
    // ignored.
    const FolderCase folders[] = {
        {a, "", a},          {a, "/", a},          {a, ".", a},   {a, "\\", a},
        {root, "a/b", b},    {a, "/b", b},         {root, "/a/b", b},
        {a, "/a/b", nullptr},   // absolute paths are walked from the folder they are given to
        {root, "a.b", a},    // the name part ends at the dot
        {root, "A/B", b},    {root, "a/./b", b},   {root, "a//b", b},
        {root, "a/x", nullptr},
        {root, "a\\b", b},   // the last "\" separates the name: the walk text is "a/b"
        {root, "a\\b\\c", literalChild},   // walk "a\b/c": a folder literally named a\b, then c
    };
    for (const FolderCase& c : folders)
        EXPECT_EQ(c.from->FindFolder(c.path), c.expected) << c.path;

    struct ObjectCase
    {
        const char* path;
        dbNamedObject* expected;
    };
    // An attribute behind the name does not change which object is found. "b" alone finds nothing,
    // because the root holds no object of that name and deeper folders are not searched.
    const ObjectCase objectCases[] = {
        {"a/b", objectInA},          {"a/b.Value", objectInA}, {"A/B", objectInA},
        {"a/b/c", objectInB},        {"/a/b/c.Value", objectInB},
        {"a\\b\\c", objectInB},   // the folder part "a\b" is parsed again: walk "a/b"
        {"a/missing", nullptr},      {"b", nullptr},
    };
    for (const ObjectCase& c : objectCases)
        EXPECT_EQ(root->FindObjectByPath(c.path), c.expected) << c.path;
}

TEST_F(dbFolderTest, FindObjectIgnoresCaseAndAnswersTheFirstAttached)
{
    dbNamedObject* first = Make<tdbOther>(root, "Camera");
    Make<tdbOther>(root, "camera");
    EXPECT_EQ(root->FindObject("CAMERA"), first);
    // The index follows the order of attaching; an index past the end answers null instead of
    // failing.
    EXPECT_EQ(root->GetObjectAt(0), first);
    EXPECT_EQ(root->GetObjectAt(2), nullptr);
    EXPECT_EQ(root->GetSubFolderAt(0), nullptr);
}

TEST_F(dbFolderTest, UniqueNamesCountUpAndEmptyNamesTakeTheTypeName)
{
    Make<tdbOther>(root, "plane");
    Make<tdbOther>(root, "plane2");
    // Made without a folder, so that AddObject does the attaching and, with true as its second
    // argument, picks a free name. "plane" and "plane2" are taken, which leaves "plane3".
    dbNamedObject* third = Make<tdbOther>(nullptr, "plane");
    root->AddObject(third, true);
    EXPECT_STREQ(third->GetName(), "plane3");
    dbNamedObject* unnamed = Make<tdbOther>(nullptr, "");
    root->AddObject(unnamed, true);
    EXPECT_STREQ(unnamed->GetName(), "tdbOther");
    char out[16];
    // A name that is still free is handed back without a number.
    EXPECT_TRUE(root->MakeUniqueName("free", out, sizeof(out)));
    EXPECT_STREQ(out, "free");
}

namespace
{
struct Recorded
{
    std::vector<std::string> events;
    bool refuse = false;
};

// Notes the folder and the kind of each event in order. The context is the pointer given to
// AddListener, and returning true refuses the change.
bool RecordEvent(const dbFolderNotification* n)
{
    Recorded* recorded = static_cast<Recorded*>(n->context);
    recorded->events.push_back(std::string(n->folder->GetName()) + ":" + std::to_string(n->kind));
    return recorded->refuse;
}
}  // namespace

TEST_F(dbFolderTest, MovingRaisesRemoveAndAddNotificationsAndTheLastListenerDecides)
{
    dbFolder* from = root->CreateFolderPath("from");
    dbFolder* to = root->CreateFolderPath("to");
    dbNamedObject* object = Make<tdbOther>(from, "thing");
    Recorded seen;
    from->AddListener(RecordEvent, &seen);
    to->AddListener(RecordEvent, &seen);
    to->AddObject(object, false);
    // The new folder hears of the move first. The old one then lets the object go between its own
    // two events, and the new folder's second event comes last.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"to:1", "from:3", "from:4", "to:2"}));
    EXPECT_EQ(object->GetFolder(), to);
    EXPECT_FALSE(from->ContainsObject(object));

    // Two listeners: the first refuses, the second accepts, the change goes ahead.
    Recorded refusing;
    // Both listeners are called in the order they were added, and the later answer replaces the
    // earlier one.
    refusing.refuse = true;
    Recorded accepting;
    dbFolder* third = root->CreateFolderPath("third");
    third->AddListener(RecordEvent, &refusing);
    third->AddListener(RecordEvent, &accepting);
    third->AddObject(object, false);
    EXPECT_EQ(object->GetFolder(), third);

    // Refusing last keeps the object where it is.
    third->RemoveListener(RecordEvent, &accepting);
    dbNamedObject* other = Make<tdbOther>(nullptr, "other");
    third->AddObject(other, false);
    EXPECT_EQ(other->GetFolder(), nullptr);
    // The refused object never got a folder, so nothing else would delete it.
    delete other;

    // A refused removal from the old folder leaves the object in one folder only.
    third->RemoveListener(RecordEvent, &refusing);
    Recorded keep;
    keep.refuse = true;
    third->AddListener(RecordEvent, &keep);
    // The new folder has no objection, but the old one does. Adding the object regardless would
    // put it in two folders at once.
    to->AddObject(object, false);
    EXPECT_EQ(object->GetFolder(), third);
    EXPECT_FALSE(to->ContainsObject(object));
    third->RemoveListener(RecordEvent, &keep);
}

TEST_F(dbFolderTest, AccessPathReachesFoldersObjectsAndValues)
{
    Build();
    static_cast<tdbOther*>(objectInA)->Value = 17;
    void* out = nullptr;
    EXPECT_TRUE(root->AccessPath("a", nullptr, nullptr, 0, &out, 2));
    EXPECT_EQ(out, a);
    char text[64] = "x";
    // A folder has no value, so asking for text fails even though the path itself leads somewhere.
    EXPECT_FALSE(root->AccessPath("a", nullptr, text, sizeof(text), nullptr, 0));
    EXPECT_TRUE(root->AccessPath("a/b", nullptr, nullptr, 0, &out, 2));
    // In a there is both a folder and an object called "b", and the object is preferred.
    EXPECT_EQ(out, objectInA);
    EXPECT_TRUE(root->GetTextByPath("a/b.Value", text, sizeof(text)));
    EXPECT_STREQ(text, "17");
    EXPECT_TRUE(root->SetTextByPath("/a/b.Value", "23"));
    EXPECT_EQ(static_cast<tdbOther*>(objectInA)->Value, 23);
    EXPECT_FALSE(root->SetTextByPath("a/b.Missing", "1"));
    EXPECT_FALSE(root->SetTextByPath("nowhere/b.Value", "1"));

    EXPECT_EQ(root->ResolvePath("a/b"), objectInA);
    EXPECT_EQ(root->ResolvePath("/a/b/c"), objectInB);
    EXPECT_EQ(root->ResolvePath("a"), a);
    // A value is not an object: a pointer must never be bound to it.
    EXPECT_EQ(root->ResolvePath("a/b.Value"), nullptr);
}

TEST_F(dbFolderTest, CreateFolderPathMakesEachFolderOnce)
{
    // Paths that name no folder create nothing and answer null, not the starting folder.
    EXPECT_EQ(root->CreateFolderPath(""), nullptr);
    EXPECT_EQ(root->CreateFolderPath("/"), nullptr);
    EXPECT_EQ(root->CreateFolderPath("."), nullptr);
    dbFolder* y = root->CreateFolderPath("x/y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(root->CreateFolderPath("x/y"), y);
    // One sub-folder on each level shows that the second call reused both folders.
    EXPECT_EQ(root->GetSubFolderCount(), 1u);
    EXPECT_EQ(root->FindFolder("x")->GetSubFolderCount(), 1u);
    char path[64];
    y->GetPath(path, sizeof(path));
    EXPECT_STREQ(path, "/x/y");
}

TEST_F(dbFolderTest, AFolderCannotGoBelowItself)
{
    // The call returns the deepest folder, so this variable is "z", while "top" is the folder
    // named "x".
    dbFolder* x = root->CreateFolderPath("x/y/z");
    dbFolder* top = root->FindFolder("x");
    twLogCapture log;
    // Would close a ring: "x" would hang below "z", which lies below "x", and neither could be
    // reached from the root any more.
    x->AddSubFolder(top);
    x->AddSubFolder(x);
    EXPECT_EQ(top->GetFolder(), root);
    EXPECT_EQ(x->GetSubFolderCount(), 0u);
    EXPECT_NE(log.Text().find("its own sub-folder"), std::string::npos);
}

TEST_F(dbFolderTest, DeletingAndCopyingFolders)
{
    Build();
    static_cast<tdbOther*>(objectInB)->Value = 5;
    dbFolder copy("copy");
    // Copies what is in a, not a itself, so the paths in the copy start with "b". The objects are
    // new ones with the same values.
    a->CopyInto(&copy);
    ASSERT_NE(copy.FindObjectByPath("b/c"), nullptr);
    EXPECT_NE(copy.FindObjectByPath("b/c"), objectInB);
    EXPECT_EQ(static_cast<tdbOther*>(copy.FindObjectByPath("b/c"))->Value, 5);
    EXPECT_TRUE(root->AreAllNamed());

    twLogCapture log;
    dbFolder* doomed = a;
    // Takes the address of the pointer to set it to null after deleting. A separate variable is
    // passed, so the fixture's own pointer is not changed.
    dbDeleteNamedObject(&doomed);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(root->FindFolder("a"), nullptr);
    // Objects are detached before they are destroyed.
    EXPECT_EQ(log.Text().find("still attached"), std::string::npos);

    EXPECT_EQ(dbFolder_FindRoot(objectInLiteral), root);
    EXPECT_EQ(dbFolder_FindRoot(nullptr), nullptr);
    // Detaching leaves the objects' folder links; the caller owns the objects.
    dbNamedObject* kept = Make<tdbOther>(literal, "kept");
    literal->DetachObjects();
    EXPECT_EQ(literal->GetObjectCount(), 0u);
    EXPECT_EQ(kept->GetFolder(), literal);
    for (dbNamedObject* detached : {kept, objectInLiteral})
    {
        // Cleared by hand before deleting, since the object still names the folder that no longer
        // lists it.
        detached->SetFolder(nullptr);
        delete detached;
    }
}

TEST_F(dbFolderTest, RemovingAnObjectThatIsElsewhereDoesNothing)
{
    Build();
    a->RemoveObject(objectInB);
    EXPECT_EQ(objectInB->GetFolder(), b);
    // Removing does not delete: the object survives without a folder, and the test has to delete
    // it below.
    b->RemoveObject(objectInB);
    EXPECT_EQ(objectInB->GetFolder(), nullptr);
    EXPECT_FALSE(b->ContainsObject(objectInB));
    delete objectInB;
    dbFolder* orphan = nullptr;
    // A null pointer is accepted and nothing is deleted.
    dbDeleteNamedObject(&orphan);
}

TEST_F(dbFolderTest, IndexedLookupsAnswerAsTheLinearWalkDoes)
{
    dbFolder* folder = root->CreateFolderPath("indexed");
    dbNamedObject* before = Make<tdbOther>(folder, "Alpha");
    // The index must take in "Alpha", which was there before, and follow the objects added and
    // removed while it is in use. The answers have to be the same with and without it.
    folder->BeginIndexedLookups();
    folder->BeginIndexedLookups();   // nested users
    dbNamedObject* second = Make<tdbOther>(folder, "ALPHA");
    dbNamedObject* beta = Make<tdbOther>(folder, "beta");
    EXPECT_EQ(folder->FindObject("alpha"), before);
    EXPECT_EQ(folder->FindObjectByPath("/BETA"), beta);
    EXPECT_EQ(folder->FindObject("gamma"), nullptr);
    folder->RemoveObject(before);
    EXPECT_EQ(folder->FindObject("alpha"), second);   // the next of that name takes its place
    delete before;
    // Ends one of the two uses, so the index is still needed and must stay correct when the
    // objects are deleted below.
    folder->EndIndexedLookups();
    EXPECT_EQ(folder->FindObject("beta"), beta);
    folder->DeleteObjects();
    EXPECT_EQ(folder->FindObject("beta"), nullptr);
    folder->EndIndexedLookups();
    Make<tdbOther>(folder, "late");
    EXPECT_NE(folder->FindObject("LATE"), nullptr);
    folder->EndIndexedLookups();   // more ends than begins change nothing
    // Works on the root and the folders below it, so the lookup in "indexed" is covered. After the
    // surplus end above, a new begin must work as usual.
    root->BeginIndexedLookupsBelow();
    EXPECT_NE(root->FindObjectByPath("indexed/late"), nullptr);
    root->EndIndexedLookupsBelow();
}
