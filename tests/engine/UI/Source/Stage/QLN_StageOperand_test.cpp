/*
 * Builds small movies in memory from place, move, replace, remove and action commands, then checks
 * what the stage and instance manager hold after they run. Each update of the root runs the
 * commands up to the next show-frame, so a test that needs a second frame calls it twice. The root
 * is itself an instance, which is why counts start at 1 and reach 0 only after its release.
 */
#include "QLN_StageTestWorld.h"

namespace uiStageOperandTest
{
using namespace qlnStageTest;

// Queues 33 actions, named "1" to "33", in a single frame. The first 32 must run in order, while
// the last is dropped with one log message.
TEST(UIStageOperand, ActionsStopAt32)
{
    World world;
    for (int i = 1; i <= 33; ++i)
        world.movie.m_commands.push_back(Act(std::to_string(i)));
    world.movie.m_commands.push_back(Show());
    qlnStage* root = world.Root();
    root->Update();
    // Must be fatal, because the loop below indexes up to element 31.
    ASSERT_EQ(s_actions.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(s_actions[size_t(i)], std::to_string(i + 1));
    EXPECT_EQ(LogCount("Too many actions in a single context."), 1);
    root->Release();
}

// Place commands: only shapes of the movie are placed.
TEST(UIStageOperand, PlaceFindsShapesOnly)
{
    struct Case
    {
        const char* what;
        uint32_t character;
        bool placed;
    };
    const Case cases[] = {
        {"a shape", 1, true},
        {"a sprite", 2, true},
        {"an unknown character", 9, false},
        {"not a shape", 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        world.movie.m_resources[2] = Sprite({Show()});
        // A bare base resource: the character exists in the movie, but its kind cannot be placed.
        // This differs from character 9, which has no entry at all.
        world.movie.m_resources[3] = new qlnResource;
        world.movie.m_commands = {Place(4, c.character), Show()};
        qlnStage* root = world.Root();
        root->Update();
        EXPECT_EQ(root->GetInstanceAtDepth(4) != qlnInstanceManager::InvalidId, c.placed);
        // The root accounts for one instance, so a successful place gives 2 and a refused one
        // leaves 1.
        EXPECT_EQ(world.Manager().GetInstanceCount(), c.placed ? 2u : 1u);
        root->Release();
    }
}

// Replace commands on the shape at depth 1 (named "old", at x 1).
TEST(UIStageOperand, Replace)
{
    struct Case
    {
        const char* what;
        uint32_t character;
        uint32_t depth;
        bool takePlacement;
        const char* name;
        uint32_t resource;  // character standing at depth 1 afterwards
        float x;
        // Null means that the instance has no name afterwards.
        const char* nameAfter;
    };
    // The shape is placed with x 1 and the replace carries x 5, so the expected x tells which
    // transform won. In the last two rows character 9 does not exist or depth 3 is empty, so the
    // old shape must stay untouched at depth 1.
    const Case cases[] = {
        {"with name and transform", 2, 1, true, "new", 2, 5.0f, "new"},
        {"without name removes it", 2, 1, true, "", 2, 5.0f, nullptr},
        {"without transform keeps it", 2, 1, false, "old", 2, 1.0f, "old"},
        {"an unknown character", 9, 1, true, "new", 1, 1.0f, "old"},
        {"an empty depth", 2, 3, true, "new", 1, 1.0f, "old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        world.movie.m_resources[2] = Box(2);
        auto* place = static_cast<qlnPlaceShape*>(Place(1, 1, "old"));
        place->m_placement.m_translateX = 1.0f;
        auto* replace = new qlnReplaceShape;
        replace->m_depth = c.depth;
        replace->m_characterId = c.character;
        replace->m_takePlacement = c.takePlacement;
        replace->m_placement.m_translateX = 5.0f;
        replace->m_name = c.name;
        world.movie.m_commands = {place, Show(), replace, Show(), Finish()};
        qlnStage* root = world.Root();
        root->Update();
        // The first update places the old shape; the replace sits behind the first show-frame and
        // runs only here.
        root->Update();
        // Looked up after the replace, so the checks do not depend on the instance keeping its id.
        const uint32_t id = root->GetInstanceAtDepth(1);
        EXPECT_EQ(world.Manager().GetResource(id), world.movie.m_resources[c.resource]);
        EXPECT_EQ(world.Manager().GetTransform(id).m_translateX, c.x);
        const char* name = world.Manager().GetName(id);
        // A std::string cannot be built from a null pointer, so both sides map null to the same
        // marker before they are compared.
        EXPECT_EQ(name == nullptr ? std::string("(none)") : std::string(name),
                  c.nameAfter == nullptr ? std::string("(none)") : std::string(c.nameAfter));
        // Also shows that replacing at the empty depth 3 added nothing there.
        EXPECT_EQ(root->GetDisplayList().size(), 1u);
        root->Release();
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
    }
}

// A replace that carries a clip depth is logged and otherwise ignored: the first shape stays at
// depth 1 and its clip depth remains 0.
TEST(UIStageOperand, ReplaceWithAClipDepthIsNotSupported)
{
    World world;
    world.movie.m_resources[1] = Box(1);
    world.movie.m_resources[2] = Box(2);
    auto* replace = new qlnReplaceShape;
    replace->m_depth = 1;
    replace->m_characterId = 2;
    replace->m_hasClipDepth = true;
    replace->m_clipDepth = 4;
    // No show-frame separates the two commands, so a single update places the shape and then meets
    // the replace.
    world.movie.m_commands = {Place(1, 1), replace, Show()};
    qlnStage* root = world.Root();
    root->Update();
    EXPECT_EQ(LogCount("This feature (ReplaceClipShapeOnStage) not implemented"), 1);
    const uint32_t id = root->GetInstanceAtDepth(1);
    EXPECT_EQ(world.Manager().GetResource(id), world.movie.m_resources[1]);
    EXPECT_EQ(world.Manager().GetClipDepth(id), 0u);
    root->Release();
}

// Commands at depths that hold nothing change nothing; a place over an occupied depth releases
// the earlier instance.
TEST(UIStageOperand, EmptyAndOccupiedDepths)
{
    World world;
    world.movie.m_resources[1] = Box(1);
    world.movie.m_resources[2] = Sprite({Show()});
    auto* move = new qlnMoveShape;
    move->m_depth = 7;
    // Gives the move something to apply, so that only the empty depth 7 keeps it from having an
    // effect.
    move->m_placement.m_hasMatrix = true;
    auto* replace = new qlnReplaceShape;
    replace->m_depth = 8;
    replace->m_characterId = 1;
    auto* withActions = static_cast<qlnPlaceShape*>(Place(3, 9));  // unknown: nothing placed
    withActions->m_clipActions = new qlnClipActionList;
    // In the first frame only "first", a sprite at depth 1, can succeed. The second frame places a
    // box at that same depth.
    world.movie.m_commands = {move, Remove(6), replace, withActions, Place(1, 2, "first"), Show(),
                              Place(1, 1), Show(), Finish()};
    qlnStage* root = world.Root();
    root->Update();
    EXPECT_EQ(root->GetDisplayList().size(), 1u);
    // The root and the sprite; the place of unknown character 9 created no instance.
    EXPECT_EQ(world.Manager().GetInstanceCount(), 2u);
    EXPECT_EQ(world.Manager().GetClipActions(0), nullptr);
    // Saved before the next update, after which depth 1 refers to the box's instance.
    const uint32_t first = root->GetInstanceAtDepth(1);
    root->Update();
    EXPECT_FALSE(world.Manager().Exists(first));
    EXPECT_EQ(world.Manager().GetInstanceCount(), 2u);
    // The box needs no stage of its own, so the root's is the only one in use. A sprite stage not
    // handed back would make this number lower.
    EXPECT_EQ(world.Manager().GetStageAspect().GetPool().GetFreeCount(), 15u);
    root->Release();
    EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
}

// Move takes the matrix and colours the change has, and always its aspect.
TEST(UIStageOperand, MoveChangesTheTransform)
{
    struct Case
    {
        const char* what;
        bool matrix;
        bool colour;
        float x;
        uint32_t multiply;
    };
    // The placed shape has x 2 and multiply 0x11111111, the move carries x 8 and 0x22222222. With
    // "matrix only", x becomes 8 while the colour stays 0x11111111.
    const Case cases[] = {
        {"matrix only", true, false, 8.0f, 0x11111111u},
        {"colour only", false, true, 2.0f, 0x22222222u},
        {"neither", false, false, 2.0f, 0x11111111u},
        {"both", true, true, 8.0f, 0x22222222u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        world.movie.m_resources[1] = Box(1);
        auto* place = static_cast<qlnPlaceShape*>(Place(1, 1));
        place->m_placement.m_translateX = 2.0f;
        place->m_placement.m_colourMultiply = 0x11111111u;
        auto* move = new qlnMoveShape;
        move->m_depth = 1;
        move->m_placement.m_hasMatrix = c.matrix;
        move->m_placement.m_hasColourTransform = c.colour;
        // The move carries these values in every row, so the two flags alone decide which of them
        // are applied.
        move->m_placement.m_translateX = 8.0f;
        move->m_placement.m_colourMultiply = 0x22222222u;
        move->m_placement.m_aspect = 0.5f;
        world.movie.m_commands = {place, Show(), move, Show()};
        qlnStage* root = world.Root();
        root->Update();
        root->Update();
        const qlnRenderParameters transform = world.Manager().GetTransform(root->GetInstanceAtDepth(1));
        EXPECT_EQ(transform.m_translateX, c.x);
        EXPECT_EQ(transform.m_colourMultiply, c.multiply);
        // Expected in every row, including "neither", because the aspect depends on neither flag.
        EXPECT_EQ(transform.m_aspect, 0.5f);
        root->Release();
    }
}

// Frames are cut at show-frame commands; background colour and clip actions reach the stage.
TEST(UIStageOperand, ShowFrameBackgroundAndClipActions)
{
    World world;
    world.movie.m_resources[2] = Sprite({Show()});
    auto* colour = new qlnSetBackgroundColor;
    colour->m_colour = 0x102030FFu;
    auto* place = static_cast<qlnPlaceShape*>(Place(2, 2));
    place->m_clipActions = new qlnClipActionList;
    world.movie.m_commands = {Act("one"), Show(), colour, place, Act("two"), Show(), Finish()};
    qlnStage* root = world.Root();
    root->Update();
    // Nothing behind the first show-frame may have run yet: no second action, no new background
    // and no clip, with the state value still at 255.
    EXPECT_EQ(s_actions, (std::vector<std::string>{"one"}));
    EXPECT_EQ(root->GetStateValue(), 255u);
    EXPECT_TRUE(root->GetDisplayList().empty());
    root->Update();
    // The list accumulates over updates, so "one" is still there and must not have run again.
    EXPECT_EQ(s_actions, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(root->GetStateValue(), 0x102030FFu);
    // Compares pointers: the manager must hand out the very list attached to the place command,
    // not a copy.
    EXPECT_EQ(world.Manager().GetClipActions(root->GetInstanceAtDepth(2)), place->m_clipActions);
    // The context's "this" is the stage's clip object.
    qlnStageOperand context(root, &world.movie);
    pdrOperand self;
    context.GetThis(self);
    EXPECT_EQ(self.GetScriptObject(), root->GetScriptObject().GetScriptObject());
    EXPECT_EQ(context.GetAnimation(), &world.movie);
    // The context was built on this stage, so the release comes after its last query.
    root->Release();
}
}  // namespace uiStageOperandTest
