/*
 * Builds flow node trees from XML text through an object factory and checks both the structure
 * they get and how they run. A shared event log records when behaviours step and when a system is
 * made or destroyed, which lets tests compare the exact order. Running a tree takes Activate, then
 * Start, then frames that carry out queued activations and hand out posted signals, and finally
 * Stop and Deactivate before the delete. The focus stack and the system manager are singletons, so
 * the fixture creates and destroys them around each test.
 */
#include "GameFlow/FW_FlowNodeTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "TW_TestSupport.h"
#include "UTL_ObjectFactory.h"

using ::testing::ElementsAre;

namespace
{
// Global because the factory and the system manager create the logging objects, so a test has no
// chance to pass them a log. It is cleared in SetUp, and a test that does not clear it again sees
// events add up.
std::vector<std::string> g_events;

// Its constructor and destructor log, so the events show when a node's request brings the system
// into being and when the last hold on it is released.
class DescribedSystem : public fwSystem<DescribedSystem>
{
public:
    DescribedSystem() { g_events.push_back("system+"); }
    ~DescribedSystem() override { g_events.push_back("system-"); }
};

// A behaviour type of the descriptions: logs its owner's steps under its "tag" attribute.
class TaggedBehaviour : public fwFlowNodeBehaviour
{
public:
    void SetAttribute(const crString& name, const crString& value) override
    {
        // Other attribute names are ignored. The tag has to arrive before the node runs, since it
        // prefixes each logged step.
        if (name == "tag")
            m_tag = value.c_str();
    }
    void OnActivate() override { g_events.push_back(m_tag + ".activate"); }
    void OnStart() override { g_events.push_back(m_tag + ".start"); }
    void OnStop() override { g_events.push_back(m_tag + ".stop"); }
    void OnDeactivate() override { g_events.push_back(m_tag + ".deactivate"); }

private:
    std::string m_tag;
};

// Something a factory makes that is neither a node nor a behaviour.
class PlainObject : public utlObject
{
};

class FlowDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        fwFocusStack::CreateInstance();
        // The one system name that can be acquired in these tests; a request for another name
        // yields no handle.
        fwSystemManager::CreateInstance()->RegisterSystem(fwSystemHandle_Create<DescribedSystem>, "Described");
        fwFlowNode_RegisterTypes(&m_factory);
        m_factory.RegisterType("TaggedBehaviour", [](const utlObjectDefinition&) -> utlObject* {
            return new TaggedBehaviour();
        });
        m_factory.RegisterType("PlainObject", [](const utlObjectDefinition&) -> utlObject* { return new PlainObject(); });
    }

    void TearDown() override
    {
        // Pending activations sit in a queue shared by all nodes, so leftovers are freed here
        // before they can reach the next test. The singletons then go in the reverse of their
        // creation order.
        fwFlowNode_FreePendingActivations();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    // Builds the top element of a description; null when it does not parse or build.
    utlObject* Build(const char* text)
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(text);
        if (document == nullptr)
            return nullptr;
        // The parsed document wraps the text's top element, hence the first child. The document is
        // destroyed before the object is returned, so a built node cannot lean on its XML elements
        // later.
        utlObject* object = m_factory.CreateFromElement(document->GetFirstChild());
        document->Destroy();
        delete document;
        return object;
    }

    fwFlowNode* BuildNode(const char* text)
    {
        utlObject* object = Build(text);
        EXPECT_TRUE(fwFlowNode::IsFlowNode(object));
        // The kind check guards the static_cast: the factory also makes objects that are not
        // nodes. Callers test for null before they use the result.
        return fwFlowNode::IsFlowNode(object) ? static_cast<fwFlowNode*>(object) : nullptr;
    }

    static void Frame()
    {
        // Activations run first and signals last, so an activation that a signal queues waits for
        // the next call. That is why tests call Frame twice after PostSignal.
        fwFlowNode_ProcessPendingActivations();
        fwFocusStack::GetInstance()->Update();
        fwFlowNode_DispatchSignals();
    }

    utlObjectFactory_Base m_factory;
};

// Writes one "incoming->signal:parameter" entry per mapping in stored order, for example
// "Start->goto:Game"; a mapping with nothing set becomes "->:".
std::vector<std::string> Mappings(const fwFlowNode* node)
{
    std::vector<std::string> entries;
    for (const fwFlowNode::SignalMapping& mapping : node->GetSignalMap())
        entries.push_back(std::string(mapping.incoming.c_str()) + "->" + mapping.signal.c_str() + ":" +
                          mapping.parameter.c_str());
    return entries;
}
}  // namespace

