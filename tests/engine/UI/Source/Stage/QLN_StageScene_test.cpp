// The render commands a root stage writes: the two headers, the stage header with the unit
// square through the render parameters, transforms only where they are not the identity, the
// instances of nested clips inside their begin and end, the shaders' pushes and pops, and a
// full allocator that leaves a prefix of whole commands.
#include "QLN_StageTestWorld.h"

#include "TW_TestSupport.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>

namespace uiStageSceneTest
{
using namespace qlnStageTest;

struct Command
{
    uint32_t type;
    std::vector<uint8_t> payload;
};

struct Scene
{
    float sizes[4] = {};
    std::vector<Command> commands;
    bool whole = true;
};

Scene ReadScene(const utlLinearAllocator& buffer)
{
    Scene scene;
    const uint8_t* cursor = buffer.GetBuffer();
    const uint8_t* end = cursor + buffer.GetUsed();
    if (end - cursor < 16)
    {
        scene.whole = cursor == end;
        return scene;
    }
    std::memcpy(scene.sizes, cursor, 16);
    cursor += 16;
    while (cursor < end)
    {
        qlnRenderCommandHeader header;
        if (size_t(end - cursor) < sizeof(header))
        {
            scene.whole = false;
            break;
        }
        std::memcpy(&header, cursor, sizeof(header));
        cursor += sizeof(header);
        if (size_t(end - cursor) < header.m_size)
        {
            scene.whole = false;
            break;
        }
        scene.commands.push_back({header.m_type, std::vector<uint8_t>(cursor, cursor + header.m_size)});
        cursor += header.m_size;
    }
    return scene;
}

std::vector<uint32_t> Types(const Scene& scene)
{
    std::vector<uint32_t> types;
    for (const Command& command : scene.commands)
        types.push_back(command.type);
    return types;
}

qlnStageHeaderCommand StageHeader(const Scene& scene)
{
    qlnStageHeaderCommand header{};
    if (!scene.commands.empty() && scene.commands[0].payload.size() == sizeof(header))
        std::memcpy(&header, scene.commands[0].payload.data(), sizeof(header));
    return header;
}

// The test movie data/movies/test/stage.qla: a menu clip holding a spinner at depth 1, a button
// at depth 2.
class UIStageScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qlnRegisterResourceTypes();
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/stage.qla.w32");
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "stage.qla.w32", world.movie));
        root = world.Root();
        ASSERT_NE(root, nullptr);
        root->Update();
        buffer.Init(64 * 1024);
        buffer.Reset();
    }
    void TearDown() override
    {
        if (root != nullptr)
            root->Release();
    }

    World world;
    qlnStage* root = nullptr;
    utlLinearAllocator buffer;
};

constexpr uint32_t kPush = qlnRenderCommand_PushTransform;
constexpr uint32_t kPop = qlnRenderCommand_PopTransform;
constexpr uint32_t kBegin = qlnRenderCommand_BeginInstance;
constexpr uint32_t kEnd = qlnRenderCommand_EndInstance;
constexpr uint32_t kHeader = qlnRenderCommand_StageHeader;
constexpr uint32_t kShader = qlnRenderCommand_PushShader;
constexpr uint32_t kUnshader = qlnRenderCommand_PopShader;

