// The developer start menu: the exit command the switches choose, the command split, the demo
// menu built from its text and rule file (either line ending), "autoselect", the analog latches and
// a menu that cannot be made.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "GameFlow/FW_FlowNode.h"
#include "GreenScreen/FW_GreenScreen.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Metagame/ME_GreenScreen.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "StandardGame/UI/SG_GreenScreen.h"
#include "TW_TestSupport.h"

namespace
{
// Keeps each signal it receives, in order of arrival. The texts are copied into std::string, so
// they can be checked after the menu that posted them is gone.
class GreenRecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.emplace_back(signal.c_str(), parameter.c_str());
    }
    std::vector<std::pair<std::string, std::string>> received;
};

// The change field repeats the value and is not a difference from the input before: a stick moving
// from -1.0 to -0.95 is given here with a change of -0.95.
ctlInputData GreenAnalog(float value)
{
    ctlInputData input;
    input.value = value;
    input.change = value;
    return input;
}

std::string Lower(const char* text)
{
    std::string lowered(text);
    // The cast matters for bytes above 127: tolower is undefined for negative values other than
    // EOF, which a signed char could give.
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The demo menu and rules, copied from the source tree's data into the test's file root.
class meGreenScreenTest : public ::testing::Test
{
protected:
    // Must be called before the menu is constructed, because construction reads both files. A
    // failed ASSERT returns only from this helper, not from the test that called it.
    void WriteDemoMenu(bool crlf)
    {
        std::string menu = pmTestFiles::SourceData("wads/startup/feglobal/config/greenscreen.txt");
        std::string rules =
            pmTestFiles::SourceData("wads/startup/feglobal/config/GreenScreenFileFormatDefinition.txt");
        ASSERT_FALSE(menu.empty());
        ASSERT_FALSE(rules.empty());
        // Only the menu text is converted, by putting a carriage return before each line feed; the
        // rules keep the line endings of their source.
        if (crlf)
        {
            std::string converted;
            for (char c : menu)
            {
                if (c == '\n')
                    converted += '\r';
                converted += c;
            }
            menu = converted;
        }
        // The file system looks names up in lower case.
        m_files.Write(Lower(meGreenScreen::kMenuFile), menu);
        m_files.Write(Lower(meGreenScreen::kRuleFile), rules);
    }

    // Declared before the control, so the files are there first and are removed last. The control
    // uses the null back end at 64 x 64, so these tests check the menu's state and signals, not
    // pixels.
    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
};
} // namespace

