/*
 * Builds object, enumeration and method types at run time and checks that objects of those types
 * behave like compiled ones when read and written through attribute paths. A proxy object holds no
 * members of its own for them: storage for an attribute is made when it is first touched, either
 * as a single value record or as a vector chosen by element kind. The fixture registers a point, a
 * colour and a plane type that refer to one another by name, resolves them together, and hands out
 * plane objects that it destroys before the registry is remade. The two plain tests at the start
 * check the storage factories alone.
 */
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ProxyData.h"
#include "Database/DB_ProxyType.h"
#include "DB_TestTypes.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Builds proxy types in the shared registry and remakes the registry afterwards, so that no
// other test sees them.
class dbProxyTest : public ::testing::Test
{
protected:
    // The order matters at the end: the plane names itself, the point and the colour in its
    // attributes, so ResolveAll runs once all three types are registered.
    void SetUp() override
    {
        types = dbTypeManager::Instance();
        point = dbProxy_CreateObjectType(types, "tpxPoint", 0, nullptr, nullptr);
        point->AddAttribute("x", types->GetTypeInfoOf<float>(), 0, nullptr);
        point->AddAttribute("y", types->GetTypeInfoOf<float>(), 0, nullptr);
        colour = dbProxy_CreateEnumType(types, "tpxColour", 3);
        // The plane gets an alias and a base type, where the point gets neither, so lookups by
        // both names can be tested.
        plane = dbProxy_CreateObjectType(types, "tpxPlane", 0, "Plane", "dbNamedObject");
        plane->AddAttribute("count", types->GetTypeInfoOf<int>(), 0, nullptr);
        plane->AddAttribute("label", types->GetTypeInfoOf<std::string>(), 0, nullptr);
        plane->AddAttribute("tag", types->GetTypeInfoOf<crString>(), 0, nullptr);
        plane->AddAttribute("speed", types->GetTypeInfoOf<double>(), 0, nullptr);
        // Depth 1 makes this a pointer to another plane. The next attribute has depth 0 and so
        // embeds a whole point in the object.
        plane->AddAttribute("target", AddInfo("tpxPlane", 1, false), 0, nullptr);
        plane->AddAttribute("pos", AddInfo("tpxPoint", 0, false), 0, nullptr);
        // A compiled type embedded in a proxy object, as a counterpart to the proxy type embedded
        // by "pos".
        plane->AddAttribute("home", types->GetTypeInfoOf<maVector3D>(), 0, nullptr);
        plane->AddAttribute("colour", AddInfo("tpxColour", 0, false), 0, nullptr);
        plane->AddAttribute("values", AddInfo("float", 0, true), 0, nullptr);
        plane->AddAttribute("wings", AddInfo("tpxPoint", 0, true), 0, nullptr);
        plane->AddAttribute("links", AddInfo("tpxPlane", 1, true), 0, nullptr);
        plane->AddAttribute("colours", AddInfo("tpxColour", 0, true), 0, nullptr);
        types->ResolveAll();
    }
    void TearDown() override
    {
        // The objects go first, because their deleter asks each one for its type, and the types go
        // away with the registry.
        objects.clear();
        dbTest_ResetRegistry();
    }

    // Describes a type by name, pointer depth and whether it is a vector of that type. The result
    // is the registry's pointer, not the address of the local description, which dies on return.
    const dbTypeInfo* AddInfo(const char* name, int32_t depth, bool vector)
    {
        dbTypeInfo info(name, 0, vector);
        info.pointerDepth = depth;
        return types->AddTypeInfo(info);
    }

    // Makes a plane and keeps it in the objects list until TearDown. The downcast holds because
    // objects of a type made by dbProxy_CreateObjectType are proxy objects. The false given to
    // DestroyInstance marks an object in its own heap block, as opposed to one placed in the
    // caller's memory.
    dbProxyObject* Make(const char* name)
    {
        dbNamedObject* object = types->CreateObject("tpxPlane", name);
        objects.emplace_back(object, [](dbNamedObject* o) { o->GetObjectType()->DestroyInstance(o, false); });
        return static_cast<dbProxyObject*>(object);
    }

    // Reads a value back through its attribute's formatting, so the expected text depends on the
    // kind: 2.5 reads "2.500000" from a double but "2.500" from a float.
    std::string Text(dbNamedObject* object, const char* path)
    {
        char buffer[256];
        object->GetAttributeText(path, buffer, sizeof(buffer));
        return buffer;
    }

