/*
 * Parses short XML texts, lets a factory build objects from them and compares the calls those
 * objects receive, in order, as one list of strings. The registered creators make recording
 * objects that write to g_calls, and they also keep the constructor data they were given. Those
 * globals are shared by the fixture's tests, so SetUp() empties them. Further tests cover how
 * definitions read elements and attributes, how comma lists are split, and the limits on nesting
 * and value length.
 */
#include "UTL_ObjectFactory.h"

#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Every call a test object receives, as text, in order.
std::vector<std::string> g_calls;

// Writes down each hook call with its label in front, so that calls to a parent and to its
// children can be told apart in one list. It owns the children it is given, so deleting the
// outermost object frees the whole tree.
class RecordingObject : public utlObject
{
public:
    explicit RecordingObject(const std::string& label) : m_label(label) {}
    ~RecordingObject() override
    {
        for (utlObject* child : m_children)
            delete child;
    }

    void AddDefinition(const utlObjectDefinition& definition) override
    {
        g_calls.push_back(m_label + " definition " + definition.GetNameString().c_str());
    }
    void SetProperty(const crString& name, const crString& value) override
    {
        g_calls.push_back(m_label + " " + name.c_str() + "=" + value.c_str());
    }
    void AddChild(utlObject* child, const crString& name) override
    {
        m_children.push_back(child);
        g_calls.push_back(m_label + " child " + name.c_str());
    }
    // Null means that the children are built by the same factory as their parent. In that case no
    // release call follows, as the expected list of the first test shows.
    utlObjectFactory_Base* GetChildFactory() override { return m_childFactory; }
    void ReleaseChildFactory(utlObjectFactory_Base* factory) override
    {
        // Tells whether the factory handed back is the one this object gave out.
        g_calls.push_back(m_label + std::string(" release ") + (factory == m_childFactory ? "own" : "other"));
    }

    std::string m_label;
    std::vector<utlObject*> m_children;
    utlObjectFactory_Base* m_childFactory = nullptr;
};

// Kept from the last creation: the constructor data the creator saw.
std::string g_constructorValue;
// Handed to the objects MakeA creates, and to no others. It is not owned: the test that sets it
// keeps the factory alive.
utlObjectFactory_Base* g_childFactoryToUse = nullptr;

utlObject* MakeA(const utlObjectDefinition& definition)
{
    // Each creation overwrites the value, so after a nested build it belongs to the object created
    // last, not to the outermost one.
    g_constructorValue = definition.GetValue().c_str();
    RecordingObject* object = new RecordingObject("A");
    object->m_childFactory = g_childFactoryToUse;
    return object;
}
utlObject* MakeB(const utlObjectDefinition& definition)
{
    g_constructorValue = definition.GetValue().c_str();
    return new RecordingObject("B");
}
// The number comes from the registration, not from the XML: registering with 7 gives the label
// "V7".
utlObject* MakeWithValue(uint32_t value, const utlObjectDefinition&)
{
    return new RecordingObject("V" + std::to_string(value));
}
bool RefuseAll(const utlObjectDefinition&)
{
    return false;
}

struct FactoryTest : public ::testing::Test
{
    // The globals outlive a single test, so they are reset here. Otherwise one test's calls or
    // child factory would reach the next.
    void SetUp() override
    {
        g_calls.clear();
        g_constructorValue.clear();
        g_childFactoryToUse = nullptr;
    }

    // Returns the document node; the outermost element is its first child. The fixture keeps the
    // tree, so elements and definitions taken from it stay valid for the whole test. Text that
    // cannot be parsed may give null, which is not stored.
    utlXmlElement* Parse(const std::string& text)
    {
        utlXmlElement* document = utlXmlElement::CreateFromBuffer(text.data(), text.size());
        if (document != nullptr)
            m_trees.emplace_back(document);
        return document;
    }