TEST(meGreenScreenExit, SwitchesChooseTheCommandTheLastWins)
{
    struct Case
    {
        bool runUI, runNetworkUI, runAssetViewer;
        const char* command;
        bool skipped;
    };
    // The asset viewer beats the network front end, which beats both the given command and
    // "goto:InGame". The log line depends on the UI switch alone: the last row logs the skip
    // although the asset viewer decides the command.
    const Case cases[] = {
        {true, false, false, "goto:FrontEnd", false},
        {false, false, false, "goto:InGame", true},
        {false, true, false, "goto:NetworkFrontEnd", true},
        {true, true, false, "goto:NetworkFrontEnd", false},
        {true, false, true, "goto:AssetViewer", false},
        {false, true, true, "goto:AssetViewer", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        twLogCapture log;
        const crString command =
            meGreenScreen_ChooseExitCommand(crString("goto:FrontEnd"), c.runUI, c.runNetworkUI, c.runAssetViewer);
        EXPECT_STREQ(command.c_str(), c.command);
        // The log may hold other lines as well, so it is searched for the message and not compared
        // as a whole.
        bool skipped = false;
        for (const std::string& line : log.Take())
            skipped = skipped || line.find("Skipping the UI...") != std::string::npos;
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(meGreenScreenExit, CommandsSplitAtTheFirstColon)
{
    // Later colons stay in the argument. Without a colon the whole text is the signal and the
    // argument is empty, and a leading colon gives an empty signal.
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"goto:FrontEnd", {"goto", "FrontEnd"}},
        {"ExitGame:a:b", {"ExitGame", "a:b"}},
        {"quit", {"quit", ""}},
        {":x", {"", "x"}},
    };
    for (const auto& c : cases)
    {
        crString signal;
        crString argument;
        meGreenScreen_SplitCommand(crString(c.first), &signal, &argument);
        EXPECT_STREQ(signal.c_str(), c.second.first) << c.first;
        EXPECT_STREQ(argument.c_str(), c.second.second) << c.first;
    }
}

TEST_F(meGreenScreenTest, DemoMenuBuildsWithEitherLineEnding)
{
    for (bool crlf : {false, true})
    {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        WriteDemoMenu(crlf);
        // Lives for one pass only, so the next pass builds its menu from the rewritten file.
        meGreenScreen screen;
        ASSERT_NE(screen.GetMenu(), nullptr) << screen.GetDocument();
        EXPECT_NE(screen.GetDocument().find("<sgGreenScreen name=\"TheScreen\">"), std::string::npos);
        EXPECT_NE(screen.GetDocument().find("global/GameState.CurrentMission\" value=\"demo_dogfight\""),
                  std::string::npos)
            << screen.GetDocument();
        // Carriage returns must not reach the built document, whichever line ending the file had.
        EXPECT_EQ(screen.GetDocument().find('\r'), std::string::npos);
        EXPECT_TRUE(screen.IsInputBound());
        EXPECT_FALSE(screen.IsFinished());
        ASSERT_NE(screen.GetMenu()->GetCurrentMenu(), nullptr);
    }
}

TEST_F(meGreenScreenTest, StickDeflectionsCommandOncePerDeflection)
{
    WriteDemoMenu(false);
    meGreenScreen screen;
    ASSERT_NE(screen.GetMenu(), nullptr);
    // The menu takes commands once it has been drawn.
    screen.Draw();
    // Three downs by the stick (each returned to rest between), one held deflection, then activate:
    // the fourth entry is the asset viewer's, which finishes the menu.
    for (int press = 0; press < 3; ++press)
    {
        // The first input moves down and sets the latch, -0.95 is still the same deflection and
        // sends nothing, and 0.0 releases the latch for the next pass. Three passes lead from
        // entry 0 to entry 3; without the latch there would be six downs.
        screen.OnAnalogY(GreenAnalog(-1.0f));
        screen.OnAnalogY(GreenAnalog(-0.95f));
        screen.OnAnalogY(GreenAnalog(0.0f));
    }
    EXPECT_FALSE(screen.IsFinished());
    ASSERT_NE(screen.GetMenu()->GetCurrentMenu(), nullptr);
    EXPECT_EQ(screen.GetMenu()->GetCurrentMenu()->GetCurrentIndex(), 3u);
    ctlInputData activate = GreenAnalog(1.0f);
    EXPECT_TRUE(screen.OnActivate(activate));
    EXPECT_TRUE(screen.IsFinished());
}

TEST_F(meGreenScreenTest, MenusThatCannotBeMadeOrFinishedPostNothing)
{
    struct Case
    {
        const char* name;
        const char* menu;  // null: no menu file
        bool made;
    };
    // The order matters: the first case relies on no menu file having been written yet, and the
    // file the second case writes stays in the file root.
    const Case cases[] = {
        {"no menu file: an empty menu", nullptr, true},
        {"a menu file that is not XML", "<fwGreenScreenMenu><initialiser>Main", false},
    };
    GreenRecordingNode node;
    // The queue has to exist before a focus object can post to it, and it is destroyed only after
    // the last one has gone.
    fwFlowNode_CreateSignalQueue();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.menu != nullptr)
            m_files.Write(Lower(meGreenScreen::kMenuFile), c.menu);
        twLogCapture log;
        {
            // Creates the menu's single instance and takes it down again at the end of the block,
            // as the null check after the block confirms.
            meGreenScreenFocusObject focus(&node, crString("GreenScreen"), crString("goto:FrontEnd"));
            focus.SetInputEnabled(false);
            ASSERT_NE(meGreenScreen::GetInstance(), nullptr);
            EXPECT_EQ(meGreenScreen::GetInstance()->GetMenu() != nullptr, c.made);
            for (int frame = 0; frame < 3; ++frame)
            {
                EXPECT_TRUE(focus.UpdateInput());
                // Activating must be harmless both for an empty menu and for one that was not
                // made: neither may finish, so Render has no command to post.
                meGreenScreen::GetInstance()->Command(meGreenScreenCommand_Activate);
                focus.Render();
                // Signals reach the node only here, so without this call the record would be empty
                // whatever had been posted.
                fwFlowNode_DispatchSignals();
            }
        }
        EXPECT_EQ(meGreenScreen::GetInstance(), nullptr);
        EXPECT_TRUE(node.received.empty());
    }
    fwFlowNode_DestroySignalQueue();
}

