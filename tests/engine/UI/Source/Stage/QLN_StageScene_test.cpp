// The render commands a root stage writes: the two headers, the stage header with the unit
// square through the render parameters, transforms only where they are not the identity, the
// instances of nested clips inside their begin and end, the shaders' pushes and pops, and a
// full allocator that leaves a prefix of whole commands.
#include "QLN_StageTestWorld.h"

#include "TW_TestSupport.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Localisation/CR_StringTable.h"
#include "UI/Core/QLN_SharedLibrary.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>
#include <iterator>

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

namespace uiStageSceneWalkTest
{
using namespace qlnStageTest;
using uiStageSceneTest::Command;
using uiStageSceneTest::ReadScene;
using uiStageSceneTest::Scene;

// The test movie data/movies/test/scene.qla: a mask (depth 1, clipping to 2) over a bitmap shape
// moved and scaled (depth 2), a dynamic text bound to "status" (depth 3) and a clip with a colour
// transform (depth 4) holding a static text moved to (4, 30).
class UISceneWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qlnRegisterResourceTypes();
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/scene.qla.w32");
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "scene.qla.w32", world.movie));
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

    template <typename T>
    static T Payload(const Command& command, size_t at = 0)
    {
        T value{};
        if (command.payload.size() >= at + sizeof(T))
            std::memcpy(&value, command.payload.data() + at, sizeof(T));
        return value;
    }
    // The text of the frame's dynamic-text command.
    std::string ShownText()
    {
        buffer.Reset();
        root->BuildRootScene(&buffer, 640.0f, 360.0f);
        for (const Command& command : ReadScene(buffer).commands)
            if (command.type == qlnRenderCommand_DynamicText)
                return Payload<qlnDynamicTextCommand>(command).m_text;
        return "<none>";
    }
    pdrScriptObject* RootObject() { return root->GetScriptObject().GetScriptObject(); }

    World world;
    qlnStage* root = nullptr;
    utlLinearAllocator buffer;
};

TEST_F(UISceneWalk, TheBufferListsKindsOrderSizesAndTransforms)
{
    root->BuildRootScene(&buffer, 640.0f, 360.0f);
    const Scene scene = ReadScene(buffer);
    ASSERT_TRUE(scene.whole);
    const size_t pointer = sizeof(void*);
    struct Row
    {
        uint32_t type;
        size_t size;
        uint32_t depth;             // begin instance / clip layer: the depth
        uint32_t character;         // shape commands: the movie's character (0: none)
    };
    const Row rows[] = {
        {qlnRenderCommand_StageHeader, 20, 0, 0},
        {qlnRenderCommand_BeginClipLayer, 8, 1, 0},
        {qlnRenderCommand_RasterisedShape, pointer, 0, 4},
        {qlnRenderCommand_EndInstance, 0, 0, 0},
        {qlnRenderCommand_PushTransform, 40, 0, 0},
        {qlnRenderCommand_BeginInstance, 4, 2, 0},
        {qlnRenderCommand_BitmapShape, pointer, 0, 6},
        {qlnRenderCommand_EndInstance, 0, 0, 0},
        {qlnRenderCommand_PopTransform, 0, 0, 0},
        {qlnRenderCommand_BeginInstance, 4, 3, 0},
        {qlnRenderCommand_DynamicText, 3 * pointer, 0, 3},
        {qlnRenderCommand_EndInstance, 0, 0, 0},
        {qlnRenderCommand_PushTransform, 40, 0, 0},
        {qlnRenderCommand_BeginInstance, 4, 4, 0},
        {qlnRenderCommand_PushTransform, 40, 0, 0},
        {qlnRenderCommand_BeginInstance, 4, 1, 0},
        {qlnRenderCommand_StaticText, pointer, 0, 2},
        {qlnRenderCommand_EndInstance, 0, 0, 0},
        {qlnRenderCommand_PopTransform, 0, 0, 0},
        {qlnRenderCommand_EndInstance, 0, 0, 0},
        {qlnRenderCommand_PopTransform, 0, 0, 0},
    };
    ASSERT_EQ(scene.commands.size(), std::size(rows));
    std::vector<qlnRenderParameters> pushed;
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        const Row& row = rows[i];
        const Command& command = scene.commands[i];
        EXPECT_EQ(command.type, row.type);
        EXPECT_EQ(command.payload.size(), row.size);
        if (row.type == qlnRenderCommand_BeginInstance || row.type == qlnRenderCommand_BeginClipLayer)
        {
            EXPECT_EQ(Payload<uint32_t>(command), row.depth);
        }
        if (row.type == qlnRenderCommand_BeginClipLayer)
        {
            EXPECT_EQ(Payload<uint32_t>(command, 4), 2u);
        }
        if (row.character != 0)
        {
            EXPECT_EQ(Payload<const qlnResource*>(command), world.movie.GetResource(row.character));
        }
        if (row.type == qlnRenderCommand_PushTransform)
            pushed.push_back(Payload<qlnRenderParameters>(command));
    }
    ASSERT_EQ(pushed.size(), 3u);
    // The bitmap shape: moved to (16, 8) and doubled.
    EXPECT_TRUE(pushed[0].m_hasMatrix);
    EXPECT_FALSE(pushed[0].m_hasColourTransform);
    EXPECT_EQ(pushed[0].m_translateX, 16.0f);
    EXPECT_EQ(pushed[0].m_scaleY, 2.0f);
    // The clip: a colour transform only.
    EXPECT_FALSE(pushed[1].m_hasMatrix);
    EXPECT_TRUE(pushed[1].m_hasColourTransform);
    EXPECT_EQ(pushed[1].m_colourMultiply, 0xFFFFFF80u);
    // The label inside it, combined the way the renderer keeps its stack.
    const qlnRenderParameters label = pushed[1].Concatenate(pushed[2]);
    EXPECT_EQ(label.m_translateY, 30.0f);
    EXPECT_EQ(label.ApplyColour(0xFFFFFFFFu), 0xFFFFFF80u);
    // The dynamic text: its resource, its text and its script object.
    const qlnDynamicTextCommand text = Payload<qlnDynamicTextCommand>(scene.commands[10]);
    EXPECT_STREQ(text.m_text, "Please wait");
    EXPECT_EQ(text.m_object, RootObject()->GetProperty("field").GetScriptObject());
}

