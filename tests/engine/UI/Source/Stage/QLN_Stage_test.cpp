/*
 * Plays small hand-built movies and checks where a stage stands, what it shows, which actions ran
 * and in what order, and what was logged. Most tests bring a root to a known frame with Update(),
 * clear the recorded actions, do one operation and compare. Where a test has a table, it builds a
 * fresh world for each case, so no case sees another's instances or log lines. Many tests end by
 * releasing the root and expecting zero instances, which shows that releasing a stage also frees
 * the clips its frames placed.
 */
#include "QLN_StageTestWorld.h"

namespace uiStageTest
{
using namespace qlnStageTest;

// Playback over many updates: where a timeline stands, what it shows and what "_currentframe" says.
TEST(UIStage, PlaybackLoopsOrStops)
{
    struct Case
    {
        const char* what;
        bool loop;
        bool end;  // the timeline ends with an End command
        uint32_t frames;
        uint32_t updates;
        uint32_t frame;
        uint32_t shown;  // entries on the display list
    };
    // With three frames and an End, a looping stage repeats every four updates: updates 1 to 3
    // play the frames, the 4th reaches the End and reports frame 4, and the 5th is back on frame
    // 1. The 9th is therefore frame 1 again. Without looping, without an End or with a single
    // frame, the counter just goes on rising while the display list stays as it is.
    const Case cases[] = {
        {"root stops on its last frame and counts on", false, true, 3, 7, 7, 3},
        {"looping stage reaches its End", true, true, 3, 4, 4, 3},
        {"looping stage rewinds to frame 1", true, true, 3, 5, 1, 1},
        {"looping stage plays on", true, true, 3, 6, 2, 2},
        {"looping stage, second round", true, true, 3, 9, 1, 1},
        {"one frame never rewinds", true, true, 1, 6, 6, 1},
        {"no End: the last frame holds", true, false, 3, 6, 6, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            // Frame f fills one more depth and nothing is removed, so the size of the display list
            // tells how many frames have been applied since the start or the last rewind.
            world.movie.m_commands.push_back(Place(f + 1, 1));
            world.movie.m_commands.push_back(Show());
        }
        if (c.end)
            world.movie.m_commands.push_back(Finish());
        qlnStage* stage = world.Root(c.loop);
        ASSERT_NE(stage, nullptr);
        for (uint32_t i = 0; i < c.updates; ++i)
            stage->Update();
        EXPECT_EQ(stage->GetCurrentFrame(), c.frame);
        // The script property has to follow the stage's own counter, past the last frame and after
        // a rewind as well.
        EXPECT_EQ(world.CurrentFrameProperty(*stage), c.frame);
        EXPECT_EQ(stage->GetDisplayList().size(), c.shown);
        stage->Release();
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
        // Checks that the list nodes went back to the shared pool, which the instance count alone
        // would not show.
        EXPECT_EQ(qlnStageInstanceMappingPool().GetUsed(), 0u);
    }
}

// A clip inside the root loops while the root stops; actions of a frame run after its children.
TEST(UIStage, ClipsLoopInsideAStoppedRootAndActionsFollowChildren)
{
    World world;
    world.movie.m_resources[1] = Box(1);
    // The test sets no loop flag on this clip, yet it loops; the root is created with the flag
    // off.
    world.movie.m_resources[2] = Sprite({Place(1, 1), Act("clip 1"), Show(), Act("clip 2"), Show(), Finish()});
    world.movie.m_commands = {Place(5, 2, "clip"), Act("root 1"), Show(), Finish()};
    qlnStage* root = world.Root();
    for (int i = 0; i < 4; ++i)
        root->Update();
    // Update 1 runs the clip's action before the root's, although the root's frame started first.
    // Update 2 gives "clip 2", update 3 reaches the clip's End and records nothing, and update 4
    // rewinds to "clip 1". The root adds nothing after its single frame.
    EXPECT_EQ(s_actions, (std::vector<std::string>{"clip 1", "root 1", "clip 2", "clip 1"}));
    const uint32_t clipId = root->GetInstanceAtDepth(5);
    qlnStage* clip = world.Manager().GetStage(clipId);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetParent(), root);
    EXPECT_EQ(clip->GetCurrentFrame(), 1u);
    EXPECT_EQ(root->GetCurrentFrame(), 4u);
    // The clip object is bound under its name with its parent and root.
    pdrScriptObject* rootObject = root->GetScriptObject().GetScriptObject();
    pdrScriptObject* clipObject = clip->GetScriptObject().GetScriptObject();
    ASSERT_NE(clipObject, nullptr);
    // The parent reaches the clip as a property under its placed name, and the clip leads back
    // through "_parent". The root is its own "_root".
    EXPECT_EQ(rootObject->GetProperty("clip").GetScriptObject(), clipObject);
    EXPECT_EQ(clipObject->GetProperty("_parent").GetScriptObject(), rootObject);
    EXPECT_EQ(clipObject->GetProperty("_root").GetScriptObject(), rootObject);
    EXPECT_EQ(rootObject->GetProperty("_root").GetScriptObject(), rootObject);
    EXPECT_EQ(clipObject->GetProperty("instanceId").GetUInt(), clipId);
    EXPECT_EQ(clipObject->GetProperty("shaders").GetScriptObject(), &clip->GetShaders());
    root->Release();
    EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
}

