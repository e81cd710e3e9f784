/*
 * Checks vectors of the database through three routes: the untyped dbVectorBase interface, the
 * dbVectorType attribute that reaches a vector inside an object, and text paths such as
 * "Effects[0]". The later tests cover enumeration and maths attributes, which go through the same
 * conversion between text and stored value. Type objects come from a registry shared by all tests,
 * so the fixture resets it after each one, while the anchor object is new for every test.
 */
#include <gtest/gtest.h>

#include "DB_TestTypes.h"

#include <cstring>

namespace
{
class dbVectorTest : public ::testing::Test
{
protected:
    // gtest calls TearDown before it destroys the fixture's members, so the registry is reset
    // while anchor still exists.
    void TearDown() override { dbTest_ResetRegistry(); }
    dbTestAnchor anchor;
};

TEST_F(dbVectorTest, UntypedInterfaceEditsElements)
{
    dbVector<int> numbers;
    dbVectorBase* base = &numbers;
    EXPECT_EQ(static_cast<void*>(base), static_cast<void*>(&numbers)); // the member address is the interface
    const int values[] = {10, 20, 30};
    // The untyped interface takes elements by address, so the pointer must lead to a value of the
    // vector's real element type.
    for (int value : values)
        base->PushBack(&value);
    const int five = 5;
    // From {10, 20, 30}, inserting 5 at index 1 gives {10, 5, 20, 30}; the default element put at
    // index 0 then shifts everything one place to the right.
    base->Insert(1, &five);
    base->InsertDefault(0);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{0, 10, 5, 20, 30}));
    base->Erase(2);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(base->GetSize(), 4);
    // Reserving changes the capacity and not the size. The capacity may exceed the request, hence
    // the comparison with "at least".
    base->Reserve(40);
    EXPECT_GE(base->GetCapacity(), 40);
    EXPECT_EQ(base->GetSize(), 4);
    EXPECT_EQ(base->GetElementSize(), 4);
    // Growing from 4 to 6 elements fills the new places with zero, and index 3 still holds 30.
    base->Resize(6);
    EXPECT_EQ(numbers[5], 0);
    EXPECT_EQ(*static_cast<int*>(base->At(3)), 30);

    dbVector<double> doubles(8);
    dbVector<crString> strings(8);
    dbVector<dbTestWaypoint> points(8);
    dbVectorBase* vectors[] = {&numbers, &doubles, &strings, &points};
    // IndexOf turns an element's address back into its index, which depends on the element size;
    // the four vectors have different element types, and each holds more than three elements.
    for (dbVectorBase* vector : vectors)
        EXPECT_EQ(vector->IndexOf(vector->At(3)), 3);

    dbVector<int> copy(numbers);
    EXPECT_EQ(copy.GetSize(), numbers.GetSize());
    // A copy takes the elements but not the spare room: the source has reserved at least 40
    // places, the copy has just enough for its size.
    EXPECT_EQ(copy.GetCapacity(), copy.GetSize());
}

