/*
 * Checks the helpers that turn XML text into numbers, flags, vectors, lists and transforms, above
 * all what they return when a value is absent, empty or the word "Default". These rules differ
 * between readers, so the cases pin them one by one. Each test parses a small document, takes its
 * root element and reads from it by name. Settings are child elements holding text, while the
 * functions with XmlAttribute in their name read attributes of the element itself. The last two
 * tests cover matrices, Euler angles and affine transforms.
 */
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"
#include "systemsproxy/Utilities/UTL_TransformHelpers.h"

#include "Maths/MA_Scalar.h"
#include "UTL_XmlElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// A parsed tree whose root element the test reads.
class XmlTree
{
public:
    // The length is passed without the terminating zero. The tree owns the document, and elements
    // obtained from it must not be used once the tree is gone.
    explicit XmlTree(const char* text) : m_document(utlXmlElement::CreateFromBuffer(text, std::strlen(text))) {}
    ~XmlTree()
    {
        if (m_document != nullptr)
        {
            // Destroy runs first, since it needs the object that delete then frees.
            m_document->Destroy();
            delete m_document;
        }
    }
    // The parsed document is a node above the root element, hence the first child. Null if there
    // is no document.
    const utlXmlElement* Root() const { return m_document != nullptr ? m_document->GetFirstChild() : nullptr; }

private:
    utlXmlElement* m_document;
};

crString Name(const char* text)
{
    return crString(text);
}

// Pairs a filled, an empty and a "Default" entry for several kinds of value, since the three take
// different paths. Names that the tests ask for and that are not listed here stand for absent
// settings.
const char* const k_settings = R"(<attributes>
  <Speed>12.5</Speed>
  <EmptySpeed></EmptySpeed>
  <Count>-7</Count>
  <Flag>TRUE</Flag>
  <EmptyFlag></EmptyFlag>
  <DefaultFlag>Default</DefaultFlag>
  <OtherFlag>yes</OtherFlag>
  <Label>Spitfire</Label>
  <DefaultLabel>Default</DefaultLabel>
  <Position>1,,2</Position>
  <Heading>3.5,abc,9,10</Heading>
  <EmptyVector></EmptyVector>
  <Turn>0.5,0.25,0.125</Turn>
  <EmptyTurn></EmptyTurn>
  <Team>Axis</Team>
  <Ids>4,,5,x,-6</Ids>
</attributes>)";
}  // namespace