    struct TreeDeleter
    {
        // A tree needs Destroy() before the delete, which the default deleter would not call.
        void operator()(utlXmlElement* document) const
        {
            document->Destroy();
            delete document;
        }
    };
    std::vector<std::unique_ptr<utlXmlElement, TreeDeleter>> m_trees;
    utlObjectFactory_Base factory;
};
}  // namespace

TEST_F(FactoryTest, BuildsAnObjectWithPropertiesInOrderAndItsChildren)
{
    factory.RegisterType(crString("StartScreen"), MakeA);
    factory.RegisterType(crString("Button"), MakeB);
    // The "initialiser" and "data" tags are not registered on purpose, to show what happens to
    // unknown children that stand among known ones.
    utlXmlElement* document = Parse(
        "<StartScreen name=\"Start\" movie=\"m\"><initialiser>ctor</initialiser><Button name=\"ok\"/>"
        "<data>x</data><Button/></StartScreen>");
    ASSERT_NE(document, nullptr);
    std::unique_ptr<utlObject> object(factory.CreateFromElement(document->GetFirstChild()));
    ASSERT_NE(object, nullptr);
    // The type arrives first, as the property "ConstructorType", then the attributes in their
    // written order, then the children. A child is complete before its parent hears of it: "B
    // name=ok" comes before "A child ok". The second Button has no name, so its line ends after
    // the space.
    const std::vector<std::string> expected = {
        "A ConstructorType=StartScreen", "A name=Start", "A movie=m",
        // The children in order; unregistered tags come back as definitions.
        "A definition initialiser", "B ConstructorType=Button", "B name=ok", "A child ok", "A definition data",
        "B ConstructorType=Button", "A child ",
    };
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(g_constructorValue, "") << "the last creation was a Button without initialiser";

    // Four child elements, but only the two Buttons became objects. The other two were passed on
    // as definitions and are not children.
    EXPECT_EQ(static_cast<RecordingObject*>(object.get())->m_children.size(), 2u);

    // The constructor data is the "initialiser" child.
    std::unique_ptr<utlObject> single(factory.CreateFromElement(Parse("<StartScreen><initialiser>ctor</initialiser>"
                                                                      "</StartScreen>")
                                                                    ->GetFirstChild()));
    EXPECT_EQ(g_constructorValue, "ctor");
}

// The first registration of a name wins, names are case-sensitive, and a validator that returns
// false or a missing creator means no object. Such a failure returns null without touching any
// object.
TEST_F(FactoryTest, CreatorChoiceFollowsRegistrationValidationAndValue)
{
    factory.RegisterType(crString("T"), MakeA);
    factory.RegisterType(crString("T"), MakeB);
    factory.RegisterType(crString("Refused"), MakeA, RefuseAll);
    // Registered with both kinds of creator: the one that takes the value is used, so the result
    // is "V7" and not "A".
    factory.RegisterType(crString("Valued"), 7, MakeWithValue, MakeA, nullptr);
    factory.RegisterType(crString("NoCreator"), nullptr);
    // A definition without an element: a type can be created by its name alone, with
    // "ConstructorType" as its only property.
    const utlObjectDefinition none;

    struct Case
    {
        const char* type;
        const char* label;  // null: no object
    };
    const Case cases[] = {{"T", "A"},          {"t", nullptr},        {"Refused", nullptr},
                          {"Valued", "V7"},    {"NoCreator", nullptr}, {"Unknown", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        g_calls.clear();
        std::unique_ptr<utlObject> object(factory.Create(crString(c.type), none));
        if (c.label == nullptr)
        {
            EXPECT_EQ(object, nullptr);
            EXPECT_TRUE(g_calls.empty());
        }
        else
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(static_cast<RecordingObject*>(object.get())->m_label, c.label);
            EXPECT_EQ(g_calls, (std::vector<std::string>{std::string(c.label) + " ConstructorType=" + c.type}));
        }
    }

    // Unregistering the first "T" leaves the second; only the first is removed.
    factory.UnregisterType(crString("T"));
    std::unique_ptr<utlObject> second(factory.Create(crString("T"), none));
    EXPECT_EQ(static_cast<RecordingObject*>(second.get())->m_label, "B");
    factory.UnregisterType(crString("Missing"));
    // Five registrations less the first "T" leaves four. Unregistering an unknown name changes
    // nothing.
    EXPECT_EQ(factory.GetTypeCount(), 4u);
    factory.ClearTypes();
    EXPECT_EQ(factory.GetTypeCount(), 0u);
    EXPECT_EQ(factory.Create(crString("T"), none), nullptr);
}