TEST_F(dbVectorTest, ElementAccessThroughTheVectorType)
{
    // The attribute belongs to the type and holds no elements, so each call is given the object
    // whose vector it should work on.
    dbVectorType* numbers = static_cast<dbVectorType*>(dbTestAnchor::GetStaticObjectType()->FindAttribute("Numbers"));
    ASSERT_NE(numbers, nullptr);
    char text[64];
    // Reading outside the elements is refused and grows nothing.
    EXPECT_FALSE(numbers->GetElementAsText(&anchor, 5, text, sizeof(text)));
    // On failure the buffer receives the reason, so its text is a value only when the call
    // returned true.
    EXPECT_STREQ(text, "Array index out of bounds.");
    EXPECT_EQ(anchor.Numbers.size(), 0u);
    // Index 0 equals the size of the empty vector, and writing there appends.
    EXPECT_TRUE(numbers->SetElementFromText(&anchor, 0, "4"));
    EXPECT_FALSE(numbers->SetElementFromText(&anchor, 3, "4")); // neither appended nor reserved
    EXPECT_FALSE(numbers->SetElementFromText(nullptr, 0, "4"));
    numbers->Reserve(&anchor, 10);
    // The size goes from 1 to 6 here, because index 5 lies within the 10 reserved places.
    EXPECT_TRUE(numbers->SetElementFromText(&anchor, 5, "6")); // inside the reserved room
    EXPECT_EQ(anchor.Numbers.size(), 6u);
    EXPECT_EQ(anchor.Numbers[5], 6);
    EXPECT_TRUE(numbers->GetElementAsText(&anchor, 5, text, sizeof(text)));
    EXPECT_STREQ(text, "6");
    EXPECT_EQ(numbers->GetSize(&anchor), 6);

    dbVectorType* targets = static_cast<dbVectorType*>(dbTestAnchor::GetStaticObjectType()->FindAttribute("Targets"));
    dbTestTarget a, b;
    anchor.Targets.push_back(&a);
    anchor.Targets.push_back(&b);
    // Resizing keeps the two stored pointers and fills the new places with null.
    targets->Resize(&anchor, 4);
    ASSERT_EQ(anchor.Targets.size(), 4u);
    EXPECT_EQ(anchor.Targets[0], &a);
    EXPECT_EQ(anchor.Targets[1], &b);
    EXPECT_EQ(anchor.Targets[2], nullptr);
    EXPECT_EQ(anchor.Targets[3], nullptr);
    targets->Resize(&anchor, 4);
    EXPECT_EQ(anchor.Targets.size(), 4u);

    // The clone has an element type of its own, and the caller deletes the clone.
    dbVectorType* clone = static_cast<dbVectorType*>(numbers->Clone());
    EXPECT_NE(clone->GetElementType(), numbers->GetElementType());
    EXPECT_EQ(clone->GetElementType()->GetKind(), dbAttributeKind_Int);
    // The element type is applied directly to an element's address, so its offset is zero.
    EXPECT_EQ(clone->GetElementType()->GetOffset(), 0);
    delete clone;
}

TEST_F(dbVectorTest, EnumerationsConvertByName)
{
    ASSERT_TRUE(anchor.SetAttributeText("Effect", "Birds"));
    EXPECT_EQ(anchor.Effect, dbTestEffect_Birds);
    // Names are matched with their case.
    EXPECT_FALSE(anchor.SetAttributeText("Effect", "birds"));
    // A whole number is the value itself: that is how a value without a name is written. (The
    // stored word is read as a number: 7 is no value of the enumeration's own type.)
    auto stored = [&] {
        int32_t value;
        std::memcpy(&value, &anchor.Effect, sizeof(value));
        return value;
    };
    EXPECT_TRUE(anchor.SetAttributeText("Effect", "7"));
    EXPECT_EQ(stored(), 7);
    // The whole text has to be a number; digits followed by a letter are refused and the stored 7
    // stays.
    EXPECT_FALSE(anchor.SetAttributeText("Effect", "1x"));
    EXPECT_EQ(stored(), 7);
    ASSERT_TRUE(anchor.SetAttributeText("Effect", "Birds"));
    char text[32];
    EXPECT_TRUE(anchor.GetAttributeText("Effect", text, sizeof(text)));
    EXPECT_STREQ(text, "Birds");
    // A value without a name is written as its number, negative ones included.
    anchor.Effect = dbTestEffect(7);
    anchor.GetAttributeText("Effect", text, sizeof(text));
    EXPECT_STREQ(text, "7");
    anchor.Effect = dbTestEffect(-1);
    anchor.GetAttributeText("Effect", text, sizeof(text));
    EXPECT_STREQ(text, "-1");

    // The attribute refers to the registered enumeration: new names show everywhere.
    dbEnumType* attribute = static_cast<dbEnumType*>(dbTestAnchor::GetStaticObjectType()->FindAttribute("Effect"));
    dbEnumType* registered = attribute->GetReferencedEnum();
    ASSERT_NE(registered, nullptr);
    EXPECT_STREQ(attribute->GetTypeName(), "dbTestEffect");
    static const char* const renamed[] = {"Nothing", "Flock", "Swarm"};
    // The names are kept so that they can be put back below; the attribute reads them through the
    // registered enumeration.
    const char* const* oldNames = registered->GetValueNames();
    const int32_t oldCount = registered->GetValueCount();
    registered->SetValueNames(renamed, 3);
    anchor.Effect = dbTestEffect_Birds;
    anchor.GetAttributeText("Effect", text, sizeof(text));
    EXPECT_STREQ(text, "Flock");
    EXPECT_EQ(attribute->GetValueCount(), 3);
    registered->SetValueNames(oldNames, oldCount);

    // Enumeration vectors take names element by element.
    EXPECT_TRUE(anchor.SetAttributeText("Effects[0]", "Birds"));
    // A refused name still takes the element's place, at its default.
    EXPECT_FALSE(anchor.SetAttributeText("Effects[1]", "Fish"));
    ASSERT_EQ(anchor.Effects.size(), 2u);
    EXPECT_EQ(int32_t(anchor.Effects[1]), 0);
    EXPECT_TRUE(anchor.GetAttributeText("Effects[0]", text, sizeof(text)));
    EXPECT_STREQ(text, "Birds");

    // A type built from null has to refuse the text and return false.
    dbEnumType empty(nullptr);
    EXPECT_FALSE(empty.SetFromText(&anchor, "None", nullptr));
}

