/*
 * Exercises sprites, buttons, clip actions and script commands, first as objects built by hand and
 * then as movies read from data. Hand-made actions carry commands that report through two globals,
 * which the fixture resets before each test. Movie timelines are replayed by calling Accept on
 * each command with a recording operand, so a test can compare the sequence of calls and the
 * number of queued scripts. The last two tests depend on reading: a movie has to load before its
 * resources and commands are inspected.
 */
#include "QLN_MovieTestSupport.h"

#include "Scripting/PDR_Program.h"
#include "UI/Resources/QLN_Sprite.h"

namespace uiSpriteTest
{
using namespace qlnMovieTest;

// A command that records each Accept and counts its destruction.
std::vector<std::string> g_accepted;
// Destruction can only be observed from outside the object, so the count lives here and not in the
// command.
int g_destroyed = 0;

class MarkCommand : public qlnCommand
{
public:
    explicit MarkCommand(std::string mark) : m_mark(std::move(mark)) {}
    ~MarkCommand() override { ++g_destroyed; }
    void Accept(qlnOperand&) const override { g_accepted.push_back(m_mark); }
    std::string m_mark;
};

// Both the action and the command passed in are heap objects that the receiving list takes over;
// its Clear destroys them. The command may be null, which gives an action that matches events but
// runs nothing.
qlnClipAction* NewAction(std::vector<qlnClipCondition> conditions, qlnCommand* command)
{
    auto* action = new qlnClipAction;
    action->m_conditions = std::move(conditions);
    action->m_command = command;
    return action;
}

// Records what the place commands hand over.
class RecordingOperand : public qlnFrameCounter
{
public:
    // Keeps only the character and depth, so the recorded text reads like "place 2 at 1"; the
    // render parameters and the name are ignored.
    void PlaceShape(uint32_t characterId, uint32_t depth, const qlnRenderParameters&, const char*) override
    {
        m_calls.push_back("place " + std::to_string(characterId) + " at " + std::to_string(depth));
    }
    void SetClipActions(uint32_t depth, const qlnClipActionList* actions) override
    {
        // The list is dereferenced, so a place command must not make this call when it has no
        // list. An empty list is valid and is recorded as "actions 0".
        m_calls.push_back("actions " + std::to_string(actions->m_actions.size()) + " at " + std::to_string(depth));
    }
    std::vector<std::string> m_calls;
};

class UISprites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterKinds();
        // The globals outlive the fixture object, so without this reset one test would see the
        // marks and counts of the previous one.
        g_accepted.clear();
        g_destroyed = 0;
    }
};

TEST_F(UISprites, EventAndKeyNames)
{
    // The position of each name is its event number, so the order is part of the check: "Release"
    // is 12, "Press" 13 and "KeyPress" 17.
    const char* const events[] = {"KeyUp",    "KeyDown",        "MouseUp", "MouseDown", "MouseMove",
                                  "Unload",   "EnterFrame",     "Load",    "DragOver",  "RollOut",
                                  "RollOver", "ReleaseOutside", "Release", "Press",     "Initialize",
                                  "Data",     "Construct",      "KeyPress", "DragOut"};
    // Positions are key numbers here too: "Enter" is 7 and "None" is 14, the pair values used by
    // the condition tests below.
    const char* const keys[] = {"Left", "Right",    "Home",     "End", "Insert", "Delete", "Backspace", "Enter",
                                "Up",   "Down",     "PageUp",   "PageDown", "Tab", "Escape", "None"};
    // Stops the test if the enumeration and this table differ in length, since the loop would
    // otherwise leave new events unchecked.
    ASSERT_EQ(std::size(events), size_t(qlnClipEvent_Count));
    for (uint32_t i = 0; i < std::size(events); ++i)
    {
        EXPECT_STREQ(qlnClipEventName(i), events[i]);
        // 99 is no valid index in either table, so a lookup that returns true without writing its
        // result is caught.
        uint32_t found = 99;
        EXPECT_TRUE(qlnFindClipEvent(events[i], found));
        EXPECT_EQ(found, i);
    }
    for (uint32_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_STREQ(qlnKeyCodeName(i), keys[i]);
        uint32_t found = 99;
        EXPECT_TRUE(qlnFindKeyCode(keys[i], found));
        EXPECT_EQ(found, i);
    }
    EXPECT_EQ(qlnClipEventName(19), nullptr);
    EXPECT_EQ(qlnKeyCodeName(15), nullptr);
    uint32_t found = 99;
    // Lookup is case-sensitive, and a failed or null lookup leaves the output as it was, hence the
    // 99 checked afterwards.
    EXPECT_FALSE(qlnFindClipEvent("press", found));
    EXPECT_FALSE(qlnFindKeyCode(nullptr, found));
    EXPECT_EQ(found, 99u);
    EXPECT_EQ(qlnKeyCode_Escape, 13u);
    EXPECT_EQ(qlnClipEvent_DragOut, 18u);
}