    // These four point into the shared registry and own nothing. They hold good for one test only,
    // since TearDown remakes the registry.
    dbTypeManager* types = nullptr;
    dbObjectType* point = nullptr;
    dbObjectType* plane = nullptr;
    dbProxyEnumType* colour = nullptr;
    // The deleter is a plain function pointer, so a lambda without captures converts to it and
    // clones can be added with the same clean-up as objects from Make.
    std::vector<std::unique_ptr<dbNamedObject, void (*)(dbNamedObject*)>> objects;
};
}  // namespace

TEST(dbProxyData, RecordsByKind)
{
    struct Case
    {
        int32_t kind;
        size_t size; // 0: no record
    };
    // Object and Vector give no record because they are stored in other ways. The bare numbers 15
    // and -1 must give none either, rather than index past a table.
    const Case cases[] = {{dbAttributeKind_Unknown, 0}, {dbAttributeKind_Bool, 1},         {dbAttributeKind_Enum, 4},
                          {dbAttributeKind_Char, 1},    {dbAttributeKind_UnsignedChar, 1}, {dbAttributeKind_Short, 2},
                          {dbAttributeKind_UnsignedShort, 2}, {dbAttributeKind_Int, 4},    {dbAttributeKind_UnsignedInt, 4},
                          {dbAttributeKind_Float, 4},   {dbAttributeKind_Double, 8},       {dbAttributeKind_Object, 0},
                          {dbAttributeKind_Vector, 0},  {dbAttributeKind_CrString, sizeof(crString)},
                          {dbAttributeKind_StdString, sizeof(std::string)}, {15, 0}, {-1, 0}};
    for (const Case& c : cases)
    {
        std::unique_ptr<dbProxyDataInterface> record(dbProxyData_Create(c.kind));
        if (c.size == 0)
        {
            EXPECT_EQ(record, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.kind;
        // The value starts as all zero bytes or an empty string.
        const unsigned char* bytes = static_cast<const unsigned char*>(record->GetValueAddress());
        // Strings are left out of the byte check: an empty string may hold a pointer to its own
        // buffer, so its bytes need not be zero.
        if (!dbAttributeKind_IsString(c.kind))
        {
            for (size_t i = 0; i < c.size; ++i)
                EXPECT_EQ(bytes[i], 0) << c.kind;
        }
    }
    // The record must hold a constructed string, not just zeroed memory, for empty() to be a valid
    // call.
    std::unique_ptr<dbProxyDataInterface> text(dbProxyData_Create(dbAttributeKind_StdString));
    EXPECT_TRUE(static_cast<std::string*>(text->GetValueAddress())->empty());
}

TEST(dbProxyData, VectorStorageByElementKind)
{
    dbTypeManager* types = dbTypeManager::Instance();
    // Makes a free-standing element attribute with no owner type. Only the Object kind needs an
    // object type to refer to; the depth then decides between pointers and embedded objects.
    auto elementOf = [&](int32_t kind, int32_t depth) {
        dbAttributeType* element = new dbAttributeType(nullptr, "e", 0, kind,
                                                       kind == dbAttributeKind_Object ? types->FindObjectType("maVector3D")
                                                                                      : nullptr);
        element->SetPointerDepth(depth);
        return std::unique_ptr<dbAttributeType>(element);
    };
    struct Case
    {
        int32_t kind;
        int32_t depth;
        int32_t elementSize; // 0: no storage
    };
    // Object elements measure 8 bytes at depth 1 and at depth 0 alike, since a vector of embedded
    // objects also keeps a pointer per element. Bool has a value record of its own but no vector
    // storage.
    const Case cases[] = {{dbAttributeKind_Enum, 0, 4},   {dbAttributeKind_UnsignedInt, 0, 4}, {dbAttributeKind_Char, 0, 1},
                          {dbAttributeKind_Short, 0, 2},  {dbAttributeKind_Double, 0, 8},      {dbAttributeKind_CrString, 0, int32_t(sizeof(crString))},
                          {dbAttributeKind_Object, 1, 8}, {dbAttributeKind_Object, 0, 8},      {dbAttributeKind_Bool, 0, 0},
                          {dbAttributeKind_Vector, 0, 0}, {dbAttributeKind_Unknown, 0, 0}};
    for (const Case& c : cases)
    {
        auto element = elementOf(c.kind, c.depth);
        std::unique_ptr<dbVectorBase> vector(dbProxyVector_Create(element.get()));
        if (c.elementSize == 0)
        {
            EXPECT_EQ(vector, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(vector, nullptr) << c.kind;
        EXPECT_EQ(vector->GetElementSize(), c.elementSize) << c.kind;
    }
    // Enumeration values and unsigned ints share one storage type.
    auto enumElement = elementOf(dbAttributeKind_Enum, 0);
    std::unique_ptr<dbVectorBase> enums(dbProxyVector_Create(enumElement.get()));
    // The size alone would not settle this: 4 bytes would fit a float just as well, so the
    // concrete vector class is checked.
    EXPECT_NE(dynamic_cast<dbVector<unsigned int>*>(enums.get()), nullptr);
    auto objectElement = elementOf(dbAttributeKind_Object, 0);
    std::unique_ptr<dbVectorBase> embedded(dbProxyVector_Create(objectElement.get()));
    // Likewise 8 bytes would also fit a vector of plain pointers; only the class shows that the
    // elements are owned objects.
    EXPECT_NE(dynamic_cast<dbProxyObjectVector*>(embedded.get()), nullptr);
}

TEST_F(dbProxyTest, NewObjectReadsZeroAndMakesOneStoragePerAttributeRead)
{
    dbProxyObject* object = Make("plane1");
    EXPECT_EQ(object->GetStorageCount(), 0u);
    EXPECT_EQ(Text(object, "count"), "0");
    EXPECT_EQ(Text(object, "label"), "");
    EXPECT_EQ(Text(object, "target"), "NULL");
    EXPECT_EQ(Text(object, "colour"), "0"); // no names yet
    // Four different attributes were read, so there are four storages. Reading "count" a second
    // time reuses the first one, and the total stays at 4.
    EXPECT_EQ(object->GetStorageCount(), 4u);
    EXPECT_EQ(Text(object, "count"), "0");
    EXPECT_EQ(object->GetStorageCount(), 4u);
    EXPECT_EQ(*object->GetPointerSlot(plane->FindAttribute("target")), nullptr);
}

TEST_F(dbProxyTest, ValuesAreKeptPerObject)
{
    dbProxyObject* a = Make("a");
    dbProxyObject* b = Make("b");
    EXPECT_TRUE(a->SetAttributeText("count", "12"));
    EXPECT_TRUE(a->SetAttributeText("label", "hello"));
    EXPECT_TRUE(a->SetAttributeText("tag", "tagged"));
    EXPECT_TRUE(a->SetAttributeText("speed", "2.5"));
    // A text that is no number is refused and leaves the earlier 12 in place, as the next line
    // shows.
    EXPECT_FALSE(a->SetAttributeText("count", "twelve"));
    EXPECT_EQ(Text(a, "count"), "12");
    EXPECT_EQ(Text(a, "label"), "hello");
    EXPECT_EQ(Text(a, "tag"), "tagged");
    EXPECT_EQ(Text(a, "speed"), "2.500000");
    // The value hangs on the object, not on the shared attribute, so setting it on the first
    // object leaves the second at zero.
    EXPECT_EQ(Text(b, "count"), "0");
    // Starts at a value that is neither the default nor the expected one, so a GetInt that wrote
    // nothing would be noticed.
    int32_t value = -1;
    EXPECT_TRUE(plane->FindAttribute("count")->GetInt(a, &value));
    EXPECT_EQ(value, 12);
}

TEST_F(dbProxyTest, EmbeddedObjectIsNamedAfterOwnerAndAttribute)
{
    dbProxyObject* object = Make("plane1");
    // The path steps through the embedded point to its "x", making the embedded object on the way.
    EXPECT_TRUE(object->SetAttributeText("pos.x", "1.5"));
    EXPECT_EQ(Text(object, "pos.x"), "1.500");
    void* data = object->GetEmbeddedObjectData(plane->FindAttribute("pos"));
    ASSERT_NE(data, nullptr);
    // A proxy object's data is the object itself.
    EXPECT_STREQ(static_cast<dbNamedObject*>(data)->GetName(), "plane1.pos");
    // A compiled embedded type works the same way through its own offsets.
    EXPECT_TRUE(object->SetAttributeText("home.z", "3"));
    EXPECT_EQ(Text(object, "home.z"), "3.000");
}

TEST_F(dbProxyTest, VectorElementsLiveInTheObjectsVectorStorage)
{
    dbProxyObject* object = Make("v");
    dbVectorType* values = static_cast<dbVectorType*>(plane->FindAttribute("values"));
    values->Reserve(object, 4);
    EXPECT_TRUE(object->SetAttributeText("values[0]", "1"));
    EXPECT_TRUE(object->SetAttributeText("values[3]", "2.5"));
    EXPECT_EQ(Text(object, "values.length"), "4");
    EXPECT_EQ(Text(object, "values[3]"), "2.500");
    EXPECT_EQ(values->GetSize(object), 4);
    // The object and the attribute must lead to the same vector; two separate ones would let
    // writes and reads drift apart.
    EXPECT_EQ(object->GetVector(values), values->GetVector(object));
    // The element type is addressed by offset, never through the proxy object.
    EXPECT_EQ(values->GetElementType()->GetAddress(values->GetVector(object)->At(3)), values->GetVector(object)->At(3));

    // Pointer and enumeration elements.
    dbProxyObject* other = Make("other");
    // Gives "/other" something to resolve to. It has to be filled before the pointer is set from
    // text, because the path is looked up during the assignment.
    dbTestTree tree;
    tree.objects["/other"] = other;
    // No Reserve came before this one: assigning to index 0 of an empty vector adds the element.
    EXPECT_TRUE(object->SetAttributeText("links[0]", "/other"));
    EXPECT_EQ(*static_cast<dbNamedObject**>(
                  static_cast<dbVectorType*>(plane->FindAttribute("links"))->GetElementAddress(object, 0)),
              other);
    // The names go into the registered enumeration, yet the elements of the plane's vector
    // understand them at once. "Blue" is stored as the value 1, its index in the list.
    colour->InsertValueName(0, "Red");
    colour->InsertValueName(1, "Blue");
    EXPECT_TRUE(object->SetAttributeText("colours[0]", "Blue"));
    EXPECT_EQ(Text(object, "colours[0]"), "Blue");
}

TEST_F(dbProxyTest, ObjectVectorMakesNamesAndDestroysOnlyOnErase)
{
    dbProxyObject* object = Make("v");
    dbVectorType* wings = static_cast<dbVectorType*>(plane->FindAttribute("wings"));
    dbVectorBase* vector = wings->GetVector(object);
    ASSERT_NE(vector, nullptr);
    dbProxyObjectVector* objectVector = dynamic_cast<dbProxyObjectVector*>(vector);
    ASSERT_NE(objectVector, nullptr);

    // Resizing only adds empty entries. An object is made when At first asks for its index, so
    // index 1 is filled below while 0 and 2 stay null.
    vector->Resize(3);
    EXPECT_EQ(objectVector->GetObject(1), nullptr);
    void* first = vector->At(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vector->At(1), first);
    // An object made on demand by At gets an empty name, unlike one made by InsertDefault further
    // down.
    EXPECT_STREQ(objectVector->GetObject(1)->GetName(), "");
    EXPECT_EQ(objectVector->GetObject(0), nullptr);
    EXPECT_EQ(objectVector->GetObject(2), nullptr);
    // IndexOf searches by data address, which for a proxy object is the address of the object
    // itself.
    EXPECT_EQ(vector->IndexOf(first), 1);

    // InsertDefault makes its object right away and names it after the attribute and the index.
    // The empty entry that was at 2 moves to 3.
    vector->InsertDefault(2);
    EXPECT_STREQ(objectVector->GetObject(2)->GetName(), "wings[2]");
    EXPECT_EQ(vector->GetSize(), 4);

    // Fills index 0 first, so that Erase has a live object to destroy and not just an empty entry.
    void* second = vector->At(0);
    vector->Erase(0);
    EXPECT_EQ(vector->GetSize(), 3);
    // The entries move down but the objects stay where they are: the one from index 1 is now at 0
    // with its address unchanged, so pointers to surviving elements remain good.
    EXPECT_EQ(vector->At(0), first);
    EXPECT_NE(vector->At(0), second);

    // Element attributes through paths.
    EXPECT_TRUE(object->SetAttributeText("wings[1].y", "4"));
    EXPECT_EQ(Text(object, "wings[1].y"), "4.000");
}

TEST_F(dbProxyTest, CloneCopiesEveryStorage)
{
    dbProxyObject* object = Make("source");
    // One attribute of each storage shape is filled: a number, a string, an embedded object, a
    // vector of numbers and a vector of embedded objects. Each is copied by a different route.
    object->SetAttributeText("count", "5");
    object->SetAttributeText("label", "text");
    object->SetAttributeText("pos.y", "2");
    static_cast<dbVectorType*>(plane->FindAttribute("values"))->Reserve(object, 2);
    object->SetAttributeText("values[0]", "7");
    object->SetAttributeText("values[1]", "8");
    static_cast<dbVectorType*>(plane->FindAttribute("wings"))->Reserve(object, 1);
    object->SetAttributeText("wings[0].x", "9");

    dbNamedObject* copy = object->Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    // The clone belongs to the caller, so it joins the list that TearDown destroys before the
    // types.
    objects.emplace_back(copy, [](dbNamedObject* o) { o->GetObjectType()->DestroyInstance(o, false); });
    EXPECT_EQ(Text(copy, "count"), "5");
    EXPECT_EQ(Text(copy, "label"), "text");
    EXPECT_EQ(Text(copy, "pos.y"), "2.000");
    EXPECT_EQ(Text(copy, "values[1]"), "8.000");
    EXPECT_EQ(Text(copy, "wings[0].x"), "9.000");
    // Separate storage.
    copy->SetAttributeText("values[0]", "1");
    EXPECT_EQ(Text(object, "values[0]"), "7.000");
}

TEST_F(dbProxyTest, TypeIsRegisteredWithAliasBaseAndFactory)
{
    // The alias leads to the same type object as the registered name "tpxPlane".
    EXPECT_EQ(types->FindObjectType("Plane"), plane);
    EXPECT_STREQ(plane->GetDisplayName(), "Plane");
    EXPECT_EQ(plane->GetBaseType(), types->FindObjectType("dbNamedObject"));
    EXPECT_EQ(plane->GetAttributeTypeFactory(), dbProxyAttributeTypeFactory::Instance());
    EXPECT_TRUE(dbProxy_IsProxyType(plane));
    EXPECT_FALSE(dbProxy_IsProxyType(types->FindObjectType("maVector3D")));
    dbProxyObject* object = Make("p");
    EXPECT_EQ(object->GetObjectType(), plane);
    EXPECT_TRUE(object->IsValid());
    object->SetValid(false);
    EXPECT_FALSE(object->IsValid());

    // Made in caller memory and destroyed in place.
    alignas(dbProxyObject) unsigned char memory[sizeof(dbProxyObject)];
    dbNamedObject* placed = plane->CreateInstance("placed", memory, nullptr);
    // The address has to match exactly: the instance is built in the given memory, with its
    // dbNamedObject part at the very start.
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(memory));
    // A long string owns a heap block outside the placed memory, so destroying the object in place
    // must still run its destructors or that block would leak.
    placed->SetAttributeText("label", "a string long enough to need its own heap block");
    // True means in place: the object is destroyed, but its memory is not freed, as it lives on
    // the stack.
    plane->DestroyInstance(placed, true);
}

TEST_F(dbProxyTest, EnumerationNames)
{
    colour->InsertValueName(0, "Red");
    colour->InsertValueName(1, "Green");
    colour->InsertValueName(2, "Blue");
    ASSERT_EQ(colour->GetValueCount(), 3);
    EXPECT_STREQ(colour->GetValueName(0), "Red");
    EXPECT_STREQ(colour->GetValueName(2), "Blue");
    // Inserting in the middle moves the later names up: Red, Amber, Green, Blue. Stored values are
    // plain indices, so "Blue" now stands for 3, not 2.
    colour->InsertValueName(1, "Amber");
    EXPECT_STREQ(colour->GetValueName(1), "Amber");
    EXPECT_STREQ(colour->GetValueName(2), "Green");
    colour->InsertValueName(99, "Last"); // past the end: appended
    EXPECT_STREQ(colour->GetValueName(4), "Last");

    dbProxyObject* object = Make("e");
    // The untouched value is zero and reads as the first name. With an empty name list the same
    // value read "0".
    EXPECT_EQ(Text(object, "colour"), "Red");
    EXPECT_TRUE(object->SetAttributeText("colour", "Blue"));
    EXPECT_EQ(Text(object, "colour"), "Blue");
    EXPECT_FALSE(object->SetAttributeText("colour", "Purple"));

    // The member refers to the registered enumeration: names inserted into it are ignored.
    dbProxyEnumType* member = dynamic_cast<dbProxyEnumType*>(plane->FindAttribute("colour"));
    ASSERT_NE(member, nullptr);
    member->InsertValueName(0, "Ignored");
    // Five names are those inserted into the registered enumeration: three, then "Amber", then
    // "Last".
    EXPECT_EQ(member->GetValueCount(), 5);
    EXPECT_STREQ(member->GetValueName(0), "Red");

    const char* const names[] = {"One", "Two"};
    colour->SetValueNameList(names, 2);
    // The whole list is replaced, and the member sees it at once because it reads the names of the
    // registered enumeration instead of keeping its own.
    EXPECT_EQ(member->GetValueCount(), 2);
    EXPECT_STREQ(member->GetValueName(1), "Two");
    // A clone does own its names. It is taken before the list is cleared, and still has both
    // afterwards.
    std::unique_ptr<dbAttributeType> copy(colour->Clone());
    colour->ClearValueNames();
    EXPECT_EQ(colour->GetValueCount(), 0);
    EXPECT_EQ(static_cast<dbEnumType*>(copy.get())->GetValueCount(), 2);
    EXPECT_STREQ(static_cast<dbEnumType*>(copy.get())->GetValueName(0), "One");
}

TEST_F(dbProxyTest, MethodsRecordKindsAndDoNothing)
{
    dbProxyMethodType* method = new dbProxyMethodType("Fire", 0);
    plane->AddMethod(method);
    // Setting parameter 2 first grows the list to three entries and leaves 0 and 1 as Unknown.
    // Reading index 3, past the end, also answers Unknown.
    method->SetParameterType(2, dbAttributeKind_Float);
    ASSERT_EQ(method->GetParameterCount(), 3);
    EXPECT_EQ(method->GetParameterType(0), dbAttributeKind_Unknown);
    EXPECT_EQ(method->GetParameterType(1), dbAttributeKind_Unknown);
    EXPECT_EQ(method->GetParameterType(2), dbAttributeKind_Float);
    EXPECT_EQ(method->GetParameterType(3), dbAttributeKind_Unknown);
    // Indices that are negative or far too large are ignored. Since setting a parameter grows the
    // list up to its index, 1 << 30 would otherwise ask for more than a billion entries.
    method->SetParameterType(-1, dbAttributeKind_Int);
    method->SetParameterType(1 << 30, dbAttributeKind_Int);
    EXPECT_EQ(method->GetParameterCount(), 3);

    dbProxyObject* object = Make("m");
    twLogCapture log;
    // The call is refused with a log line, so a caller can tell that nothing ran.
    EXPECT_FALSE(method->Invoke(object, dbMethodArguments()));
    EXPECT_NE(log.Text().find("Executing a method on a proxy object presently does nothing!"), std::string::npos);
}

TEST_F(dbProxyTest, VectorsOfBoolGetNoAttribute)
{
    dbObjectType* type = dbProxy_CreateObjectType(types, "tpxFlags", 0, nullptr, nullptr);
    twLogCapture log;
    type->AddAttribute("flags", AddInfo("bool", 0, true), 0, nullptr);
    type->AddAttribute("flag", types->GetTypeInfoOf<bool>(), 0, nullptr);
    // This type was made after SetUp had called ResolveAll, so its attributes are still pending
    // and must be resolved here before they can be found.
    type->ResolvePendingAttributes();
    EXPECT_EQ(type->FindAttribute("flags"), nullptr);
    // Only the vector is left out, in line with dbProxyVector_Create having no storage for Bool. A
    // single bool works as usual.
    ASSERT_NE(type->FindAttribute("flag"), nullptr);
    dbNamedObject* object = types->CreateObject("tpxFlags", "f");
    objects.emplace_back(object, [](dbNamedObject* o) { o->GetObjectType()->DestroyInstance(o, false); });
    EXPECT_TRUE(object->SetAttributeText("flag", "true"));
    // The text is formatted from the stored value and not kept as typed: "true" goes in and "True"
    // comes out.
    EXPECT_EQ(Text(object, "flag"), "True");
}