TEST_F(FactoryTest, ChildrenUseTheChildFactoryWhichIsReleasedOnce)
{
    // Declared before the object that refers to it, so it is destroyed after that object.
    utlObjectFactory_Base childFactory;
    childFactory.RegisterType(crString("Leaf"), MakeB);
    factory.RegisterType(crString("Node"), MakeA);
    g_childFactoryToUse = &childFactory;
    utlXmlElement* document = Parse("<Node><Leaf name=\"l\"/><Node/></Node>");
    std::unique_ptr<utlObject> object(factory.CreateFromElement(document->GetFirstChild()));
    ASSERT_NE(object, nullptr);
    // "Node" is unknown to the child factory: it comes back as a definition.
    const std::vector<std::string> expected = {"A ConstructorType=Node", "B ConstructorType=Leaf", "B name=l",
                                               "A child l", "A definition Node", "A release own"};
    // The release comes once, after the last child, whether that child became an object or a
    // definition. The parent can therefore free its factory at that point.
    EXPECT_EQ(g_calls, expected);
}

// Goes through the other ways to start a creation: from a type and a text, from a "<type:text>"
// string, by name within a tree, and from an element with a type that replaces its tag.
TEST_F(FactoryTest, TextTypedTextNamedAndOverride)
{
    factory.RegisterType(crString("T"), MakeA);
    std::unique_ptr<utlObject> fromText(factory.CreateFromText(crString("T"), crString("hello")));
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(g_constructorValue, "hello");

    // Text before the "<" is skipped, the first colon ends the type, and later colons belong to
    // the value: "<T:a:b>" gives type "T" and value "a:b". Without a colon the value is empty.
    const std::pair<const char*, const char*> typed[] = {{"<T:12,3>", "12,3"}, {"x<T>", ""}, {"<T:a:b>", "a:b"}};
    for (const auto& [text, value] : typed)
    {
        // A value no case expects, so that an empty result is known to come from the creator and
        // not from a creation that never ran.
        g_constructorValue = "unset";
        std::unique_ptr<utlObject> object(factory.CreateFromTypedText(text));
        EXPECT_NE(object, nullptr) << text;
        EXPECT_EQ(g_constructorValue, value) << text;
    }
    // In turn: no opening bracket, no closing bracket, a type that is not registered, and no text
    // at all.
    for (const char* bad : {"T:1", "<T:1", "<U:1>", ""})
        EXPECT_EQ(factory.CreateFromTypedText(bad), nullptr) << bad;

    // Named: the root first, then the root's children.
    utlXmlElement* document = Parse("<T name=\"root\"><T name=\"inner\"/><U name=\"unknown\"/></T>");
    for (const char* name : {"root", "inner"})
    {
        g_calls.clear();
        std::unique_ptr<utlObject> object(factory.CreateNamed(document, crString(name)));
        ASSERT_NE(object, nullptr) << name;
        // Entry 0 is the "ConstructorType" property, so the first attribute is entry 1.
        EXPECT_EQ(g_calls[1], std::string("A name=") + name);
    }
    EXPECT_EQ(factory.CreateNamed(document, crString("absent")), nullptr);
    {
        // A name that is found but whose type cannot be built gives null like an absent name, but
        // it is also logged with its type.
        twLogCapture log;
        EXPECT_EQ(factory.CreateNamed(document, crString("unknown")), nullptr);
        EXPECT_NE(log.Text().find("'unknown' is of type 'U'"), std::string::npos) << log.Text();
    }

    // An override names the type; the element's tag becomes the text.
    utlXmlElement* other = Parse("<Whatever a=\"1\"/>");
    g_calls.clear();
    std::unique_ptr<utlObject> overridden(factory.CreateFromElement(other->GetFirstChild(), crString("T")));
    ASSERT_NE(overridden, nullptr);
    EXPECT_EQ(g_constructorValue, "Whatever");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A ConstructorType=T", "A a=1"}));

    // This search covers the children of the given element and not the element itself, so "root"
    // is not found although the element carries that name.
    EXPECT_EQ(factory.FindNamedDefinition(document->GetFirstChild(), crString("unknown")).GetNameString(), "U");
    EXPECT_TRUE(factory.FindNamedDefinition(document->GetFirstChild(), crString("root")).IsEmpty());
}