// A root whose boot child is Title; Title maps Next to "goto" Menu, which Title does not have,
// so the "goto" climbs to the root; Menu holds a system while it is active.
TEST_F(FlowDescriptionTest, ADescribedTreeBootsSwitchesOnMappedSignalsAndHoldsItsSystems)
{
    fwFlowNode* root = BuildNode(R"(
        <fwRootGameNode name="ignored">
          <initialiser boot="Title"/>
          <fwFlowNode name="Title">
            <TaggedBehaviour tag="title"/>
            <Map command="Next" signal="goto" parameter="Menu"/>
          </fwFlowNode>
          <fwFlowNode name="Menu">
            <System name="Described"/>
          </fwFlowNode>
        </fwRootGameNode>)");
    ASSERT_NE(root, nullptr);
    // The name attribute has no effect on a root node.
    EXPECT_STREQ(root->GetName().c_str(), "root");
    // Two, because the initialiser configures the root and does not become a child.
    ASSERT_EQ(root->GetChildren().size(), 2u);
    fwFlowNode* title = root->FindChild("Title");
    fwFlowNode* menu = root->FindChild("Menu");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(title->GetBehaviours().size(), 1u);
    EXPECT_EQ(title->GetBehaviours()[0]->GetOwner(), title);

    root->Activate();
    root->Start();
    // The boot child is activated and started inside the root's start.
    EXPECT_EQ(root->GetActiveChild(), title);
    EXPECT_THAT(g_events, ElementsAre("title.activate", "title.start"));
    g_events.clear();

    fwFlowNode::PostSignal(title, "Next", "");
    Frame();
    Frame();
    EXPECT_EQ(root->GetActiveChild(), menu);
    // The old child stops and deactivates completely before the new one acquires its system, so
    // the two never hold resources at the same time during a switch.
    EXPECT_THAT(g_events, ElementsAre("title.stop", "title.deactivate", "system+"));
    EXPECT_EQ(menu->GetAcquiredSystemCount(), 1u);

    root->Stop();
    // The log was not cleared, so "system-" is the new entry. Stopping the root is enough to make
    // Menu release its system, before Deactivate is called.
    EXPECT_THAT(g_events, ElementsAre("title.stop", "title.deactivate", "system+", "system-"));
    root->Deactivate();
    delete root;
}

// Six elements give five entries: the unknown one is skipped, while an empty Map still counts. In
// the third Map the attribute's "Start" stands against the later child's "Other", so the first
// value of a field is kept.
TEST_F(FlowDescriptionTest, AMapWrittenAsAttributesOrAsChildElementsGivesEqualEntries)
{
    fwFlowNode* node = BuildNode(R"(
        <fwFlowNode>
          <Map command="Start" signal="goto" parameter="Game"/>
          <Map><command>Start</command><signal>goto</signal><parameter>Game</parameter></Map>
          <Map command="Start"><signal>goto</signal><parameter>Game</parameter><command>Other</command></Map>
          <Map command="Only"/>
          <Map/>
          <Unknown command="x"/>
        </fwFlowNode>)");
    ASSERT_NE(node, nullptr);
    EXPECT_THAT(Mappings(node), ElementsAre("Start->goto:Game", "Start->goto:Game", "Start->goto:Game", "Only->:",
                                            "->:"));
    delete node;
}

// Both mappings stay in the list, and the lookup takes the earlier one. The target is a direct
// child here, so the node handles the "goto" itself without climbing.
TEST_F(FlowDescriptionTest, TheFirstOfTwoMappingsWithTheSameCommandIsUsed)
{
    fwFlowNode* parent = BuildNode(R"(
        <fwFlowNode>
          <Map command="Go" signal="goto" parameter="A"/>
          <Map command="Go" signal="goto" parameter="B"/>
          <fwFlowNode name="A"/>
          <fwFlowNode name="B"/>
        </fwFlowNode>)");
    ASSERT_NE(parent, nullptr);
    parent->Activate();
    parent->Start();
    fwFlowNode::PostSignal(parent, "Go", "");
    Frame();
    Frame();
    EXPECT_STREQ(parent->GetActiveChildName().c_str(), "A");
    parent->Stop();
    parent->Deactivate();
    delete parent;
}

TEST_F(FlowDescriptionTest, SystemElementsMakeOneRequestEach)
{
    fwFlowNode* node = BuildNode(R"(
        <fwFlowNode>
          <System name="Input" mode="menu" level="2"/>
          <System><option name="speed">fast</option><depth>3</depth><depth>4</depth></System>
        </fwFlowNode>)");
    ASSERT_NE(node, nullptr);
    const std::vector<fwSystemEntry>& requests = node->GetSystemRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_STREQ(requests[0].GetName().c_str(), "Input");
    // Three attributes less "name", which became the system's name.
    EXPECT_EQ(requests[0].GetParameterCount(), 2u);
    EXPECT_FALSE(requests[0].HasParameter("name"));
    EXPECT_STREQ(requests[0].GetParameter("mode").c_str(), "menu");
    EXPECT_STREQ(requests[0].GetParameter("level").c_str(), "2");
    // Without a "name" attribute the tag names the system; child elements are named by their
    // "name" attribute, else their tag, and the first value of a name stays.
    EXPECT_STREQ(requests[1].GetName().c_str(), "System");
    // "speed" and "depth"; the second depth element adds nothing, so the value stays 3 and not 4.
    EXPECT_EQ(requests[1].GetParameterCount(), 2u);
    EXPECT_STREQ(requests[1].GetParameter("speed").c_str(), "fast");
    EXPECT_STREQ(requests[1].GetParameter("depth").c_str(), "3");
    // Unknown systems give no handle; the node activates all the same.
    node->Activate();
    EXPECT_EQ(node->GetAcquiredSystemCount(), 0u);
    EXPECT_TRUE(node->IsActive());
    node->Deactivate();
    delete node;
}