// One action with the conditions {KeyPress, Enter} and {Press, none}; another with {Press, none}
// after it; a third without a command; a fourth with one condition twice.
TEST_F(UISprites, ClipActionConditions)
{
    qlnClipActionList list;
    list.m_actions.push_back(NewAction({{17, 7}, {13, 14}}, new MarkCommand("first")));
    list.m_actions.push_back(NewAction({{13, 14}}, new MarkCommand("second")));
    // Event 6 matches this action although it has no command, so CheckEvent returns true with
    // nothing accepted.
    list.m_actions.push_back(NewAction({{6, 14}}, nullptr));
    // Only the first matching condition of an action counts.
    list.m_actions.push_back(NewAction({{2, 14}, {2, 14}}, new MarkCommand("once")));
    struct Case
    {
        uint32_t event;
        uint32_t key;
        bool matched;
        std::vector<std::string> accepted;
    };
    // Event and key must both match within one condition. {13, 14} hits the second condition of
    // the first action and the only one of the second, so both marks appear in list order; {13, 7}
    // mixes the halves of two conditions and {7, 17} swaps event and key, and neither matches.
    const Case cases[] = {
        {17, 7, true, {"first"}},
        {17, 8, false, {}},
        {13, 14, true, {"first", "second"}},
        {13, 7, false, {}},
        {7, 17, false, {}},
        {6, 14, true, {}},
        {18, 14, false, {}},
        {2, 14, true, {"once"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.event) + "," + std::to_string(c.key));
        g_accepted.clear();
        qlnFrameCounter context;
        EXPECT_EQ(list.CheckEvent(context, c.event, c.key), c.matched);
        EXPECT_EQ(g_accepted, c.accepted);
    }
    // Destroying the list destroys its actions and their commands.
    list.Clear();
    // Four actions were added but only three had a MarkCommand.
    EXPECT_EQ(g_destroyed, 3);
    qlnFrameCounter context;
    EXPECT_FALSE(list.CheckEvent(context, 13, 14));
}

