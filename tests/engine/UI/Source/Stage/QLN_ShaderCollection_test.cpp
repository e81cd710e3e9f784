/*
 * Checks a script object that lists shader names and keeps a parameter object for each name as a
 * property, beside its two methods addShader and clear. List entries take their linkers from one
 * shared pool, which the fixture creates with room for 4 before each test and destroys after it.
 * Names reads the list and Properties reads the script properties, so something present in one but
 * not in the other can be seen. Script messages arrive in world.messages and log lines in
 * g_logged.
 */
#include "UI/Stage/QLN_ShaderCollection.h"

#include "../../../Scripting/Source/PDR_TestWorld.h"

#include <string>
#include <vector>

namespace uiShaderCollectionTest
{
std::vector<std::string> g_logged;
void Record(int32_t level, const char* message, const char*, int32_t)
{
    g_logged.push_back(std::to_string(level) + "|" + message);
}

class UIShaderCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pool must exist before a collection adds a name. The hook is set last, so g_logged
        // starts with what the test itself causes.
        qlnShaderCollectionLinkerPool::CreateInstance(4);
        g_logged.clear();
        crLog_SetForwardHook(&Record);
    }
    void TearDown() override
    {
        crLog_SetForwardHook(nullptr);
        // Collections are locals of the test bodies, so they are gone before their linker pool is
        // destroyed here.
        qlnShaderCollectionLinkerPool::DestroyInstance();
    }

    // Calls a method of the collection with the arguments, as a script call would.
    void Call(qlnShaderCollection& collection, const char* method, std::vector<pdrOperand> arguments)
    {
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrNativeMethod* record = collection.GetProperty(method).GetMethod();
        ASSERT_NE(record, nullptr) << method;
        pdrCallContext& context = *world.machine->GetCurrentContext();
        // The lookup above shows that the property holds a method, but the call goes straight to
        // the static function; a name other than addShader runs ClearMethod.
        if (std::string(method) == "addShader")
            qlnShaderCollection::AddShader(&collection, list, context);
        else
            qlnShaderCollection::ClearMethod(&collection, list, context);
    }

    static std::vector<std::string> Names(const qlnShaderCollection& collection)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < collection.GetShaderCount(); ++i)
            names.push_back(collection.GetShaderName(i));
        return names;
    }
    static std::vector<std::string> Properties(const qlnShaderCollection& collection)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < collection.GetPropertyCount(); ++i)
            names.push_back(collection.GetPropertyNameAt(i)->GetString());
        return names;
    }

    pdrTestWorld world;
};

TEST_F(UIShaderCollection, AddShaderListsEachNameOnce)
{
    qlnShaderCollection collection;
    EXPECT_EQ(Properties(collection), (std::vector<std::string>{"addShader", "clear"}));
    EXPECT_EQ(collection.GetProperty("addShader").GetType(), uint32_t(pdrType_Method));
    Call(collection, "addShader", {pdrOperand("glow")});
    const pdrOperand first = collection.GetProperty("glow");
    ASSERT_EQ(first.GetType(), uint32_t(pdrType_ScriptObject));
    Call(collection, "addShader", {pdrOperand("blur")});
    // Adding glow again must neither list it twice nor replace its parameter object, which would
    // drop whatever had been set on the first one.
    Call(collection, "addShader", {pdrOperand("glow")});
    EXPECT_EQ(Names(collection), (std::vector<std::string>{"glow", "blur"}));
    // The first parameter object is kept.
    EXPECT_EQ(collection.GetProperty("glow").GetScriptObject(), first.GetScriptObject());
    // A value without text adds the name of its text form.
    Call(collection, "addShader", {pdrOperand(int32_t(12))});
    EXPECT_EQ(Names(collection), (std::vector<std::string>{"glow", "blur", "12"}));
    EXPECT_TRUE(world.messages.empty());
}