TEST_F(dbVectorTest, MathsTypesAreCompositeTypes)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    dbNamedObject* matrix = manager->CreateObject("maMatrix4x4", "m");
    ASSERT_NE(matrix, nullptr);
    const maMatrix4x4* data = static_cast<const maMatrix4x4*>(matrix->GetData());
    // A matrix made by the type manager starts as the identity, compared here byte for byte.
    EXPECT_EQ(std::memcmp(data, &maMatrix4x4_Identity, sizeof(maMatrix4x4)), 0);
    // The digits in the name are row and column: "m30" is m[3][0], and "m11" is a diagonal 1 of
    // the identity.
    EXPECT_TRUE(matrix->SetAttributeText("m30", "5"));
    EXPECT_EQ(data->m[3][0], 5.0f);
    char text[32];
    EXPECT_TRUE(matrix->GetAttributeText("m11", text, sizeof(text)));
    EXPECT_STREQ(text, "1.000");
    // The object was not added to a folder, so the test destroys it through its type.
    matrix->GetObjectType()->DestroyInstance(matrix, false);

    dbNamedObject* quaternion = manager->CreateObject("maQuaternion", nullptr);
    ASSERT_NE(quaternion, nullptr);
    // The names run from the scalar part on: "a" is w and "d" is z.
    EXPECT_TRUE(quaternion->SetAttributeText("a", "0.5"));
    EXPECT_TRUE(quaternion->SetAttributeText("d", "2"));
    EXPECT_EQ(static_cast<maQuaternion*>(quaternion->GetData())->w, 0.5f);
    EXPECT_EQ(static_cast<maQuaternion*>(quaternion->GetData())->z, 2.0f);
    quaternion->GetObjectType()->DestroyInstance(quaternion, false);

    dbNamedObject* rotation = manager->CreateObject("maRotationAboutAxis", nullptr);
    EXPECT_TRUE(rotation->SetAttributeText("y", "3"));
    EXPECT_EQ(static_cast<maRotationAboutAxis*>(rotation->GetData())->axis.y, 3.0f);
    rotation->GetObjectType()->DestroyInstance(rotation, false);

    // A dot in the path reaches a member of a structure held inside the object.
    EXPECT_TRUE(anchor.SetAttributeText("Position.y", "6"));
    EXPECT_EQ(anchor.Position.y, 6.0f);
}
}  // namespace
