// The UI host: its pools and singletons, the key codes and their input binding, the platform
// file name, script strings, the pool snapshot; loaded bitmaps and the shader parameters.
#include "StandardGame/UI/SG_Quillane.h"
#include "SG_QuillaneTestFixture.h"

#include <gtest/gtest.h>

#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Memory/MEM_GCPool.h"
#include "PM_Texture.h"
#include "Scripting/PDR_ScriptObject.h"
#include "StandardGame/SG_Cursor.h"
#include "StandardGame/UI/SG_QuillaneTextEditor.h"
#include "UI/Resources/QLN_Text.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_ShaderCollection.h"
#include "UI/Stage/QLN_Stage.h"

namespace sgQuillaneHostTest
{
using SgQuillaneHost = sgQuillaneTest::UIHostNull;

// The position in the table is the key code, so reordering the codes fails here. Codes just
// outside 0 to 13 give a null name instead of reading past the table.
TEST(SgQuillaneKeyCodes, NamesInCodeOrder)
{
    const char* names[] = {"Left",   "Right",    "Home",     "End", "Insert", "Delete", "Backspace",
                           "Enter",  "Up",       "Down",     "PageUp", "PageDown", "Tab", "Escape"};
    for (int32_t code = 0; code < 14; ++code)
        EXPECT_STREQ(sgQuillane::GetKeyCodeName(code), names[code]) << code;
    EXPECT_EQ(sgQuillane::GetKeyCodeName(-1), nullptr);
    EXPECT_EQ(sgQuillane::GetKeyCodeName(14), nullptr);
    EXPECT_EQ(sgQuillane::KeyCode_Enter, 7);
}

// The size counts the terminator. "frontend/start.qla" has 18 characters and the suffix 4, so 23
// bytes just hold the result; 22 lose the last "2", 8 keep seven letters, and 1 leaves room for
// the terminator alone.
TEST(SgQuillanePlatformFileName, AppendsTheSuffixAndCutsAtTheBuffer)
{
    const struct
    {
        const char* name;
        size_t size;
        const char* expected;
    } cases[] = {
        {"frontend/start.qla", 64, "frontend/start.qla.w32"},
        {"frontend/start.qla", 23, "frontend/start.qla.w32"},
        {"frontend/start.qla", 22, "frontend/start.qla.w3"},
        {"frontend/start.qla", 8, "fronten"},
        {"", 8, ".w32"},
        {"a", 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[64];
        // Filled with a letter, the buffer holds no zero of its own, so a result without a
        // terminator would compare as too long.
        std::memset(buffer, 'x', sizeof(buffer));
        sgQuillane::GetPlatformFileName(buffer, c.size, c.name);
        EXPECT_STREQ(buffer, c.expected);
    }
    // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
    char untouched[2] = {'x', 'y'};
    sgQuillane::GetPlatformFileName(untouched, 0, "name");
    EXPECT_EQ(untouched[0], 'x');
}

// The fixture has already built the host, so the test only looks at what construction left behind.
// The capacities are exact, and resizing a pool in the host means changing the number here too.
TEST_F(SgQuillaneHost, BuildsItsPoolsWithTheirCapacities)
{
    ASSERT_NE(qlnShaderCollectionLinkerPool::GetInstance(), nullptr);
    EXPECT_EQ(qlnShaderCollectionLinkerPool::GetInstance()->GetCapacity(), 128u);
    ASSERT_NE(pdrScriptObjectPropertyPool::GetInstance(), nullptr);
    EXPECT_EQ(pdrScriptObjectPropertyPool::GetInstance()->GetCapacity(), 8192u);
    EXPECT_EQ(qlnStageInstanceMappingPool().GetCapacity(), 4096u);
    EXPECT_EQ(qlnStageFrameLabelPool().GetCapacity(), 1024u);
    ASSERT_NE(sgQuillane::BitmapPool::GetInstance(), nullptr);
    EXPECT_EQ(sgQuillane::BitmapPool::GetInstance()->GetCapacity(), 16u);
    EXPECT_STREQ(sgQuillane::BitmapPool::GetInstance()->GetName(), "bitmap heap objects");
    EXPECT_NE(sgQuillaneTextEditor::GetInstance(), nullptr);
    EXPECT_NE(qlnInstanceManager::GetInstance(), nullptr);
    EXPECT_NE(sgQuillane::Core::GetInstance()->GetBoundsSymbol(), -1);
    EXPECT_NE(sgQuillane::Core::GetInstance()->GetDefaultShader(), nullptr);
}

// Each death test runs its statement in a child process, so the fatal error ends the child while
// the fixture's host lives on for the next check and for TearDown.
TEST_F(SgQuillaneHost, ASecondHostOrPoolIsFatal)
{
    // The text is matched as a regular expression, in which each dot stands for any character.
    const char* message = "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.";
    EXPECT_DEATH(sgQuillane::Core::CreateInstance(), message);
    EXPECT_DEATH(sgQuillane::BitmapPool::CreateInstance(), message);
    EXPECT_DEATH(pdrScriptObjectPropertyPool::CreateInstance(16u), message);
    EXPECT_DEATH(sgQuillaneTextEditor::CreateInstance(), message);
}

TEST_F(SgQuillaneHost, ThePoolSnapshotSeesALeftOverStage)
{
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    // The snapshot is the baseline of pool use. It is taken before the stage exists, so the stage
    // shows up as a difference until it is released.
    core->TakePoolSnapshot();
    EXPECT_TRUE(core->CheckPoolSnapshot());
    // The movie lives on the test's stack and the stage is created from its address, so the stage
    // is released before the test ends.
    qlnAnimation movie;
    qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(&movie, qlnRenderParameters());
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(core->CheckPoolSnapshot());
    stage->Release();
    EXPECT_TRUE(core->CheckPoolSnapshot());
    twLogCapture log;
    core->ReportPoolUsage();
    // After the release no shader collection linker is in use, hence the exact 0 of 128. The
    // script property count is left open in the check further down.
    EXPECT_NE(log.Text().find("qlnShaderCollectionLinkerPool::GetSingleton() currently using 0 of a total 128 objects"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("pdrScriptObjectPropertyPool::GetSingleton() currently using"), std::string::npos);
}

// Script strings take their text and terminator: the empty text one byte (one block's stride, as
// seven letters), eight letters a stride more.
TEST_F(SgQuillaneHost, ScriptStringsTakeTheirLength)
{
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    memGarbageCollectedPool* heap = core->GetScriptHeap();
    // Block sizes are measured as differences in the heap's use, so whatever the host has already
    // allocated does not matter.
    const uint32_t before = heap->GetUsedBytes();
    // The operands stay in scope to the end of the test, so each string remains referenced while
    // the later ones are measured.
    pdrOperand empty;
    core->CreateScriptString(empty, "");
    const uint32_t one = heap->GetUsedBytes() - before;
    EXPECT_EQ(empty.GetType(), uint32_t(pdrType_String));
    EXPECT_STREQ(empty.GetString(), "");
    pdrOperand null;
    // A null text is accepted and gives an empty string, not a null one.
    core->CreateScriptString(null, nullptr);
    EXPECT_STREQ(null.GetString(), "");
    pdrOperand seven;
    // The baseline is taken anew, since the string made from null may have used heap in between.
    const uint32_t beforeSeven = heap->GetUsedBytes();
    core->CreateScriptString(seven, "abcdefg");
    EXPECT_EQ(heap->GetUsedBytes() - beforeSeven, one);
    pdrOperand eight;
    const uint32_t beforeEight = heap->GetUsedBytes();
    core->CreateScriptString(eight, "abcdefgh");
    // Seven letters and the terminator fill 8 bytes, the same stride as the empty text's single
    // byte. Eight letters need 9 bytes, which round up to 16, so the block grows by 8.
    EXPECT_EQ(heap->GetUsedBytes() - beforeEight, one + 8);
    EXPECT_STREQ(eight.GetString(), "abcdefgh");
}

// The frame's update compacts the heap: released blocks go.
TEST_F(SgQuillaneHost, TheUpdateCompactsTheHeap)
{
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    memGarbageCollectedPool* heap = core->GetScriptHeap();
    // A first update clears what was already released, so the baseline holds only blocks that
    // survive compaction. Otherwise the last comparison could fail on older garbage.
    core->Update();
    const uint32_t before = heap->GetUsedBytes();
    {
        // The inner scope drops the only operand on the string before the next update runs; while
        // an operand still held it, the block would have to stay.
        pdrOperand text;
        core->CreateScriptString(text, "a released text");
        EXPECT_GT(heap->GetUsedBytes(), before);
    }
    core->Update();
    EXPECT_EQ(heap->GetUsedBytes(), before);
}

// "Enter" queues code 7 only while pressed, and leaves the signal to the handlers after it.
bool g_later = false;
// Marks that the signal came as far as this handler. The flag is cleared before each send, so it
// always speaks for the current case.
bool Later(const ctlInputData&)
{
    g_later = true;
    return false;
}

TEST_F(SgQuillaneHost, KeySignalsQueueTheirCodesWhilePressed)
{
    qlnAnimation movie;
    qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(&movie, qlnRenderParameters());
    ASSERT_NE(stage, nullptr);
    ctlSignalInterface signals;
    ctlSignalHead* enter = signals.AddSignal(ctlSignalName_GetIndex(crString("Enter")));
    ctlInputConnection later;
    later.priority = 100;
    signals.Connect(ctlSignalName_GetIndex(crString("Enter")), nullptr, nullptr, &Later, &later);
    {
        // The binding has its own scope, so that its destructor runs before the list is examined
        // below.
        sgQuillane::StageKeyInput keys(stage);
        keys.Bind(signals, 0);
        // One connection for each of the 14 key codes named in the key code test.
        EXPECT_EQ(keys.GetConnectionCount(), 14u);
        const crString name("Enter");
        // The cases are press, hold, release and half press. A hold has value 1 but change 0 and
        // queues nothing, so the code comes once per press; a rise to 0.5 already counts as one.
        const struct
        {
            float value, change;
            uint32_t queued;
        } cases[] = {{1.0f, 1.0f, 1}, {1.0f, 0.0f, 0}, {0.0f, -1.0f, 0}, {0.5f, 0.5f, 1}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.change);
            g_later = false;
            // Nothing takes the keys out between cases, so the difference is checked, not the
            // total: the last case starts with one key already pending.
            const uint32_t before = stage->GetPendingKeyCount();
            ctlInputData data;
            data.name = &name;
            data.value = c.value;
            data.change = c.change;
            enter->Send(data);
            EXPECT_EQ(stage->GetPendingKeyCount() - before, c.queued);
            EXPECT_TRUE(g_later);
        }
    }
    // The binding's records leave the list with it.
    ASSERT_NE(enter->first, nullptr);
    EXPECT_EQ(enter->first, &later);
    EXPECT_EQ(later.next, nullptr);
    // The record is a local variable linked into the signal's list, so it is unlinked before it
    // goes out of scope.
    later.Disconnect();
    stage->Release();
}

// loadMovie: "<name>.texture" gives a pooled bitmap of the texture "<name>"; the same name twice
// shares one texture; the block's last reference gives the bitmap back.
TEST_F(SgQuillaneHost, LoadMovieLoadsTextures)
{
    sgQuillane::BitmapPool* pool = sgQuillane::BitmapPool::GetInstance();
    // Compared with the count after the inner scope, to show that both bitmaps came back to the
    // pool.
    const uint32_t free = pool->GetFreeCount();
    {
        // The name holds two dots and only the last one starts the extension, so the texture is
        // "a.b", as its name confirms below.
        qlnLoadResult first = sgQuillane::LoadMovieCallback("a.b.texture");
        qlnLoadResult second = sgQuillane::LoadMovieCallback("a.b.texture");
        ASSERT_NE(first.m_resource, nullptr);
        ASSERT_NE(second.m_resource, nullptr);
        // Each call takes a bitmap of its own from the pool, and only the texture behind them is
        // shared.
        EXPECT_NE(first.m_resource, second.m_resource);
        EXPECT_EQ(first.m_reference.GetType(), uint32_t(pdrType_Object));
        EXPECT_EQ(pool->GetFreeCount(), free - 2);
        pmTexture* texture = static_cast<sgQuillane::LoadedBitmap*>(first.m_resource)->GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture, static_cast<sgQuillane::LoadedBitmap*>(second.m_resource)->GetTexture());
        EXPECT_STREQ(pmTexture_GetName(texture), "a.b");
        // One reference for each of the two bitmaps; a count of 1 would let the first release take
        // the texture from the other bitmap.
        EXPECT_EQ(pmTexture_GetReferenceCount(texture), 2);
    }
    EXPECT_EQ(pool->GetFreeCount(), free);
}

// The extension is matched with its case, so "TEXTURE" is refused. A name without a dot has its
// own message, and both are fatal instead of giving an empty result.
TEST_F(SgQuillaneHost, LoadMovieRefusesOtherExtensions)
{
    EXPECT_DEATH(sgQuillane::LoadMovieCallback("x.TEXTURE"), "Extension 'x.TEXTURE' not supported in call to loadMovie.");
    EXPECT_DEATH(sgQuillane::LoadMovieCallback("nodot"),
                 "You must specify an extension when attempting to loadMovie 'nodot'.");
}

// Shader parameters: numbers and Bools set their symbols, texts nothing.
TEST_F(SgQuillaneHost, ShaderParametersSetTheirSymbols)
{
    sgQuillane::RegisterUIShader("tint", "pm_im3dpc", nullptr, nullptr);
    pdrOperand parameters;
    // The parameter object lives in the script heap, and the operand keeps it referenced while the
    // raw pointer below is in use.
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(sgQuillane::Core::GetInstance()->GetScriptHeap(), parameters));
    pdrScriptObject* object = parameters.GetScriptObject();
    object->SetProperty("uiAmount", pdrOperand(0.25f));
    object->SetProperty("uiCount", pdrOperand(int32_t(3)));
    // A text has no numeric value to hand to a shader, so the symbol must still have the invalid
    // type after the begin.
    object->SetProperty("uiLabel", pdrOperand("text"));
    sgQuillane::BeginUIShader("tint", object);
    const float* amount = pmShaderSymbolId_Get(pmShaderSymbols_GetId("uiAmount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount[0], 0.25f);
    int32_t count = 0;
    // The integer is read back through the typed getter, which shows that 3 arrived as a number
    // the shader symbols accept as an integer.
    EXPECT_TRUE(pmShaderSymbolId_GetAsInteger(pmShaderSymbols_GetId("uiCount"), &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pmShaderSymbolId_GetType(pmShaderSymbols_GetId("uiLabel")), pmShaderSymbolType_Invalid);
    sgQuillane::EndUIShader("tint", object);
    pmImmediate2D_SetShader(nullptr);
}
}  // namespace sgQuillaneHostTest

namespace sgQuillaneHostTest
{
// The window's messages reach the UI through the host's hook: mouse moves become the pointer's
// pending position (signed 16-bit coordinates), keys and characters edit the active text field.
TEST_F(SgQuillaneHost, WindowMessagesReachThePointerAndTheEditor)
{
    // A position left pending by an earlier test would make the check below pass without the
    // message.
    sgCursor_ClearPendingPosition();
    // x sits in the low 16 bits and y in the next 16. Here -5 is packed as 65531, so the handler
    // must sign-extend it; read as unsigned, x would come out as 65531.
    const int64_t position = int64_t(uint16_t(int16_t(-5))) | int64_t(uint16_t(300)) << 16;
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_MouseMove, 0, position);
    float x = 0.0f, y = 0.0f;
    EXPECT_TRUE(sgCursor_GetPendingPosition(&x, &y));
    EXPECT_EQ(x, -5.0f);
    EXPECT_EQ(y, 300.0f);
    sgCursor_ClearPendingPosition();

    qlnDynamicText field;
    const uint32_t id = qlnInstanceManager::GetInstance()->CreateInstance(&field, qlnRenderParameters(), "f", 0);
    pdrScriptObject* object = qlnInstanceManager::GetInstance()->GetScriptObject(id).GetScriptObject();
    ASSERT_NE(object, nullptr);
    object->SetProperty("text", pdrOperand("ab"));
    sgQuillaneTextEditor::GetInstance()->Activate(id);
    // The caret starts behind "ab" and this key moves it back to 1. The character then goes in
    // between, giving "axb" with the caret after it at 2.
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_KeyDown, 0x25, 0);
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Char, 'x', 0);
    EXPECT_STREQ(object->GetProperty("text").GetString(), "axb");
    EXPECT_EQ(object->GetProperty("CaretPosition").GetInt(), 2);
    // The editor lets go of the field before its instance is released, so it is not left active on
    // an id that no longer exists.
    sgQuillaneTextEditor::GetInstance()->DeactivateActive();
    qlnInstanceManager::GetInstance()->ReleaseInstance(id);
}
}  // namespace sgQuillaneHostTest