TEST(UtlAttributeReaders, SettingsAndTheirAbsenceRules)
{
    XmlTree tree(k_settings);
    const utlXmlElement* e = tree.Root();
    ASSERT_NE(e, nullptr);

    EXPECT_FLOAT_EQ(utlReadAttributeFloat(e, Name("Speed"), 1.0f), 12.5f);
    EXPECT_FLOAT_EQ(utlReadAttributeFloat(e, Name("EmptySpeed"), 1.0f), 1.0f) << "empty numeric text: default";
    EXPECT_FLOAT_EQ(utlReadAttributeFloat(e, Name("speed"), 1.0f), 1.0f) << "names are case-sensitive";
    EXPECT_EQ(utlReadAttributeInt(e, Name("Count"), 3), -7);
    EXPECT_EQ(utlReadAttributeUnsigned(e, Name("Missing"), 9u), 9u);
    EXPECT_EQ(utlReadAttributeInt(e, Name(""), 3), 3) << "the empty name finds nothing";

    struct BoolCase
    {
        const char* name;
        bool fallback, expected;
    };
    // "true" is matched whatever its case, while other text such as "yes" is false. An empty flag
    // is false even where the fallback is true, unlike empty numbers. The fallback is used when
    // the setting is absent or says "Default", which is why DefaultFlag is tried with both values.
    const BoolCase bools[] = {{"Flag", false, true},        {"EmptyFlag", true, false}, {"DefaultFlag", true, true},
                              {"DefaultFlag", false, false}, {"OtherFlag", true, false}, {"NoFlag", true, true}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(utlReadAttributeBool(e, Name(c.name), c.fallback), c.expected) << c.name << " " << c.fallback;

    EXPECT_STREQ(utlReadAttributeText(e, Name("Label"), "none"), "Spitfire");
    // The word "Default" counts as no value here too, so the caller's fallback comes back and not
    // the word.
    EXPECT_STREQ(utlReadAttributeText(e, Name("DefaultLabel"), "none"), "none");
    EXPECT_STREQ(utlReadAttributeString(e, Name("Label"), Name("none")).c_str(), "Spitfire");
    EXPECT_STREQ(utlReadAttributeString(e, Name("DefaultLabel"), Name("none")).c_str(), "none");

    // "1,,2" gives two tokens, 1 and 2. The missing z becomes 0 and not the default's 7: once
    // there is text, the default plays no part.
    const maVector3D p = utlReadAttributeVector3(e, Name("Position"), maVector3D(7, 7, 7));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f) << "runs of commas are one separator";
    EXPECT_EQ(p.z, 0.0f);
    // With empty text the whole default is returned, here (7, 8, 9).
    const maVector3D kept = utlReadAttributeVector3(e, Name("EmptyVector"), maVector3D(7, 8, 9));
    EXPECT_EQ(kept.z, 9.0f);
    // The first two of the four tokens are used; 9 and 10 do not move up to replace the bad "abc".
    const maVector2D h = utlReadAttributeVector2(e, Name("Heading"), maVector2D(0, 0));
    EXPECT_EQ(h.x, 3.5f);
    EXPECT_EQ(h.y, 0.0f) << "a token that is no number gives 0";

    // Text order is w, x, y, z. Three tokens leave z at 0, and the result is not normalised.
    const maQuaternion q = utlReadAttributeQuaternion(e, Name("Turn"), maQuaternion(9, 9, 9, 9));
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.x, 0.25f);
    EXPECT_EQ(q.y, 0.125f);
    EXPECT_EQ(q.z, 0.0f);
    const maQuaternion identity = utlReadAttributeQuaternion(e, Name("EmptyTurn"), maQuaternion(9, 9, 9, 9));
    EXPECT_EQ(identity.w, 1.0f) << "an empty quaternion is the parser's identity, not the default";
    EXPECT_EQ(identity.x, 0.0f);

    // The result is an index into this table. An absent setting is looked up as an empty name, so
    // the empty entry at 0 is found before the fallback of -1 comes into play; "Spitfire" is in no
    // entry and gives -1.
    const char* const teams[] = {"", "Allies", "Axis"};
    EXPECT_EQ(utlReadAttributeEnum(e, Name("Team"), teams, 3, -1), 2);
    EXPECT_EQ(utlReadAttributeEnum(e, Name("NoTeam"), teams, 3, -1), 0) << "absent: the empty name's index";
    EXPECT_EQ(utlReadAttributeEnum(e, Name("Label"), teams, 3, -1), -1);

    // Tokens are added to the list: "4,,5,x,-6" gives 4, 5, 0 for the "x", and -6. The second
    // call, for an absent setting, neither adds to the list nor clears it.
    utlIntList ids;
    utlReadAttributeIntList(e, Name("Ids"), ids);
    utlReadAttributeIntList(e, Name("NoIds"), ids);
    EXPECT_EQ(ids, utlIntList({4, 5, 0, -6}));
}

TEST(UtlAttributeReaders, XmlAttributesAndParsers)
{
    XmlTree tree(R"(<placement scale="2.5" empty="" count="12" name="Lead"/>)");
    const utlXmlElement* e = tree.Root();
    EXPECT_FLOAT_EQ(utlReadXmlAttributeFloat(e, Name("scale"), 1.0f), 2.5f);
    // The opposite of the settings above, where empty text gives the default: for attributes only
    // absence does.
    EXPECT_FLOAT_EQ(utlReadXmlAttributeFloat(e, Name("empty"), 1.0f), 0.0f) << "present and empty: 0";
    EXPECT_FLOAT_EQ(utlReadXmlAttributeFloat(e, Name("none"), 1.0f), 1.0f);
    EXPECT_EQ(utlReadXmlAttributeInt(e, Name("count"), 0), 12);
    EXPECT_STREQ(utlReadXmlAttributeString(e, Name("name"), Name("x")).c_str(), "Lead");
    EXPECT_STREQ(utlReadXmlAttributeString(e, Name("none"), Name("x")).c_str(), "x");

    const maVector4D v = utlParseVector4("1,2,3,4,5");
    EXPECT_EQ(v.w, 4.0f) << "tokens beyond the components are ignored";
    // Here the default fills in component by component: "5" sets x and leaves y and z at 2 and 3,
    // where utlReadAttributeVector3 would make them 0.
    const maVector3D partial = utlParseVector3OrDefault("5", maVector3D(1, 2, 3));
    EXPECT_EQ(partial.x, 5.0f);
    EXPECT_EQ(partial.y, 2.0f);
    const maVector3D whole = utlParseVector3OrDefault("", maVector3D(1, 2, 3));
    EXPECT_EQ(whole.z, 3.0f);
    // Texts past the buffer are cut, not overrun: the 300-character text's last number is lost.
    std::string longText(290, ' ');
    longText = "1," + longText + ",8";
    EXPECT_EQ(utlParseVector2(longText.c_str()).y, 0.0f);
    // Case does not matter, but the word does: "1" is not taken for true.
    EXPECT_TRUE(utlParseBool("tRuE"));
    EXPECT_FALSE(utlParseBool("1"));

    utlStringList parts;
    // Empty pieces are dropped, so the leading, doubled and trailing bars add nothing and the
    // parts are "a" and "bc".
    EXPECT_EQ(utlSplitString(Name("|a||bc|"), parts, "|"), 2u);
    EXPECT_STREQ(parts[1].c_str(), "bc");
    EXPECT_TRUE(utlIsNameInList(parts, Name("a")));
    EXPECT_FALSE(utlIsNameInList(parts, Name("A")));
}