// The two calls look at different levels. CreateFromFile finds "first" inside the outer element,
// while CreateNamedFromFile compares only the outermost elements and so finds "all" but not
// "first".
TEST_F(FactoryTest, ReadsNamedObjectsFromFiles)
{
    // The file is written to a temporary directory with plain C calls, then read back through the
    // file system under test support.
    twScopedTempDir dir;
    fiTestSystem system;
    const std::string path = dir.Path() + "/screens.xml";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("<Screens name=\"all\"><T name=\"first\"/></Screens>", file);
        std::fclose(file);
    }
    factory.RegisterType(crString("T"), MakeA);
    factory.RegisterType(crString("Screens"), MakeB);
    twLogCapture log;  // no temporary pool is set: the tree reader says so
    std::unique_ptr<utlObject> first(factory.CreateFromFile(crString(path.c_str()), crString("first")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<RecordingObject*>(first.get())->m_label, "A");
    // Only the top-level elements are looked at.
    EXPECT_EQ(factory.CreateNamedFromFile(crString(path.c_str()), crString("first")), nullptr);
    std::unique_ptr<utlObject> all(factory.CreateNamedFromFile(crString(path.c_str()), crString("all")));
    ASSERT_NE(all, nullptr);
    // The outer object was built with its content: "first" is its one child, made by the same
    // factory.
    EXPECT_EQ(static_cast<RecordingObject*>(all.get())->m_children.size(), 1u);
    // A file that is not there gives null, like a name that is not found.
    EXPECT_EQ(factory.CreateFromFile(crString((dir.Path() + "/none.xml").c_str()), crString("first")), nullptr);
}

// Building nested elements stops at a fixed depth, so that deep input cannot use up the call
// stack. What lies above the limit is still built and returned, and the cut is logged.
TEST_F(FactoryTest, NestingIsBounded)
{
    factory.RegisterType(crString("N"), MakeB);
    std::string xml;
    // Fifty levels more than allowed, so the limit is passed by a clear margin.
    const int depth = utlObjectFactory_Base::kMaxDepth + 50;
    for (int i = 0; i < depth; ++i)
        xml += "<N>";
    for (int i = 0; i < depth; ++i)
        xml += "</N>";
    utlXmlElement* document = Parse(xml);
    twLogCapture log;
    std::unique_ptr<utlObject> object(factory.CreateFromElement(document->GetFirstChild()));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(log.Text().find("nested deeper than"), std::string::npos);
    int made = 0;
    // Each element holds at most one child, so following the first child visits the whole chain.
    // The outermost object counts as the first level.
    for (utlObject* o = object.get(); o != nullptr;
         o = static_cast<RecordingObject*>(o)->m_children.empty() ? nullptr
                                                                  : static_cast<RecordingObject*>(o)->m_children[0])
        ++made;
    EXPECT_EQ(made, utlObjectFactory_Base::kMaxDepth);
}

