/*
 * Checks a script object's property map through its public calls: lookup through parents, a
 * balanced tree of nodes ordered by name, counted heap references and the XML dump. The fixture
 * gives each test a new world whose property pool holds 64 nodes, and several tests compare the
 * pool's free count before and after to find a node lost or kept too long. Log messages arrive
 * through a hook that appends to one shared list, so a test clears the list before it sets the
 * hook.
 */
#include <map>
#include <random>
#include <string>

#include "PDR_TestWorld.h"

namespace
{
std::vector<std::string> g_logged;

// Flattens a message into one string, so level 3 with the text "a" becomes "3|a" and one
// comparison covers both parts.
void RecordLog(int32_t level, const char* message, const char*, int32_t)
{
    g_logged.push_back(std::to_string(level) + "|" + message);
}

class ScriptObjectTest : public ::testing::Test
{
protected:
    // The tests write this pool size out as 64u, so another size here needs those counts changed
    // too.
    void SetUp() override { world.reset(new pdrTestWorld(64)); }
    void TearDown() override
    {
        // Unset before the world goes, so neither its teardown nor a later test writes to the
        // list.
        crLog_SetForwardHook(nullptr);
        world.reset();
    }

    std::unique_ptr<pdrTestWorld> world;
};

// Names in order with their values' texts.
std::string Listing(const pdrScriptObject& object)
{
    std::string listing;
    // A null name marks the index after the last property and ends the walk. Properties a = 1 and
    // b = 2 give "a=Int32:1 b=Int32:2 ".
    for (uint32_t i = 0; const pdrString* name = object.GetPropertyNameAt(i); ++i)
        listing += std::string(name->GetString()) + "=" + pdrDescribe(object.GetProperty(*name)) + " ";
    return listing;
}

TEST_F(ScriptObjectTest, ThisAlwaysNamesTheObject)
{
    pdrScriptObject object;
    EXPECT_EQ(object.GetProperty("this").GetScriptObject(), &object);
    // The assignment has no effect on the lookup: the name still gives the object, not 4.
    object.SetProperty("this", pdrOperand(int32_t(4)));
    const pdrOperand self = object.GetProperty("this");
    EXPECT_EQ(self.GetType(), uint32_t(pdrType_ScriptObject));
    EXPECT_EQ(self.GetScriptObject(), &object);
    EXPECT_FALSE(self.IsReference());
}

TEST_F(ScriptObjectTest, ParentsAreAskedOnlyOnceTheObjectHasAPropertyOfItsOwn)
{
    pdrScriptObject parent;
    parent.SetProperty("x", pdrOperand(int32_t(7)));
    pdrScriptObject child;
    child.SetParent(&parent);
    // The parent holds 7, but a child with no property of its own answers Null without asking it.
    EXPECT_TRUE(child.GetProperty("x").IsNull());
    EXPECT_FALSE(child.HasProperty("x"));
    child.SetProperty("y", pdrOperand(int32_t(1)));
    EXPECT_EQ(child.GetProperty("x").GetInt(), 7);
    EXPECT_TRUE(child.HasProperty("x"));
    EXPECT_FALSE(child.HasProperty("z"));

    // Define keeps a name a parent has, unless forced; forced defines in the object itself.
    child.DefineProperty(pdrString("x"), pdrOperand(int32_t(8)), false);
    // One, for "y": the unforced definition found "x" in the parent and added nothing.
    EXPECT_EQ(child.GetPropertyCount(), 1u);
    EXPECT_EQ(child.GetProperty("x").GetInt(), 7);
    child.DefineProperty(pdrString("x"), pdrOperand(int32_t(8)), true);
    EXPECT_EQ(child.GetProperty("x").GetInt(), 8);
    // The forced 8 hides the parent's value and does not write to it.
    EXPECT_EQ(parent.GetProperty("x").GetInt(), 7);
    child.DefineProperty(pdrString("w"), pdrOperand(int32_t(2)), false);
    EXPECT_EQ(child.GetProperty("w").GetInt(), 2);
}

TEST_F(ScriptObjectTest, SettingANameTwiceKeepsOneNode)
{
    pdrScriptObject object;
    const uint32_t freeBefore = pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount();
    object.SetProperty("a", pdrOperand(int32_t(1)));
    object.SetProperty("a", pdrOperand(int32_t(2)));
    EXPECT_EQ(object.GetPropertyCount(), 1u);
    // Two sets cost one node, since the second finds "a" and replaces its value.
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount(), freeBefore - 1);
    EXPECT_EQ(object.GetProperty("a").GetInt(), 2);
    object.Clear();
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount(), freeBefore);
}