// Gotos on a five-frame root: what frame it ends on, what it shows and which actions run.
TEST(UIStage, GotoFrame)
{
    struct Case
    {
        const char* what;
        uint32_t from;
        uint32_t to;
        uint32_t frame;
        std::vector<uint32_t> depths;
        std::vector<std::string> actions;
    };
    // Only the target frame's actions run: from 1 to 4 the commands of frames 2 and 3 fill their
    // depths, but "frame 2" and "frame 3" are not recorded. Going to the current frame or past the
    // last one changes nothing and runs nothing. Frame 0 is accepted and stands for an empty stage
    // before the first frame.
    const Case cases[] = {
        {"to the current frame", 3, 3, 3, {1, 2, 3}, {}},
        {"to frame 0", 3, 0, 0, {}, {}},
        {"past the last frame", 2, 9, 2, {1, 2}, {}},
        {"back from 5 to 3", 5, 3, 3, {1, 2, 3}, {"frame 3"}},
        {"forward from 1 to 4", 1, 4, 4, {1, 2, 3, 4}, {"frame 4"}},
        {"to frame 1 from 1 after rewinding", 4, 1, 1, {1}, {"frame 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        for (uint32_t f = 1; f <= 5; ++f)
        {
            // Frame f uses depth f and records "frame f", so both the depths and the actions name
            // the frames that took effect.
            world.movie.m_commands.push_back(Place(f, 1));
            world.movie.m_commands.push_back(Act("frame " + std::to_string(f)));
            world.movie.m_commands.push_back(Show());
        }
        world.movie.m_commands.push_back(Finish());
        qlnStage* root = world.Root();
        // Each update plays one frame, so this many updates leave the root on frame c.from.
        for (uint32_t i = 0; i < c.from; ++i)
            root->Update();
        // Drops what the lead-in recorded, so that what remains comes from the goto.
        s_actions.clear();
        root->GotoFrame(c.to);
        EXPECT_EQ(root->GetCurrentFrame(), c.frame);
        std::vector<uint32_t> depths;
        for (const auto& entry : root->GetDisplayList())
            depths.push_back(entry.first);
        EXPECT_EQ(depths, c.depths);
        EXPECT_EQ(s_actions, c.actions);
        root->Release();
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
    }
}

// Going back keeps a named clip that stands again at its depth: same stage, frame and variables.
TEST(UIStage, GotoKeepsTheStateOfNamedChildren)
{
    World world;
    // Neither sprite has an End command, so neither clip rewinds during the five updates, and a
    // clip found on frame 1 afterwards must be a new one.
    world.movie.m_resources[2] = Sprite({Show(), Show(), Show(), Show()});
    world.movie.m_resources[3] = Sprite({Show(), Show()});
    // Depth 3 holds "x" in frames 1 to 3 and "y", of the same character, from frame 4.
    world.movie.m_commands = {Place(1, 2, "kept"), Place(2, 3), Place(3, 3, "x"), Show(), Show(), Show(),
                              Place(3, 3, "y"), Show(), Show(), Finish()};
    qlnStage* root = world.Root();
    for (int i = 0; i < 5; ++i)
        root->Update();
    const uint32_t keptId = root->GetInstanceAtDepth(1);
    const uint32_t unnamedId = root->GetInstanceAtDepth(2);
    qlnStage* kept = world.Manager().GetStage(keptId);
    // Stopping the clip pins its frame, so an equal frame after the goto means carried-over state
    // and not playback.
    kept->SetPlaying(false);
    const uint32_t keptFrame = kept->GetCurrentFrame();
    pdrScriptObject* keptObject = kept->GetScriptObject().GetScriptObject();
    // A variable set from outside the movie: no frame command could bring it back, so finding it
    // later proves that the object itself survived.
    keptObject->SetProperty("score", pdrOperand(int32_t(42)));

    root->GotoFrame(3);
    EXPECT_EQ(root->GetCurrentFrame(), 3u);
    const uint32_t nowId = root->GetInstanceAtDepth(1);
    EXPECT_NE(nowId, keptId);  // the frame commands made a new instance ...
    EXPECT_EQ(world.Manager().GetStage(nowId), kept);  // ... that took the old one's state
    EXPECT_EQ(kept->GetInstanceId(), nowId);
    EXPECT_EQ(kept->GetCurrentFrame(), keptFrame);
    // An id does not survive the goto even though the stage and its script object do. Code that
    // holds on to an id has to fetch it again from the depth.
    EXPECT_FALSE(world.Manager().Exists(keptId));
    pdrScriptObject* nowObject = world.Manager().GetScriptObject(nowId).GetScriptObject();
    EXPECT_EQ(nowObject, keptObject);
    EXPECT_EQ(nowObject->GetProperty("score").GetInt(), 42);
    EXPECT_EQ(nowObject->GetProperty("instanceId").GetUInt(), nowId);
    // The parent's property still leads to the same object, so scripts that go through the name
    // notice no change.
    EXPECT_EQ(root->GetScriptObject().GetScriptObject()->GetProperty("kept").GetScriptObject(), keptObject);
    // The unnamed clip is made anew.
    EXPECT_FALSE(world.Manager().Exists(unnamedId));
    EXPECT_EQ(world.Manager().GetStage(root->GetInstanceAtDepth(2))->GetCurrentFrame(), 1u);
    // Another name at the same depth does not take the state either.
    const uint32_t x = root->GetInstanceAtDepth(3);
    // The root stood on frame 5, where this depth held "y". Frame 3 places "x" from the same
    // character, so the name is the one thing that tells the old clip from the new.
    EXPECT_STREQ(world.Manager().GetName(x), "x");
    EXPECT_EQ(world.Manager().GetStage(x)->GetCurrentFrame(), 1u);
    root->Release();
    EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
}

// Labels are found whether or not their frame has been played, and the jump runs the target
// frame's actions alone. A missing label leaves the root on the frame it came from, but that
// frame's actions run once more, unlike a GotoFrame to the current frame, which runs none.
TEST(UIStage, GotoLabel)
{
    struct Case
    {
        const char* what;
        uint32_t from;
        const char* label;
        uint32_t frame;
        std::vector<std::string> actions;
        int errors;
    };
    // In the long-label case the movie's text and the requested text differ only by the ending ",
    // cut", well past character 32, so the two are equal once both are cut.
    const Case cases[] = {
        {"a label not yet played", 1, "third", 3, {"frame 3"}, 0},
        {"a label already played", 4, "second", 2, {"frame 2"}, 0},
        {"cut to 32 characters", 1, "a label of more than thirty-two characters", 4, {"frame 4"}, 0},
        {"a missing label goes back", 2, "nowhere", 2, {"frame 2"}, 1},
        {"a missing label from the last frame", 5, "nowhere", 5, {"frame 5"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_commands = {Act("frame 1"), Show(), Label("second"), Act("frame 2"), Show(),
                                  Label("third"), Act("frame 3"), Show(),
                                  Label("a label of more than thirty-two characters, cut"), Act("frame 4"), Show(),
                                  Act("frame 5"), Show(), Finish()};
        qlnStage* root = world.Root();
        for (uint32_t i = 0; i < c.from; ++i)
            root->Update();
        s_actions.clear();
        // Clears the lead-in's log lines, so that the count below belongs to the one GotoLabel
        // call.
        s_log.clear();
        root->GotoLabel(c.label);
        EXPECT_EQ(root->GetCurrentFrame(), c.frame);
        EXPECT_EQ(s_actions, c.actions);
        // The message quotes the label as it was asked for. Cases that find their label expect a
        // count of zero for the same text.
        EXPECT_EQ(LogCount(std::string("Can't find frame label named '") + c.label + "'.\n"), c.errors);
        root->Release();
    }
}

// Labels record the frame whose commands set them.
TEST(UIStage, LabelsRecordTheirFrame)
{
    World world;
    // A frame's commands come before its Show, so a label after two Shows belongs to frame 3.
    world.movie.m_commands = {Show(), Show(), Label("here"), Show(), Finish()};
    qlnStage* root = world.Root();
    for (int i = 0; i < 3; ++i)
        root->Update();
    EXPECT_EQ(root->FindFrameLabel("here"), 3u);
    // Zero means that the label is not known. It cannot be mistaken for a labelled frame, as
    // played frames count from 1.
    EXPECT_EQ(root->FindFrameLabel("there"), 0u);
    root->Release();
    // The label nodes come from a shared pool and must be back there once the stage is gone.
    EXPECT_EQ(qlnStageFrameLabelPool().GetUsed(), 0u);
}

// A child clip with clip actions on every event the focus and keys bring.
struct FocusWorld : World
{
    // Makes two clips from one 10 by 10 sprite and gives each an action for five events, recorded
    // as for example "a Press". The root has to be updated once before the clips can be looked up,
    // and only then can the action lists be attached to their instance ids.
    FocusWorld()
    {
        for (uint32_t event : {qlnClipEvent_KeyPress, qlnClipEvent_Press, qlnClipEvent_Release, qlnClipEvent_RollOver,
                               qlnClipEvent_RollOut})
            for (const char* clip : {"a", "b"})
            {
                auto* action = new qlnClipAction;
                // Only the KeyPress condition names a key; the other events carry none.
                const uint32_t key = event == qlnClipEvent_KeyPress ? qlnKeyCode_Enter : qlnKeyCode_None;
                action->m_conditions.push_back({event, key});
                // A second condition on the same action, so that Enter and Escape both run it.
                // Other keys match neither condition.
                if (event == qlnClipEvent_KeyPress)
                    action->m_conditions.push_back({event, qlnKeyCode_Escape});
                auto* command = new RecordCommand(std::string(clip) + " " + qlnClipEventName(event));
                action->m_command = command;
                (std::string(clip) == "a" ? actionsA : actionsB).m_actions.push_back(action);
            }
        movie.m_resources[1] = Box(10.0f);
        movie.m_resources[2] = Sprite({Place(1, 1), Show()}, 10.0f);
        auto* placeA = static_cast<qlnPlaceShape*>(Place(1, 2, "a"));
        auto* placeB = static_cast<qlnPlaceShape*>(Place(2, 2, "b"));
        // The shift makes "b" cover 5 to 15 in x while "a" covers 0 to 10, so the strip from 5 to
        // 10 belongs to both.
        placeB->m_placement.m_hasMatrix = true;
        placeB->m_placement.m_translateX = 5.0f;
        movie.m_commands = {placeA, placeB, Show(), Finish()};
        root = Root();
        root->Update();
        a = Manager().GetStage(root->GetInstanceAtDepth(1));
        b = Manager().GetStage(root->GetInstanceAtDepth(2));
        Manager().SetClipActions(a->GetInstanceId(), &actionsA);
        Manager().SetClipActions(b->GetInstanceId(), &actionsB);
        s_actions.clear();
    }
    // This body runs before the action lists are destroyed and before the base class destroys the
    // manager. The clips were given the lists by address, so the root has to go first.
    ~FocusWorld() { root->Release(); }

    qlnClipActionList actionsA;
    qlnClipActionList actionsB;
    qlnStage* root = nullptr;
    qlnStage* a = nullptr;
    qlnStage* b = nullptr;
};

// Enter on the focused clip runs its KeyPress action and then also works as a click, giving Press
// and Release. KeyPress() returns whether the key was taken: Left matches no condition, so the
// result is false and nothing is recorded.
TEST(UIStage, EnterOnAFocusedClipPressesAndReleases)
{
    FocusWorld world;
    qlnStage::SetFocusChain(world.root, world.a);
    EXPECT_EQ(s_actions, (std::vector<std::string>{"a RollOver"}));
    s_actions.clear();
    EXPECT_TRUE(world.root->KeyPress(qlnKeyCode_Enter));
    EXPECT_EQ(s_actions, (std::vector<std::string>{"a KeyPress", "a Press", "a Release"}));
    s_actions.clear();
    EXPECT_FALSE(world.root->KeyPress(qlnKeyCode_Left));
    EXPECT_TRUE(s_actions.empty());
    // Moving the focus rolls out of the earlier clip first.
    qlnStage::SetFocusChain(world.root, world.b);
    EXPECT_EQ(s_actions, (std::vector<std::string>{"a RollOut", "b RollOver"}));
    // A name that holds no clip is reported and moves nothing.
    s_actions.clear();
    // The failed request keeps the old focus, so "b" gets no RollOut and stays the focused child.
    world.root->SetFocus("nothing");
    EXPECT_EQ(LogCount("Tried to setFocus to target 'nothing' which is not a valid target."), 1);
    EXPECT_EQ(world.root->GetFocusedChild(), int32_t(world.b->GetInstanceId()));
    EXPECT_TRUE(s_actions.empty());
}

// A key queued by an action must not be handled in the same update, or an action that queues its
// own key would never let the update finish. The first update therefore runs one action and leaves
// one key pending, and the second runs that key and empties the queue.
TEST(UIStage, KeysQueuedDuringReplayWaitAFrame)
{
    FocusWorld world;
    qlnStage::SetFocusChain(world.root, world.a);
    s_actions.clear();
    qlnStage* root = world.root;
    bool queued = false;
    // The first key's action queues another key while the replay runs.
    for (qlnClipAction* action : world.actionsA.m_actions)
        if (action->m_conditions[0].m_event == qlnClipEvent_KeyPress)
            static_cast<RecordCommand*>(action->m_command)->m_hook = [&] {
                // Queues a key on the first run only; otherwise the second update would leave a
                // pending key too. The hook holds references to this test's locals, so it is valid
                // only inside the test.
                if (!queued)
                {
                    queued = true;
                    root->QueueKeyPress(qlnKeyCode_Escape);
                }
            };
    // Escape runs the KeyPress action alone, while Enter would add Press and Release to the
    // expected list.
    root->QueueKeyPress(qlnKeyCode_Escape);
    root->Update();
    EXPECT_EQ(s_actions, (std::vector<std::string>{"a KeyPress"}));
    EXPECT_EQ(root->GetPendingKeyCount(), 1u);
    root->Update();
    EXPECT_EQ(s_actions, (std::vector<std::string>{"a KeyPress", "a KeyPress"}));
    EXPECT_EQ(root->GetPendingKeyCount(), 0u);
}

TEST(UIStage, FocusAtPointPicksTheFrontMostClip)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool hit;
        const char* focused;
    };
    // At x = 7 both clips are hit and "b" wins with depth 2 over depth 1. At x = 2 only "a" is
    // there, at x = 14 only "b", and at x = 30 neither, which leaves the stage without a focused
    // child.
    const Case cases[] = {
        {"overlap: the higher depth", 7.0f, 5.0f, true, "b"},
        {"only the lower clip", 2.0f, 5.0f, true, "a"},
        {"only the higher clip", 14.0f, 5.0f, true, "b"},
        {"outside both", 30.0f, 5.0f, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FocusWorld world;
        EXPECT_EQ(world.root->FocusAtPoint(c.x, c.y), c.hit);
        const qlnStage* expected = c.focused == nullptr ? nullptr : std::string(c.focused) == "a" ? world.a : world.b;
        EXPECT_EQ(world.root->GetFocusedChild(),
                  expected == nullptr ? qlnStage::NoFocus : int32_t(expected->GetInstanceId()));
    }
}

// Limits: the snapshot of a goto, the node pools of display lists and labels, names placed twice.
TEST(UIStage, Limits)
{
    {
        // Room for the 513 clips and the root; the default of 16 stages would not hold them.
        World world(600);
        world.movie.m_resources[2] = Sprite({Show()});
        // One clip more than the 512 the snapshot of a goto can hold.
        for (uint32_t depth = 1; depth <= 513; ++depth)
            world.movie.m_commands.push_back(Place(depth, 2));
        world.movie.m_commands.push_back(Show());
        // Gives the movie a second frame to go to, since a goto to the current frame does nothing.
        world.movie.m_commands.push_back(Show());
        qlnStage* root = world.Root();
        root->Update();
        EXPECT_EQ(root->GetDisplayList().size(), 513u);
        root->GotoFrame(2);
        // One line for the whole goto, not one for each instance that does not fit.
        EXPECT_EQ(LogCount("There are too many instances in a single stage for Quillane to maintain state "
                           "information (> 512). Some state may be lost during animation."),
                  1);
        root->Release();
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
    }
    struct PoolCase
    {
        const char* what;
        qlnStageNodePool& pool;
        // A plain function pointer, which the captureless lambdas convert to. The commands are
        // thus made anew when the case runs, not when the table is built.
        std::vector<qlnCommand*> (*timeline)();
        uint32_t kept;
    };
    const PoolCase pools[] = {
        {"display list", qlnStageInstanceMappingPool(),
         [] { return std::vector<qlnCommand*>{Place(1, 1), Place(2, 1), Place(3, 1), Show()}; }, 2},
        {"labels", qlnStageFrameLabelPool(),
         [] { return std::vector<qlnCommand*>{Label("a"), Label("b"), Label("c"), Show()}; }, 2},
    };
    for (const PoolCase& c : pools)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        world.movie.m_commands = c.timeline();
        const uint32_t capacity = c.pool.GetCapacity();
        // The pool is shared by all stages, so it is made small just for the first frame and gets
        // its old capacity back right after. Three nodes are asked for, two are granted, and the
        // third request logs one line.
        c.pool.SetCapacity(2);
        qlnStage* root = world.Root();
        root->Update();
        c.pool.SetCapacity(capacity);
        // One sum serves both cases: the display-list movie sets no labels and the label movie
        // places nothing, so one of the two counts is zero.
        EXPECT_EQ(root->GetDisplayList().size() + root->GetFrameLabelCount(), c.kept);
        EXPECT_EQ(LogCount(std::string("Ran out of objects while allocating from an object pool (") +
                           c.pool.GetName() + ")."),
                  1);
        root->Release();
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
        EXPECT_EQ(c.pool.GetUsed(), 0u);
    }
}

// Both clips stay on the stage, but a name has one script object. The second placing takes over
// the object of the first: its variables stay and its "instanceId" now names the clip at depth 2.
TEST(UIStage, PlacingANameTwiceWarnsAndKeepsItsObject)
{
    World world;
    world.movie.m_resources[2] = Sprite({Show()});
    world.movie.m_commands = {Place(1, 2, "twin"), Show(), Place(2, 2, "twin"), Show(), Finish()};
    qlnStage* root = world.Root();
    root->Update();
    // Fetched before the second update, so that the later comparison is with the object as the
    // first clip had it.
    pdrScriptObject* first = world.Manager().GetScriptObject(root->GetInstanceAtDepth(1)).GetScriptObject();
    first->SetProperty("kept", pdrOperand(true));
    root->Update();
    EXPECT_EQ(LogCount("Warning replacing quillane instance with same name 'twin'."), 1);
    const uint32_t second = root->GetInstanceAtDepth(2);
    EXPECT_EQ(world.Manager().GetScriptObject(second).GetScriptObject(), first);
    EXPECT_EQ(first->GetProperty("instanceId").GetUInt(), second);
    EXPECT_TRUE(first->GetProperty("kept").GetBool());
    root->Release();
    EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
}

// Loading a movie into a clip replaces depth 0; a load that gives nothing places nothing.
TEST(UIStage, LoadMovieIntoAClip)
{
    World world;
    // Static, so that it outlives the World and the instance that refers to it, and so that the
    // captureless callback below can use it.
    static qlnShape s_loaded;
    world.movie.m_resources[1] = Box(1);
    world.movie.m_commands = {Place(0, 1), Show(), Finish()};
    qlnStage* root = world.Root();
    root->Update();
    // Names other than "good" return the result as constructed, which the stage treats as a load
    // that gave nothing.
    world.Manager().SetLoadCallback(nullptr, nullptr, [](const char* name) {
        qlnLoadResult result;
        if (std::string(name) == "good")
            result.m_resource = &s_loaded;
        return result;
    });
    root->LoadMovie("missing");
    // The earlier box at depth 0 is gone even though nothing took its place. The one instance
    // still counted is the root.
    EXPECT_TRUE(root->GetDisplayList().empty());
    EXPECT_EQ(world.Manager().GetInstanceCount(), 1u);
    root->LoadMovie("good");
    ASSERT_EQ(root->GetDisplayList().size(), 1u);
    // The loaded resource itself stands at depth 0, not a copy, so the addresses are equal.
    EXPECT_EQ(world.Manager().GetResource(root->GetInstanceAtDepth(0)), &s_loaded);
    root->Release();
    EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
}
}  // namespace uiStageTest