TEST(UtlAttributeReaders, ColoursAndVectorsFromAttributes)
{
    XmlTree tree(R"(<point r="255" g="" b="51" X="10" Y="20" Z="30" W="40"/>)");
    const utlXmlElement* e = tree.Root();
    // Filled with 9 so that a component the reader failed to write would be noticed. Channels run
    // from 0 to 255 in the text and are divided by 255: 51 becomes 0.2.
    float colour[4] = {9, 9, 9, 9};
    utlReadColour(e, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.2f);
    EXPECT_EQ(colour[3], 0.0f) << "absent: 0";
    // A null element is allowed and clears all four components, overwriting the values from the
    // first call.
    utlReadColour(nullptr, colour);
    for (float c : colour)
        EXPECT_EQ(c, 0.0f);
    // Less the offset; nothing without an element, the offset included.
    const maVector2D v2 = utlReadVector2D(e, maVector2D(1, 2));
    EXPECT_EQ(v2.x, 9.0f);
    EXPECT_EQ(v2.y, 18.0f);
    const maVector3D v3 = utlReadVector3D(e, maVector3D(0, 0, 30));
    EXPECT_EQ(v3.z, 0.0f);
    const maVector4D v4 = utlReadVector4D(e, maVector4D(0, 0, 0, -2));
    EXPECT_EQ(v4.w, 42.0f);
    // Zero and not 0 - 1 = -1: without an element the subtraction is skipped as well.
    const maVector4D none = utlReadVector4D(nullptr, maVector4D(1, 1, 1, 1));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 0.0f);
}