// Shows that a definition can stand for an element, an attribute or nothing, and that the empty
// kind answers with empty values instead of failing.
TEST_F(FactoryTest, DefinitionsReadElementsAttributesAndNothing)
{
    utlXmlElement* document = Parse(
        "<r name=\"nm\" n=\"12\" f=\"2.5\">"
        "<plain>7</plain><viaValue><Value>5</Value></viaValue><viaLower><value>4</value><Value>9</Value></viaLower>"
        "<empty/></r>");
    // The document node is not the element itself, so the definition starts from its first child.
    const utlXmlElement* r = document->GetFirstChild();
    const utlObjectDefinition def(r, &factory);
    const utlObjectDefinition none;

    EXPECT_STREQ(def.GetName().c_str(), "nm");
    EXPECT_STREQ(def.GetNameString().c_str(), "r");
    EXPECT_STREQ(def.GetMember("plain").GetName().c_str(), "plain");
    EXPECT_STREQ(def.GetMember("n").GetName().c_str(), "n");
    EXPECT_TRUE(none.GetName().empty());

    struct Case
    {
        const char* member;
        const char* value;
        int32_t integer;
        float real;
    };
    // The text and the number can come from different places. For "viaValue" the text is that of
    // the "Value" child, "5", but the number is 0. For "viaLower" the lower-case child gives "4",
    // not the "9" after it. An integer drops the fraction, 2.5 to 2. A missing member gives -1 as
    // an integer but 0 as a float, while an empty element gives 0 for both.
    const Case cases[] = {
        {"n", "12", 12, 12.0f},       {"f", "2.5", 2, 2.5f},       {"plain", "7", 7, 7.0f},
        {"viaValue", "5", 0, 0.0f},  // the number comes from the element's own (empty) text
        {"viaLower", "4", 0, 0.0f},   {"empty", "", 0, 0.0f},      {"missing", "", -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        utlObjectDefinition member = def.GetMember(c.member);
        EXPECT_STREQ(member.GetValue().c_str(), c.value);
        EXPECT_EQ(member.GetInt(), c.integer);
        EXPECT_FLOAT_EQ(member.GetFloat(), c.real);
        EXPECT_STREQ(def.GetValue(c.member).c_str(), c.value);
    }

    // Members by index: the attributes, then the child elements.
    EXPECT_EQ(def.GetMemberCount(), 7);
    std::vector<std::string> names;
    // Runs one step beyond each end, from -1 to 7. Both of these give an empty definition, so the
    // list has nine entries for seven members: three attributes and four child elements.
    for (int32_t i = -1; i <= def.GetMemberCount(); ++i)
        names.push_back(def.GetMemberByIndex(i).GetNameString().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"", "name", "n", "f", "plain", "viaValue", "viaLower", "empty", ""}));
    // A member found through a definition carries the same factory on, so objects can be created
    // from it as well.
    EXPECT_EQ(def.GetMember("plain").GetFactory(), &factory);
    // An attribute has no members of its own, and asking it for one gives an empty definition.
    EXPECT_EQ(def.GetMember("n").GetMemberCount(), 0);
    EXPECT_TRUE(def.GetMember("n").GetMember("x").IsEmpty());
    EXPECT_EQ(none.GetMemberCount(), 0);

    // The object of the first child element, through the definition's factory.
    factory.RegisterType(crString("plain"), MakeB);
    // The first child element is "plain", which has just been registered. The two checks that
    // follow show that null comes back without a factory and without a child element.
    std::unique_ptr<utlObject> made(def.CreateObject());
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(utlObjectDefinition(r, nullptr).CreateObject(), nullptr);
    EXPECT_EQ(def.GetMember("empty").CreateObject(), nullptr);

    EXPECT_EQ(utlObjectDefinition::FindByName(document, "nm").GetElement(), r);
    EXPECT_TRUE(utlObjectDefinition::FindByName(document, "x").IsEmpty());
}