TEST_F(UISprites, FrameCount)
{
    qlnSprite sprite;
    // Only the two show-frame commands count; the end command adds no frame.
    sprite.m_commands = {new qlnShowFrame, new qlnShowFrame, new qlnEnd};
    EXPECT_EQ(sprite.GetFrameCount(), 2u);
    // Counted once and kept.
    sprite.m_commands.push_back(new qlnShowFrame);
    EXPECT_EQ(sprite.GetFrameCount(), 2u);
    EXPECT_EQ(sprite.m_frameCount, 2u);

    qlnSprite stored;
    stored.m_frameCount = 5;
    stored.m_commands = {new qlnShowFrame};
    // A count that is already set wins over the command list, which holds just one frame here.
    EXPECT_EQ(stored.GetFrameCount(), 5u);
    EXPECT_EQ(stored.GetCommandCount(), 1u);
    EXPECT_NE(stored.GetCommand(0), nullptr);
    EXPECT_EQ(stored.GetCommand(1), nullptr);
    // The largest index guards the bounds check against overflow: a test written as index + 1 <=
    // count would wrap to 0 and pass.
    EXPECT_EQ(stored.GetCommand(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(stored.GetType()->IsDerivedFrom(&qlnTypeIdentity::Shape));
    qlnButton button;
    EXPECT_TRUE(button.GetType()->IsDerivedFrom(&qlnTypeIdentity::Sprite));
}

// A new script command has an empty program whose constant table holds 64 empty entries.
TEST_F(UISprites, ScriptCommandProgram)
{
    qlnPindrelCommand command;
    EXPECT_TRUE(command.GetCode().empty());
    EXPECT_EQ(command.GetProgram().GetSize(), 0u);
    EXPECT_EQ(command.GetProgram().GetConstantCount(), 64u);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(command.GetProgram().FindConstant(i), nullptr);
    command.SetCode({19, 0});
    EXPECT_EQ(command.GetProgram().GetSize(), 2u);
    // The program points into the command's own byte vector instead of a copy, so whatever changes
    // that vector must also update the program.
    EXPECT_EQ(command.GetProgram().GetCode(), command.GetCode().data());
    EXPECT_EQ(command.GetProgram().GetConstantCount(), 64u);
    // Accept queues one action on the context.
    qlnFrameCounter context;
    command.Accept(context);
    // Accept only queues the script; running it is a separate step.
    EXPECT_EQ(context.GetActionCount(), 1u);
}

// The test movie of sprites, buttons, clip actions and scripts, as the data build made it.
TEST_F(UISprites, MovieWithScripts)
{
    LogCapture log;
    qlnAnimation animation;
    ASSERT_TRUE(Read(DataMovie("test/scripts"), animation)) << log.All();
    EXPECT_EQ(log.Count("Warning"), 0) << log.All();

    auto* sprite = static_cast<qlnSprite*>(animation.GetResource(1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetType(), &qlnTypeIdentity::Sprite);
    // Must come before GetFrameCount below, because that call stores its result in this field.
    EXPECT_EQ(sprite->m_frameCount, qlnSprite::UnknownFrameCount);
    EXPECT_EQ(sprite->GetCommandCount(), 3u);
    EXPECT_EQ(sprite->GetFrameCount(), 2u);

    auto* button = static_cast<qlnButton*>(animation.GetResource(2));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->GetType(), &qlnTypeIdentity::Button);
    EXPECT_EQ(button->GetFrameCount(), 1u);
    EXPECT_EQ(button->GetCommandCount(), 1u);
    ASSERT_EQ(button->m_actions.m_actions.size(), 1u);
    const qlnClipAction* action = button->m_actions.m_actions[0];
    ASSERT_EQ(action->m_conditions.size(), 2u);
    EXPECT_EQ(action->m_conditions[0].m_event, 17u);
    EXPECT_EQ(action->m_conditions[0].m_key, 7u);
    EXPECT_EQ(action->m_conditions[1].m_event, 13u);
    EXPECT_EQ(action->m_conditions[1].m_key, 14u);
    ASSERT_NE(action->m_command, nullptr);
    ASSERT_EQ(action->m_command->GetType(), &qlnTypeIdentity::PindrelCommand);
    const auto* script = static_cast<const qlnPindrelCommand*>(action->m_command);
    EXPECT_EQ(script->GetCode(), (std::vector<uint8_t>{2, 8, 'p', 'r', 'e', 's', 's', 'e', 'd', 0, 37, 0}));
    qlnFrameCounter context;
    EXPECT_TRUE(button->m_actions.CheckEvent(context, 17, 7));
    EXPECT_EQ(context.GetActionCount(), 1u);

    // The timeline: a place with one clip action, a place with an empty list, a script, a frame.
    ASSERT_EQ(animation.m_commands.size(), 4u);
    const auto* place = static_cast<const qlnPlaceShape*>(animation.m_commands[0]);
    ASSERT_NE(place->m_clipActions, nullptr);
    ASSERT_EQ(place->m_clipActions->m_actions.size(), 1u);
    EXPECT_EQ(static_cast<const qlnPindrelCommand*>(place->m_clipActions->m_actions[0]->m_command)->GetCode(),
              (std::vector<uint8_t>{19, 0}));
    const auto* empty = static_cast<const qlnPlaceShape*>(animation.m_commands[1]);
    // An empty list is kept as an object, unlike a missing one, which stays null.
    ASSERT_NE(empty->m_clipActions, nullptr);
    EXPECT_TRUE(empty->m_clipActions->m_actions.empty());
    EXPECT_EQ(animation.m_commands[2]->GetType(), &qlnTypeIdentity::PindrelCommand);
    EXPECT_EQ(static_cast<const qlnPindrelCommand*>(animation.m_commands[2])->GetCode(), (std::vector<uint8_t>{18, 0}));

    RecordingOperand operand;
    for (const qlnCommand* command : animation.m_commands)
        command->Accept(operand);
    EXPECT_EQ(operand.m_calls,
              (std::vector<std::string>{"place 2 at 1", "actions 1 at 1", "place 1 at 2", "actions 0 at 2"}));
    // Only the script on the timeline is queued. The script inside the clip action at depth 1 was
    // attached, not run, as no event was checked.
    EXPECT_EQ(operand.GetActionCount(), 1u);
    EXPECT_EQ(operand.GetCount(), 1u);
}

// A place command without clip actions attaches none; a clip action whose command record was
// skipped (an old script version) keeps its conditions and runs nothing.
TEST_F(UISprites, ClipActionsOfPlaceCommands)
{
    qlnAnimation plain;
    ASSERT_TRUE(Read(Build("<movie><timeline><qlnPlaceShape depth=\"3\" character=\"4\"/></timeline></movie>"), plain));
    ASSERT_EQ(plain.m_commands.size(), 1u);
    EXPECT_EQ(static_cast<const qlnPlaceShape*>(plain.m_commands[0])->m_clipActions, nullptr);
    RecordingOperand operand;
    plain.m_commands[0]->Accept(operand);
    EXPECT_EQ(operand.m_calls, (std::vector<std::string>{"place 4 at 3"}));

    LogCapture log;
    qlnAnimation old;
    // The first condition gives its event and key as numbers, the second as names; "Release" has
    // to become 12 for the CheckEvent below to match. The show-frame after the skipped record
    // shows that reading goes on at the right place.
    ASSERT_TRUE(Read(Build("<movie><timeline><qlnReplaceShape depth=\"3\" character=\"4\"><clipAction>"
                           "<condition event=\"13\" key=\"14\"/><condition event=\"Release\" key=\"None\"/>"
                           "<record type=\"qlnPindrelCommand\" version=\"2\"><u32>1</u32><byte>19</byte></record>"
                           "</clipAction></qlnReplaceShape><qlnShowFrame/></timeline></movie>"),
                     old))
        << log.All();
    EXPECT_EQ(log.Count(k_unsupported), 1);
    ASSERT_EQ(old.m_commands.size(), 2u);
    const auto* replace = static_cast<const qlnReplaceShape*>(old.m_commands[0]);
    ASSERT_NE(replace->m_clipActions, nullptr);
    ASSERT_EQ(replace->m_clipActions->m_actions.size(), 1u);
    const qlnClipAction* action = replace->m_clipActions->m_actions[0];
    EXPECT_EQ(action->m_command, nullptr);
    EXPECT_EQ(action->m_conditions.size(), 2u);
    qlnFrameCounter context;
    // The event still matches, but with a null command no action is queued.
    EXPECT_TRUE(replace->m_clipActions->CheckEvent(context, 12, 14));
    EXPECT_EQ(context.GetActionCount(), 0u);
}
}  // namespace