TEST_F(ScriptObjectTest, AscendingNamesRebalanceAtTheRoot)
{
    pdrScriptObject object;
    // Ascending inserts would chain a to b to c; one rotation lifts "b" to the root and must
    // rewrite the parent links as well as the child links.
    for (const char* name : {"a", "b", "c"})
        object.SetProperty(name, pdrOperand(int32_t(0)));
    const pdrPropertyNode* root = object.GetProperties().GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->key.GetString(), "b");
    EXPECT_EQ(root->height, 1);
    ASSERT_TRUE(root->left && root->right);
    EXPECT_STREQ(root->left->key.GetString(), "a");
    EXPECT_STREQ(root->right->key.GetString(), "c");
    EXPECT_EQ(root->left->parent, root);
    EXPECT_EQ(root->right->parent, root);
    EXPECT_EQ(root->parent, nullptr);
}

// Random inserts, overwrites and removals against std::map: contents, order and links agree.
TEST_F(ScriptObjectTest, RandomChangesMatchAnOrderedMap)
{
    // Capitals, an underscore and shared beginnings pin the order by character code: "Sigma",
    // "_z", "a", and later "b1", "b10", "b2". With 24 names the pool of 64 cannot run out.
    static const char* const kNames[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta",
                                         "iota",  "kappa", "lambda", "mu",   "nu",  "xi",   "pi",  "rho",
                                         "Sigma", "tau",   "a",      "_z",   "b1",  "b10", "b2",  ""};
    // A fixed seed repeats the same 3000 steps in each run, so a failure can be reproduced.
    std::mt19937 random(139);
    pdrScriptObject object;
    std::map<std::string, int32_t> expected;
    for (int step = 0; step < 3000; ++step)
    {
        const char* name = kNames[random() % (sizeof(kNames) / sizeof(kNames[0]))];
        if (random() % 3 == 0)
        {
            object.RemoveProperty(name);
            expected.erase(name);
        }
        else
        {
            object.SetProperty(name, pdrOperand(int32_t(step)));
            expected[name] = step;
        }
        ASSERT_EQ(object.GetPropertyCount(), uint32_t(expected.size()));
    }
    uint32_t index = 0;
    for (const auto& [name, value] : expected)
    {
        const pdrString* key = object.GetPropertyNameAt(index++);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(std::string(key->GetString()), name);
        EXPECT_EQ(object.GetProperty(name.c_str()).GetInt(), value);
    }
    // One index past the last gives null, which also rules out surplus nodes.
    EXPECT_EQ(object.GetPropertyNameAt(index), nullptr);
    // Every child links back to its parent.
    std::vector<const pdrPropertyNode*> pending{object.GetProperties().GetRoot()};
    while (!pending.empty())
    {
        const pdrPropertyNode* node = pending.back();
        pending.pop_back();
        // Null children, and the null root of an empty tree, are pushed too and dropped here.
        if (node == nullptr)
            continue;
        for (const pdrPropertyNode* child : {node->left, node->right})
        {
            if (child != nullptr)
            {
                EXPECT_EQ(child->parent, node);
            }
            pending.push_back(child);
        }
    }
    // Removing an absent name changes nothing.
    const std::string before = Listing(object);
    object.RemoveProperty("absent");
    EXPECT_EQ(Listing(object), before);
    object.Clear();
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount(), 64u);
}

TEST_F(ScriptObjectTest, AnEmptyPoolIsReportedAndTheMapStaysWhole)
{
    pdrScriptObject object;
    std::vector<std::string> names;
    // The names p100 to p163 take all 64 nodes.
    for (int i = 0; i < 64; ++i)
        names.push_back("p" + std::to_string(100 + i));
    for (const std::string& name : names)
        object.SetProperty(pdrString(name.c_str()), pdrOperand(int32_t(1)));
    ASSERT_EQ(object.GetPropertyCount(), 64u);
    const std::string before = Listing(object);

    g_logged.clear();
    crLog_SetForwardHook(&RecordLog);
    // "p050" sorts before all these names and "p999" after them, so the failing insert is tried at
    // both ends of the tree.
    object.SetProperty("p050", pdrOperand(int32_t(2)));
    object.SetProperty("p999", pdrOperand(int32_t(2)));
    crLog_SetForwardHook(nullptr);
    ASSERT_EQ(g_logged.size(), 2u);
    EXPECT_NE(g_logged[0].find("Ran out of objects while allocating from an object pool (pindrel script object "
                               "properties)."),
              std::string::npos);
    EXPECT_EQ(object.GetPropertyCount(), 64u);
    EXPECT_EQ(Listing(object), before);
    EXPECT_FALSE(object.HasProperty("p050"));
    // An existing name still takes a new value.
    object.SetProperty("p100", pdrOperand(int32_t(5)));
    EXPECT_EQ(object.GetProperty("p100").GetInt(), 5);
    for (const std::string& name : names)
        object.RemoveProperty(name.c_str());
    EXPECT_EQ(object.GetPropertyCount(), 0u);
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount(), 64u);
    // The mark keeps the lowest free count reached, so it stays 0 after all nodes came back.
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetLowWaterMark(), 0u);
}