TEST_F(meGreenScreenTest, FinishedMenuPostsItsGotoEveryFrame)
{
    WriteDemoMenu(false);
    GreenRecordingNode node;
    fwFlowNode_CreateSignalQueue();
    {
        meGreenScreenFocusObject focus(&node, crString("GreenScreen"), crString("goto:FrontEnd"));
        focus.SetInputEnabled(false);
        meGreenScreen* screen = meGreenScreen::GetInstance();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->GetMenu(), nullptr);
        // The first draw makes the menu accept commands. It is not finished yet, so this frame
        // posts nothing.
        focus.Render();
        fwFlowNode_DispatchSignals();
        EXPECT_TRUE(node.received.empty());
        // The second entry leaves for the front end.
        screen->Command(meGreenScreenCommand_Down);
        screen->Command(meGreenScreenCommand_Activate);
        // Rendering a finished menu posts its command again on each frame, so two frames give two
        // signals.
        for (int frame = 0; frame < 2; ++frame)
        {
            focus.Render();
            fwFlowNode_DispatchSignals();
        }
    }
    ASSERT_EQ(node.received.size(), 2u);
    for (const auto& received : node.received)
    {
        // "goto:FrontEnd" arrives split at its colon, as signal and parameter.
        EXPECT_EQ(received.first, "goto");
        EXPECT_EQ(received.second, "FrontEnd");
    }
    fwFlowNode_DestroySignalQueue();
}

TEST(meGreenScreenNodes, RootHoldsTheGreenScreenWithItsExit)
{
    meGameFlowNode root;
    // The cast gives null both when there is no such child and when the child is of another type,
    // so the one check below covers both.
    const auto* node = dynamic_cast<const meGreenScreenFlowNode*>(root.FindChild(crString("GreenScreen")));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetExitCommand().c_str(), "goto:FrontEnd");
}

// "autoselect" N sends N downs and then activate in every input update: with 3 the fourth entry of
// the demo menu (the asset viewer's) is chosen and the menu finishes; without a number no down is
// sent (the first entry); without the option nothing happens at all.
TEST_F(meGreenScreenTest, AutoselectMovesDownAndActivatesInEveryUpdate)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool finished;
        uint32_t index;
    };
    // The first argument is the program's name. The option without a number still activates, so
    // entry 0 is chosen and the menu finishes.
    const Case cases[] = {
        {{"tarnwing", "-autoselect", "3"}, true, 3u},
        {{"tarnwing", "-autoselect"}, true, 0u},
        {{"tarnwing"}, false, 0u},
    };
    WriteDemoMenu(false);
    GreenRecordingNode node;
    fwFlowNode_CreateSignalQueue();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[c.arguments.size() - 1] : "no option");
        // Set before the focus object is built and kept until the case ends, so the arguments are
        // in place for the update.
        twScopedEnvironment environment(c.arguments);
        // The node is shared by the cases, so signals from the one before must not be counted.
        node.received.clear();
        {
            meGreenScreenFocusObject focus(&node, crString("GreenScreen"), crString("goto:FrontEnd"));
            // Autoselect still has to work with input disabled, since it is driven from
            // UpdateInput and not by a device.
            focus.SetInputEnabled(false);
            meGreenScreen* screen = meGreenScreen::GetInstance();
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetMenu(), nullptr);
            // The menu takes commands once drawn.
            focus.Render();
            // A single update sends all the downs and the activate: with 3, the index goes from 0
            // to 3 and that entry is chosen.
            EXPECT_TRUE(focus.UpdateInput());
            EXPECT_EQ(screen->IsFinished(), c.finished);
            ASSERT_NE(screen->GetMenu()->GetCurrentMenu(), nullptr);
            EXPECT_EQ(screen->GetMenu()->GetCurrentMenu()->GetCurrentIndex(), c.index);
            focus.Render();
            fwFlowNode_DispatchSignals();
        }
        // Only the second Render comes after the menu has finished, so a finishing case posts
        // exactly one signal.
        EXPECT_EQ(node.received.size(), c.finished ? 1u : 0u);
        for (const auto& received : node.received)
            EXPECT_EQ(received.first, "goto");
    }
    fwFlowNode_DestroySignalQueue();
}

// A second menu while one lives is the singletons' fatal error.
TEST_F(meGreenScreenTest, ASecondMenuIsFatal)
{
    WriteDemoMenu(false);
    meGreenScreen::CreateInstance();
    EXPECT_DEATH(meGreenScreen::CreateInstance(),
                 "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
    // The fatal call ran in a child process, so the first instance still exists here and must be
    // removed before another test creates one.
    meGreenScreen::DestroyInstance();
}