TEST_F(UISceneWalk, DynamicTextsPublishTheirMembers)
{
    pdrScriptObject* field = RootObject()->GetProperty("field").GetScriptObject();
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->GetProperty("text").GetString(), "Please wait");
    EXPECT_STREQ(field->GetProperty("variable").GetString(), "status");
    EXPECT_EQ(field->GetParent(), qlnGetTextFieldPrototype());
    const auto* resource = dynamic_cast<const qlnDynamicText*>(world.movie.GetResource(3));
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->GetFont(), nullptr);
    EXPECT_STREQ(resource->GetFont()->m_name.c_str(), "Futura");

    // An object that already has "text" keeps it; a field without a variable defines none.
    pdrOperand objectValue;
    pdrScriptObject::CreateInHeap(world.script.heap.get(), objectValue);
    pdrScriptObject* object = objectValue.GetScriptObject();
    ASSERT_NE(object, nullptr);
    object->SetProperty("text", pdrOperand("kept"));
    qlnDynamicText plain;
    plain.m_text = crString("new");
    plain.PublishProperties(object);
    EXPECT_STREQ(object->GetProperty("text").GetString(), "kept");
    EXPECT_FALSE(object->HasProperty("variable"));
}

TEST_F(UISceneWalk, TheShownTextFollowsVariableTablesAndParent)
{
    pdrScriptObject* field = RootObject()->GetProperty("field").GetScriptObject();
    ASSERT_NE(field, nullptr);
    // No string tables: the key is not localised; the parent has no "status": the field's text.
    EXPECT_EQ(ShownText(), "Please wait");
    EXPECT_EQ(LogCount("The string <status> was not localised.\n"), 1);
    // The parent's variable of that name.
    RootObject()->SetProperty("status", pdrOperand("Ready"));
    EXPECT_EQ(ShownText(), "Ready");
    // A parent variable that is no text shows "undefined".
    RootObject()->SetProperty("status", pdrOperand(int32_t(7)));
    EXPECT_EQ(ShownText(), "undefined");
    // A variable that is no text: "undefined".
    field->SetProperty("variable", pdrOperand(3.5));
    EXPECT_EQ(ShownText(), "undefined");
    // No variable at all: the text, printed when it is a number (into the command's payload,
    // which then holds the three fields and the printed text).
    field->RemoveProperty("variable");
    field->SetProperty("text", pdrOperand(int32_t(12)));
    EXPECT_EQ(ShownText(), "12");
    bool found = false;
    for (const Command& command : ReadScene(buffer).commands)
        if (command.type == qlnRenderCommand_DynamicText)
        {
            found = true;
            EXPECT_EQ(command.payload.size(), sizeof(qlnDynamicTextCommand) + 3);
        }
    EXPECT_TRUE(found);
    // An empty key: the text (the parent is not asked).
    field->SetProperty("variable", pdrOperand(""));
    field->SetProperty("text", pdrOperand("plain"));
    RootObject()->SetProperty("", pdrOperand("wrong"));
    EXPECT_EQ(ShownText(), "plain");
}

TEST_F(UISceneWalk, ALocalisedKeyShowsTheTablesText)
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();
    crStringTableManager::CreateInstance();
    crStringTableManager::GetInstance()->SetFolder(objects->GetRootFolder()->CreateFolderPath("stringtables"));
    auto* table = new crStringTable;
    table->SetName("ui");
    table->AddEntry("STATUS", "Bereit");
    table->AddEntry("EMPTY", "");
    ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    RootObject()->SetProperty("status", pdrOperand("parent's"));
    EXPECT_EQ(ShownText(), "Bereit");
    pdrScriptObject* field = RootObject()->GetProperty("field").GetScriptObject();
    field->SetProperty("variable", pdrOperand("empty"));
    EXPECT_EQ(ShownText(), "");
    EXPECT_EQ(LogCount("was not localised"), 0);
    crStringTableManager::DestroyInstance();
    objects->Clear();
}