TEST(UtlAttributeReaders, FindingElements)
{
    XmlTree tree(R"(<root>
  <group id="1"><unit id="u1"/><group id="2"><unit id="u2"/></group></group>
  <unit id="u3" side="b"/>
  <unit id="u4" side="a"/>
</root>)");
    const utlXmlElement* root = tree.Root();
    const utlXmlElement* found = utlFindChildWithAttribute(root, Name("side"), Name("a"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetAttribute("id"), "u4");
    // The attribute's value is compared with regard to case, so "A" does not find the element with
    // "a".
    EXPECT_EQ(utlFindChildWithAttribute(root, Name("side"), Name("A")), nullptr);

    utlElementList result;
    uint32_t count = 0;
    // The bar separates alternative tags. With the last argument true the search goes down into
    // nested elements, and a parent comes before its children, in document order.
    utlFindElementsByTags(root, Name("unit|group"), &count, result, true);
    ASSERT_EQ(count, 6u);
    const char* const order[] = {"1", "u1", "2", "u2", "u3", "u4"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(result[i]->GetAttribute("id"), order[i]) << i;
    // With false only the root's own children are searched. They include two units, u3 and u4,
    // added to the six already in the list: 6 + 2 = 8. A nested search would have found four units
    // and made it 10.
    utlFindElementsByTags(root, Name("unit"), &count, result, false);
    EXPECT_EQ(count, 8u) << "earlier contents are counted too";
}

TEST(UtlTransformHelpers, ReadingATransformOverADefault)
{
    maFastArcCos_Initialise();
    // The default: a scaled rotation of 90 degrees about y, at (4, 5, 6).
    maMatrix4x4 fallback;
    // The square root of one half is both the cosine and the sine of 45 degrees, half the turn, so
    // (h, 0, h, 0) in w, x, y, z order is 90 degrees about y.
    const float h = std::sqrt(0.5f);
    maMatrix4x4_FromQuaternion(&fallback, maQuaternion(h, 0, h, 0));
    // Scales the three rotation rows only; the translation lives in row 3 and is set afterwards.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            fallback.m[row][column] *= 2.0f;
    maMatrix4x4_SetAxis(&fallback, 3, maVector3D(4, 5, 6), 1.0f);

    XmlTree none("<p/>");
    maMatrix4x4 result;
    // With neither child present the default's position is kept as it is, but its rotation passes
    // through a quaternion, which drops the scale of 2. That is why the result is compared with
    // the unscaled matrix.
    utlReadAttributeTransform(&result, none.Root(), fallback);
    maMatrix4x4 clean;
    maMatrix4x4_FromQuaternion(&clean, maQuaternion(h, 0, h, 0));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(result.m[row][column], clean.m[row][column], 1e-5f) << row << column;
    EXPECT_EQ(result.m[3][0], 4.0f);
    EXPECT_EQ(result.m[3][2], 6.0f);
    EXPECT_EQ(result.m[3][3], 1.0f);

    XmlTree empty("<p><Position></Position><Orientation></Orientation></p>");
    utlReadAttributeTransform(&result, empty.Root(), fallback);
    EXPECT_EQ(result.m[3][1], 5.0f) << "an empty position keeps the default";
    // The default's 90-degree turn would put about 0 here, so a 1 shows that the default was not
    // used.
    EXPECT_EQ(result.m[0][0], 1.0f) << "an empty orientation is the identity";
    EXPECT_EQ(result.m[0][2], 0.0f);

    // "Default" as an orientation means the caller's rotation, again without its scale, and is
    // independent of the position given beside it.
    XmlTree given("<p><Position>1,2,3</Position><Orientation>Default</Orientation></p>");
    utlReadAttributeTransform(&result, given.Root(), fallback);
    EXPECT_EQ(result.m[3][0], 1.0f);
    EXPECT_NEAR(result.m[0][2], clean.m[0][2], 1e-5f);
}

TEST(UtlTransformHelpers, EulerAnglesAndAffineTransforms)
{
    maFastArcCos_Initialise();
    // Directions are measured from the x axis: along x the angles are 0, and along z the y angle
    // is minus a quarter turn.
    const maVector3D level = utlEulerFromDirection(maVector3D(1, 0, 0));
    EXPECT_NEAR(level.x, 0.0f, 1e-3f);
    EXPECT_NEAR(level.y, 0.0f, 1e-6f);
    const maVector3D back = utlEulerFromDirection(maVector3D(0, 0, 1));
    EXPECT_NEAR(back.y, -maHalfPi, 1e-6f);

    // 90 degrees about y: the gimbal branch (x = 0).
    maMatrix4x4 m;
    const float h = std::sqrt(0.5f);
    maMatrix4x4_FromQuaternion(&m, maQuaternion(h, 0, h, 0));
    // At this turn x and z cannot be told apart, so x is fixed at 0. The y angle is compared by
    // size alone, with a wider tolerance.
    const maVector3D gimbal = utlEulerFromMatrix(m);
    EXPECT_EQ(gimbal.x, 0.0f);
    EXPECT_NEAR(std::fabs(gimbal.y), maHalfPi, 1e-3f);

    const utlOrientationPosition pair = utlMakeOrientationPosition(maQuaternion(1, 0, 0, 0), maVector3D(1, 2, 3));
    const maMatrix4x4 placed = utlMatrixFromOrientationPosition(pair);
    EXPECT_EQ(placed.m[3][1], 2.0f);
    EXPECT_EQ(placed.m[3][3], 1.0f);

    // A rotation about z by 90 degrees and a move, composed with its inverse, is the identity.
    const utlTransform3x4 a = utlTransform3x4::FromQuaternion(maQuaternion(h, 0, 0, h), maVector3D(1, 2, 3));
    const maVector3D turned = utlTransform3x4_RotateVector(a, maVector3D(1, 0, 0));
    EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-6f);
    const maVector3D unturned = utlTransform3x4_InverseRotateVector(a, turned);
    EXPECT_NEAR(unturned.x, 1.0f, 1e-6f);
    // The second argument asks for a true inverse that also holds for scaled or sheared matrices.
    const utlTransform3x4 inverse = utlTransform3x4_Inverse(a, true);
    const utlTransform3x4 none = utlTransform3x4_Compose(a, inverse);
    const utlTransform3x4 identity = utlTransform3x4::Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(none.r[row][column], identity.r[row][column], 1e-6f);
    EXPECT_NEAR(none.t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(none.t.z, 0.0f, 1e-6f);
    // A general (sheared, scaled) matrix inverts too.
    utlTransform3x4 scaled = utlTransform3x4::Identity();
    // The rows become (2, 0, 0), (1, 1, 0) and (0, 0, 1), which is no rotation, so its transpose
    // is not its inverse.
    scaled.r[0][0] = 2.0f;
    scaled.r[1][0] = 1.0f;
    utlTransform3x4_SetTranslation(&scaled, maVector3D(2, 0, 0));
    const utlTransform3x4 back2 = utlTransform3x4_Compose(scaled, utlTransform3x4_Inverse(scaled, true));
    EXPECT_NEAR(back2.r[1][0], 0.0f, 1e-6f);
    EXPECT_NEAR(back2.r[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(utlTransform3x4_GetTranslation(back2).x, 0.0f, 1e-6f);
    // Without the flag the diagonal 2 stays 2, as in a transpose, where the true inverse has 0.5.
    // False therefore suits pure rotations only.
    EXPECT_EQ(utlTransform3x4_Inverse(scaled, false).r[0][0], 2.0f);

    // A flat float array is seen as packed triples: element 1 begins at float 3.
    float points[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(utlVector3Array_At(points, 1)->x, 3.0f);
}