// Heap objects end with their last count and give back their values' references.
TEST_F(ScriptObjectTest, HeapObjectsEndWithTheirLastReference)
{
    memGarbageCollectedPool& heap = *world->heap;
    pdrOperand parentValue;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(&heap, parentValue));
    const int32_t parentId = parentValue.GetHeapId();
    int32_t childId;
    {
        pdrOperand childValue;
        ASSERT_TRUE(pdrScriptObject::CreateInHeap(&heap, childValue));
        childId = childValue.GetHeapId();
        parentValue.GetScriptObject()->SetProperty("child", childValue);
        // The back link is borrowed: no cycle keeps the two alive.
        childValue.GetScriptObject()->SetPropertyWeak("_parent", parentValue);
        // Two for the child: childValue and the "child" property. The parent has one, as the weak
        // link adds none.
        EXPECT_EQ(heap.GetRefCountById(childId), 2);
        EXPECT_EQ(heap.GetRefCountById(parentId), 1);
    }
    EXPECT_EQ(heap.GetRefCountById(childId), 1);
    const uint32_t freeBefore = pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount();
    // Dropping the last count cascades: the parent gives back its "child" node, which ends the
    // child, which gives back its "_parent" node. Hence two more free nodes.
    parentValue = pdrOperand();
    EXPECT_EQ(heap.GetRefCountById(parentId), 0);
    EXPECT_EQ(heap.GetRefCountById(childId), 0);
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount(), freeBefore + 2);
    // A full heap makes nothing.
    std::unique_ptr<uint64_t[]> tiny(new uint64_t[4]);
    // The block has 32 bytes, too few for a script object. The failed call must also replace the 1
    // in the result by Null.
    memGarbageCollectedPool small(tiny.get(), 32, 4);
    pdrOperand none(int32_t(1));
    EXPECT_FALSE(pdrScriptObject::CreateInHeap(&small, none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(pdrScriptObject::CreateInHeap(nullptr, none));
}

TEST_F(ScriptObjectTest, DumpWritesEachPropertyOnce)
{
    memGarbageCollectedPool& heap = *world->heap;
    pdrOperand root;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(&heap, root));
    pdrOperand child;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(&heap, child));
    pdrScriptObject* rootObject = root.GetScriptObject();
    rootObject->SetProperty("child", child);
    // A plain pointer adds no count and is dumped as "this" without an allocation id.
    rootObject->SetProperty("self", pdrOperand(rootObject));
    rootObject->SetProperty("text", pdrOperand("fish & chips"));
    rootObject->SetProperty("count", pdrOperand(int32_t(3)));
    // A property whose method pointer is null is left out of the dump; the expected text has no
    // line for it.
    pdrNativeMethod* plainMethod = nullptr;
    rootObject->SetProperty("method", pdrOperand(plainMethod));
    // The dump meets root again below child and writes a note instead of descending once more.
    child.GetScriptObject()->SetPropertyWeak("up", root);

    g_logged.clear();
    crLog_SetForwardHook(&RecordLog);
    rootObject->DumpXml(0);
    crLog_SetForwardHook(nullptr);
    std::string dump;
    for (const std::string& line : g_logged)
    {
        EXPECT_EQ(line.substr(0, 2), "3|") << line;
        dump += line.substr(2);
    }
    char open[128];
    snprintf(open, sizeof(open), "<child type=\"Script Object\" allocationId=\"%d\" refCount=\"2\">\n",
             child.GetHeapId());
    char up[128];
    snprintf(up, sizeof(up), "\t<up type=\"Script Object\" allocationId=\"%d\" refCount=\"1\">\n", root.GetHeapId());
    // Names come in map order: child, count, self, text. The child's count of 2 is the operand and
    // the property; root has 1, since neither "self" nor "up" counts.
    const std::string expected = std::string(open) + up + "\t\tupwards reference\n\t</up>\n</child>\n" +
                                 "<count type=\"Type_Int32\">3</count>\n" +
                                 "<self type=\"Script Object\">\n\tthis\n</self>\n" +
                                 "<text type=\"Type_String\">fish &amp; chips</text>\n";
    EXPECT_EQ(dump, expected);
}
// Objects that hold each other by plain pointers: the dump stops at a fixed depth.
TEST_F(ScriptObjectTest, DumpEndsOnALoopOfPlainPointers)
{
    pdrScriptObject a;
    pdrScriptObject b;
    // The objects are linked a to b to a, so nothing but the depth limit ends the descent.
    a.SetProperty("next", pdrOperand(&b));
    b.SetProperty("next", pdrOperand(&a));
    g_logged.clear();
    crLog_SetForwardHook(&RecordLog);
    a.DumpXml(0);
    crLog_SetForwardHook(nullptr);
    // Two lines a level, 65 levels.
    EXPECT_EQ(g_logged.size(), 130u);
}
}  // namespace