TEST_F(UIStageScene, TheRootSceneFollowsTheRenderParameters)
{
    struct Case
    {
        const char* what;
        bool host;  // the hosts' parameters: scale = the viewport, colour transform
        std::vector<uint32_t> types;
        float corners[4];
    };
    const Case cases[] = {
        {"identity", false, {kHeader, kBegin, kBegin, kEnd, kEnd, kBegin, kEnd}, {0.0f, 0.0f, 1.0f, 1.0f}},
        {"the host's parameters", true, {kHeader, kPush, kBegin, kBegin, kEnd, kEnd, kBegin, kEnd, kPop},
         {0.0f, 0.0f, 800.0f, 600.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qlnRenderParameters parameters;
        if (c.host)
        {
            parameters.m_hasMatrix = true;
            parameters.m_hasColourTransform = true;
            parameters.m_scaleX = 800.0f;
            parameters.m_scaleY = 600.0f;
        }
        root->SetRenderParameters(parameters);
        buffer.Reset();
        root->BuildRootScene(&buffer, 800.0f, 600.0f);
        const Scene scene = ReadScene(buffer);
        ASSERT_TRUE(scene.whole);
        EXPECT_EQ(scene.sizes[0], 640.0f);
        EXPECT_EQ(scene.sizes[1], 360.0f);
        EXPECT_EQ(scene.sizes[2], 800.0f);
        EXPECT_EQ(scene.sizes[3], 600.0f);
        EXPECT_EQ(Types(scene), c.types);
        const qlnStageHeaderCommand header = StageHeader(scene);
        EXPECT_EQ(header.m_colour, root->GetStateValue());
        EXPECT_EQ(header.m_x0, c.corners[0]);
        EXPECT_EQ(header.m_y0, c.corners[1]);
        EXPECT_EQ(header.m_x1, c.corners[2]);
        EXPECT_EQ(header.m_y1, c.corners[3]);
        // Begin instance names the depth: the menu at 1, its spinner at 1, the button at 2.
        std::vector<uint32_t> depths;
        for (const Command& command : scene.commands)
            if (command.type == kBegin)
            {
                uint32_t depth = 0;
                std::memcpy(&depth, command.payload.data(), 4);
                depths.push_back(depth);
            }
        EXPECT_EQ(depths, (std::vector<uint32_t>{1, 1, 2}));
    }
}

TEST_F(UIStageScene, ShadersAndMovedInstancesArePushedAndPopped)
{
    pdrOperand result;
    pdrCallContext& context = *world.script.machine->GetCurrentContext();
    root->GetShaders().CallMethod(result, context, "addShader", pdrOperand("blur"));
    root->GetShaders().CallMethod(result, context, "addShader", pdrOperand("glow"));
    // Frame 2 moves the button (depth 2) by a matrix.
    root->Update();
    root->BuildRootScene(&buffer, 640.0f, 360.0f);
    const Scene scene = ReadScene(buffer);
    ASSERT_TRUE(scene.whole);
    EXPECT_EQ(Types(scene), (std::vector<uint32_t>{kHeader, kShader, kShader, kBegin, kBegin, kEnd, kEnd, kPush,
                                                   kBegin, kEnd, kPop, kUnshader, kUnshader}));
    qlnPushShaderCommand shader{};
    std::memcpy(&shader, scene.commands[1].payload.data(), sizeof(shader));
    EXPECT_STREQ(shader.m_name, "blur");
    qlnRenderParameters moved;
    std::memcpy(&moved, scene.commands[7].payload.data(), sizeof(moved));
    EXPECT_EQ(moved.m_translateX, 20.0f);
}

TEST_F(UIStageScene, AFullAllocatorKeepsAPrefixOfWholeCommands)
{
    // The headers, the stage header and the menu's begin fit; the spinner's begin does not, so
    // neither the menu's end nor anything after it is written.
    utlLinearAllocator small;
    small.Init(16 + 8 + 20 + 8 + 4);
    small.Reset();
    root->BuildRootScene(&small, 640.0f, 360.0f);
    const Scene scene = ReadScene(small);
    EXPECT_TRUE(scene.whole);
    EXPECT_TRUE(small.HasOverflowed());
    EXPECT_EQ(Types(scene), (std::vector<uint32_t>{kHeader, kBegin}));
    // Not even the headers: nothing at all.
    utlLinearAllocator tiny;
    tiny.Init(12);
    tiny.Reset();
    root->BuildRootScene(&tiny, 640.0f, 360.0f);
    EXPECT_EQ(tiny.GetUsed(), 8u);
}
}  // namespace uiStageSceneTest