TEST_F(UISceneWalk, MissingFontsAndNonTextResources)
{
    // A dynamic-text instance whose resource is no qlnDynamicText writes a null resource.
    TextResource stand;
    const uint32_t id = world.Manager().CreateInstance(&stand, qlnRenderParameters(), nullptr, 0);
    buffer.Reset();
    buffer.Allocate(16);  // the two headers
    world.Manager().BuildDynamicTextScene(id, &buffer);
    const Scene scene = ReadScene(buffer);
    ASSERT_EQ(scene.commands.size(), 1u);
    EXPECT_EQ(Payload<qlnDynamicTextCommand>(scene.commands[0], 0).m_resource, nullptr);
    world.Manager().ReleaseInstance(id);
    // A font id naming no font, or another kind: no font.
    qlnStaticText text;
    text.m_runs.resize(2);
    text.m_runs[0].m_fontId = 99;
    text.m_runs[1].m_fontId = 4;  // the rasterised shape
    text.Link(&world.movie);
    EXPECT_EQ(text.GetFont(0), nullptr);
    EXPECT_EQ(text.GetFont(1), nullptr);
    EXPECT_EQ(text.GetFont(2), nullptr);
}
}  // namespace uiStageSceneWalkTest

namespace uiStageSharedLibraryTest
{
using namespace qlnStageTest;
using uiStageSceneTest::Command;
using uiStageSceneTest::ReadScene;

int s_loads = 0;
int s_unloads = 0;

qlnAnimation* LoadLibrary(const char* name)
{
    ++s_loads;
    auto* library = new qlnAnimation;
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/" + name + ".w32");
    if (!qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), name, *library))
    {
        delete library;
        return nullptr;
    }
    return library;
}
void UnloadLibrary(qlnAnimation* library)
{
    ++s_unloads;
    delete library;
}

// data/movies/test/importer.qla places the panel of "frontend/mp_shared_library.qla" and a text in
// the library's font.
TEST(UIStageSharedLibrary, ImportedCharactersAreDrawnFromTheLibrary)
{
    qlnRegisterResourceTypes();
    qlnSharedLibraryManager::CreateInstance();
    s_loads = s_unloads = 0;
    ASSERT_TRUE(qlnSharedLibraryManager::GetInstance()->Register("frontend/mp_shared_library.qla", nullptr, nullptr,
                                                                 &LoadLibrary, nullptr, nullptr, &UnloadLibrary));
    {
        World world;
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/importer.qla.w32");
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "importer.qla.w32", world.movie));
        qlnStage* root = world.Root();
        ASSERT_NE(root, nullptr);
        root->Update();
        utlLinearAllocator buffer;
        buffer.Init(4096);
        buffer.Reset();
        root->BuildRootScene(&buffer, 640.0f, 360.0f);
        const auto* panel = dynamic_cast<const qlnRasterisedShape*>(world.movie.GetResource(1));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetColour(1), 0x1E4632C0u);
        EXPECT_EQ(panel->GetLineStyle(1).m_width, 2.0f);
        EXPECT_EQ(panel->GetLineStyle(1).m_colour, 0xFFFFFFFFu);
        std::vector<uint32_t> types;
        for (const Command& command : ReadScene(buffer).commands)
        {
            types.push_back(command.type);
            if (command.type == qlnRenderCommand_RasterisedShape)
            {
                const qlnResource* drawn = nullptr;
                std::memcpy(&drawn, command.payload.data(), sizeof(drawn));
                EXPECT_EQ(drawn, panel);
            }
        }
        EXPECT_EQ(types, (std::vector<uint32_t>{qlnRenderCommand_StageHeader, qlnRenderCommand_BeginInstance,
                                                qlnRenderCommand_RasterisedShape, qlnRenderCommand_EndInstance,
                                                qlnRenderCommand_BeginInstance, qlnRenderCommand_DynamicText,
                                                qlnRenderCommand_EndInstance}));
        // The text's font is the library's, with its glyphs from the face.
        const auto* score = dynamic_cast<const qlnDynamicText*>(world.movie.GetResource(3));
        ASSERT_NE(score, nullptr);
        ASSERT_NE(score->GetFont(), nullptr);
        EXPECT_EQ(score->GetFont()->GetGlyphCount(), 10u);
        EXPECT_EQ(score->GetFont()->GetGlyphCode(4), uint32_t('4'));
        EXPECT_EQ(s_loads, 1);
        root->Release();
    }
    // The movie went with the world: the library was unloaded.
    EXPECT_EQ(s_unloads, 1);
    EXPECT_EQ(qlnSharedLibraryManager::GetInstance()->GetLoadedCount(), 0u);
    qlnSharedLibraryManager::DestroyInstance();
}
}  // namespace uiStageSharedLibraryTest