TEST_F(UIShaderCollection, WrongArgumentCountsChangeNothing)
{
    qlnShaderCollection collection;
    Call(collection, "addShader", {});
    Call(collection, "addShader", {pdrOperand("a"), pdrOperand("b")});
    Call(collection, "addShader", {pdrOperand("a")});
    // Clear with an argument is refused as a whole, so the name added by the one valid call stays
    // listed.
    Call(collection, "clear", {pdrOperand("a")});
    EXPECT_EQ(world.messages, (std::vector<std::string>{"Expected 1 parameter(s), received 0\n",
                                                        "Expected 1 parameter(s), received 2\n",
                                                        "Expected 0 parameter(s), received 1\n"}));
    EXPECT_EQ(Names(collection), (std::vector<std::string>{"a"}));
}

TEST_F(UIShaderCollection, ClearLeavesTheTwoMethods)
{
    qlnShaderCollection collection;
    Call(collection, "addShader", {pdrOperand("glow")});
    Call(collection, "addShader", {pdrOperand("blur")});
    // Set without addShader, this is a property with no list entry. Clear removes it too but logs
    // a warning, while glow and blur go silently.
    collection.SetProperty("stray", pdrOperand(int32_t(1)));
    Call(collection, "clear", {});
    EXPECT_EQ(collection.GetShaderCount(), 0u);
    EXPECT_EQ(Properties(collection), (std::vector<std::string>{"addShader", "clear"}));
    EXPECT_EQ(g_logged, (std::vector<std::string>{
                            "2|Detected invalid property 'stray' added to a shader collection.\n"}));
    // The linkers went back: four names fit again.
    for (const char* name : {"a", "b", "c", "d"})
        Call(collection, "addShader", {pdrOperand(name)});
    // glow and blur held two of the 4 linkers; had clear kept them, just two of these names would
    // be listed.
    EXPECT_EQ(collection.GetShaderCount(), 4u);
}

// Past the pool's linkers the name is not listed, but its property is made; the next clear
// removes it with the warning.
TEST_F(UIShaderCollection, LinkerPoolExhaustion)
{
    qlnShaderCollection first;
    qlnShaderCollection second;
    for (const char* name : {"a", "b", "c"})
        Call(first, "addShader", {pdrOperand(name)});
    // Three linkers went to the first collection and this takes the fourth, so the next add finds
    // the shared pool empty although second lists one name.
    Call(second, "addShader", {pdrOperand("d")});
    g_logged.clear();
    Call(second, "addShader", {pdrOperand("e")});
    EXPECT_EQ(Names(second), (std::vector<std::string>{"d"}));
    EXPECT_EQ(second.GetProperty("e").GetType(), uint32_t(pdrType_ScriptObject));
    // One failed add gives two messages, first from the pool and then from the list that asked it
    // for a linker.
    ASSERT_EQ(g_logged.size(), 2u);
    EXPECT_NE(g_logged[0].find("Ran out of objects while allocating from an object pool (quillane shader collection "
                               "linkers)."),
              std::string::npos);
    EXPECT_EQ(g_logged[1], "3|(crLinkedList::push_back)Warning! Cannot create any more linkers.\n");
    g_logged.clear();
    second.Clear();
    // d is listed and goes without a word, so the single message is about e.
    EXPECT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find("'e'"), std::string::npos);
}

// A copy lists the same names (new linkers) and has its own methods, not the parameter objects.
TEST_F(UIShaderCollection, CopyListsTheNames)
{
    qlnShaderCollection collection;
    Call(collection, "addShader", {pdrOperand("glow")});
    qlnShaderCollection copy(collection);
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"glow"}));
    EXPECT_EQ(Properties(copy), (std::vector<std::string>{"addShader", "clear"}));
    EXPECT_NE(copy.GetProperty("clear").GetMethod(), collection.GetProperty("clear").GetMethod());
    // The original and the copy hold one linker each, which leaves 2 of 4. Clearing the copy gives
    // back its own linker and leaves the original's list as it was.
    EXPECT_EQ(qlnShaderCollectionLinkerPool::GetInstance()->GetFreeCount(), 2u);
    copy.Clear();
    EXPECT_EQ(Names(collection), (std::vector<std::string>{"glow"}));
    EXPECT_EQ(qlnShaderCollectionLinkerPool::GetInstance()->GetFreeCount(), 3u);
}
}  // namespace uiShaderCollectionTest