// Only "<" counts as markup, and a null text is accepted as having none.
TEST(utlObjectDefinition, ContainsMarkupAndCommaLists)
{
    EXPECT_TRUE(utlObjectDefinition::ContainsMarkup("a<b"));
    EXPECT_FALSE(utlObjectDefinition::ContainsMarkup("a>b"));
    EXPECT_FALSE(utlObjectDefinition::ContainsMarkup(""));
    EXPECT_FALSE(utlObjectDefinition::ContainsMarkup(nullptr));

    // A comma ends a piece, so a last comma adds no empty piece: "a,,b," gives three and "," gives
    // one. An empty text gives none. Spaces are kept as they stand.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,,b,", {"a", "", "b"}}, {"", {}},           {",", {""}},
        {" a , b", {" a ", " b"}},  {"one", {"one"}}, {",x", {"", "x"}},
    };
    for (const auto& [text, expected] : cases)
    {
        std::vector<std::string> got;
        for (const crString& piece : utl_SplitCommaList(text))
            got.push_back(piece.c_str());
        EXPECT_EQ(got, expected) << text;
    }
}

namespace
{
// Overrides the hooks under their other names.
class OtherNamesObject : public utlObject
{
public:
    // This object overrides ReadElement, SetAttribute and EndChildren instead of AddDefinition,
    // SetProperty and ReleaseChildFactory. The calls still arrive because the base class passes
    // the one set on to the other.
    void ReadElement(const utlObjectDefinition& definition) override
    {
        g_calls.push_back(std::string("read ") + definition.GetNameString().c_str());
    }
    void SetAttribute(const crString& name, const crString& value) override
    {
        g_calls.push_back(std::string("attribute ") + name.c_str() + "=" + value.c_str());
    }
    // An empty factory of its own: "d" is unknown to it, so that child comes back through
    // ReadElement, and the factory is handed back at the end.
    utlObjectFactory_Base* GetChildFactory() override { return &m_children; }
    void EndChildren(utlObjectFactory_Base* factory) override
    {
        g_calls.push_back(factory == &m_children ? "end own" : "end other");
    }
    utlObjectFactory_Base m_children;
};

utlObject* MakeOtherNames(const utlObjectDefinition&)
{
    return new OtherNamesObject();
}
}  // namespace

TEST_F(FactoryTest, HooksReachTheirOtherNames)
{
    factory.RegisterType(crString("O"), MakeOtherNames);
    utlXmlElement* document = Parse("<O k=\"v\"><d/></O>");
    std::unique_ptr<utlObject> object(factory.CreateFromElement(document->GetFirstChild()));
    ASSERT_NE(object, nullptr);
    // The class does not override GetKind(), so this is the base class's answer.
    EXPECT_EQ(object->GetKind(), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"attribute ConstructorType=O", "attribute k=v", "read d", "end own"}));
}

// GetInstance() does not create anything: it gives null until CreateInstance() and again after
// DestroyInstance(). The first check also needs earlier tests in the same process to have left no
// instance behind.
TEST(utlObjectFactory, IsASingleton)
{
    ASSERT_EQ(utlObjectFactory::GetInstance(), nullptr);
    utlObjectFactory* factory = utlObjectFactory::CreateInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(utlObjectFactory::GetInstance(), factory);
    factory->RegisterType(crString("X"), MakeB);
    EXPECT_EQ(factory->GetTypeCount(), 1u);
    utlObjectFactory::DestroyInstance();
    EXPECT_EQ(utlObjectFactory::GetInstance(), nullptr);
}

// A value longer than a crString can hold is shortened to its limit and reported in the log, and
// the caller still gets a usable string.
TEST_F(FactoryTest, OverlongValuesAreCutNotFatal)
{
    // Long enough to exceed crString::kMaxCharacters, which the size check below relies on.
    const std::string text(70000, 't');
    utlXmlElement* document = Parse("<r>" + text + "</r>");
    ASSERT_NE(document, nullptr);
    twLogCapture log;
    const crString value = utlObjectDefinition(document->GetFirstChild(), &factory).GetValue();
    EXPECT_EQ(value.size(), crString::kMaxCharacters);
    EXPECT_NE(log.Text().find("is cut"), std::string::npos);
}