namespace sgQuillaneHostTest
{
// With a focus stack, the host sits on it from construction to destruction and the stack's frame
// compacts the script heap.
class SgQuillaneHostFocus : public sgQuillaneTest::UIHostNull
{
public:
    void SetUp() override
    {
        // The stack has to exist before the host is built, because the host joins it during
        // construction.
        m_stack = fwFocusStack::CreateInstance();
        UIHostNull::SetUp();
    }
    void TearDown() override
    {
        // The host goes first, while the stack it leaves still exists.
        UIHostNull::TearDown();
        fwFocusStack::DestroyInstance();
    }
    // Not owned: the stack is a singleton, and DestroyInstance in TearDown ends it.
    fwFocusStack* m_stack = nullptr;
};

TEST_F(SgQuillaneHostFocus, TheFocusStackUpdatesTheHost)
{
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(m_stack->Contains(core));
    memGarbageCollectedPool* heap = core->GetScriptHeap();
    // Brings the heap to a compacted state first, so that the later comparison sees only the
    // string made here.
    m_stack->Update();
    const uint32_t before = heap->GetUsedBytes();
    {
        pdrOperand text;
        core->CreateScriptString(text, "gone by the next frame");
    }
    // The string's operand is already gone, yet the heap has not shrunk: releasing only marks the
    // space as free to reclaim, and the stack's next update takes it back.
    EXPECT_GT(heap->GetUsedBytes(), before);
    m_stack->Update();
    EXPECT_EQ(heap->GetUsedBytes(), before);
    sgQuillane::Core::DestroyInstance();
    // The host no longer exists at this point, so its old address serves only for the lookup and
    // must not be dereferenced.
    EXPECT_FALSE(m_stack->Contains(core));
}
}  // namespace sgQuillaneHostTest