TEST_F(FlowDescriptionTest, RootAndGameModeNodesStartTheirChildren)
{
    // A root without "boot" activates no child but still runs the pending activations.
    fwFlowNode* root = BuildNode("<fwRootGameNode><fwFlowNode name=\"A\"/></fwRootGameNode>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(static_cast<fwRootGameNode*>(root)->GetBootChild().empty());
    // A separate tree with no link to root. Its request below stays queued until root's Start
    // works through the shared queue, which proves that the queue is not per tree.
    fwFlowNode other;
    other.AddChild(new fwFlowNode(), "child", true);
    other.Activate();
    other.ActivateChild("child");
    root->Activate();
    root->Start();
    EXPECT_EQ(root->GetActiveChild(), nullptr);
    EXPECT_FALSE(fwFlowNode_HasPendingActivations());
    EXPECT_NE(other.GetActiveChild(), nullptr);

    // A game-mode node switches to its default child, given as the initialiser's text or its
    // "value" child, when it starts.
    for (const char* text : {"<fwGameModeNode><initialiser>Play</initialiser><fwFlowNode name=\"Play\"/></fwGameModeNode>",
                             "<fwGameModeNode><initialiser><value>Play</value></initialiser>"
                             "<fwFlowNode name=\"Play\"/></fwGameModeNode>"})
    {
        SCOPED_TRACE(text);
        fwFlowNode* mode = BuildNode(text);
        ASSERT_NE(mode, nullptr);
        EXPECT_STREQ(static_cast<fwGameModeNode*>(mode)->GetDefaultChild().c_str(), "Play");
        mode->Activate();
        mode->Start();
        // Unlike a root, which has its boot child active when Start returns, a game-mode node
        // merely queues the switch, so the child appears after the queue is processed.
        EXPECT_EQ(mode->GetActiveChild(), nullptr);
        fwFlowNode_ProcessPendingActivations();
        EXPECT_STREQ(mode->GetActiveChildName().c_str(), "Play");
        mode->Stop();
        mode->Deactivate();
        delete mode;
    }
    // Without a matching child nothing happens.
    fwFlowNode* empty = BuildNode("<fwGameModeNode/>");
    ASSERT_NE(empty, nullptr);
    empty->Activate();
    empty->Start();
    EXPECT_FALSE(fwFlowNode_HasPendingActivations());
    empty->Stop();
    empty->Deactivate();
    delete empty;

    root->Stop();
    root->Deactivate();
    delete root;
    // This node was activated but not started, so it needs no Stop; it lives on the stack and is
    // not deleted.
    other.Deactivate();
}

TEST_F(FlowDescriptionTest, OtherObjectsAreNotNodesAndAreDropped)
{
    // The caller checks the top object's kind.
    utlObject* plain = Build("<PlainObject/>");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(fwFlowNode::IsFlowNode(plain));
    delete plain;
    // Inside a node, neither a child nor a behaviour: dropped (AddressSanitizer sees a leak).
    fwFlowNode* node = BuildNode("<fwFlowNode><PlainObject name=\"x\"/><fwFlowNode/></fwFlowNode>");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetChildren().size(), 1u);
    EXPECT_STREQ(node->GetChildren()[0].name.c_str(), "");
    EXPECT_TRUE(node->GetChildren()[0].owned);
    delete node;
    // The unclosed tag fails to parse, so null comes back before the factory is asked for
    // anything.
    EXPECT_EQ(Build("<fwFlowNode>"), nullptr);
}

// The two types that the fixture registered itself stay, so the count falls by exactly 3. The
// texts below are well formed, which means their null results come from the missing types.
TEST_F(FlowDescriptionTest, UnregisteringRemovesTheThreeTypes)
{
    const uint32_t before = m_factory.GetTypeCount();
    fwFlowNode_UnregisterTypes(&m_factory);
    EXPECT_EQ(m_factory.GetTypeCount(), before - 3);
    EXPECT_EQ(Build("<fwFlowNode/>"), nullptr);
    EXPECT_EQ(Build("<fwRootGameNode/>"), nullptr);
    EXPECT_EQ(Build("<fwGameModeNode/>"), nullptr);
    // Shows that the types can be registered again after removal, and leaves the factory as SetUp
    // made it.
    fwFlowNode_RegisterTypes(&m_factory);
}
