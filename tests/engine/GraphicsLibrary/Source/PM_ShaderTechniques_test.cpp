/*
 * Checks shader loading, uniform upload and texture sampling, first without GL (technique choice,
 * passes, includes, reload, renaming) and then with compiled programs on a headless GL device.
 * Shader text mostly goes into s_files and reaches pmShader_Load through MapHook; the reload test
 * writes real files instead. The GL tests follow a value from its symbol through a flush,
 * pmShader_Apply or an immediate draw, then count uploads or read back a uniform or pixel. The
 * file map, hooks, current shader and symbols are shared state, so tests put them back in reverse
 * order of set-up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_RenderState.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"

namespace
{
// Shader files and included files by name, served through the load hook.
std::map<std::string, std::string> s_files;

// The key is name and extension joined, so loading "s0" finds the entry "s0.shader.w32". A name
// that is not in the map returns null and leaves *size unwritten, which is how the tests stage a
// missing file.
char* MapHook(const char* name, const char* extension, size_t* size)
{
    const auto found = s_files.find(std::string(name) + extension);
    if (found == s_files.end())
        return nullptr;
    // The buffer comes from new[] and is not freed here, so it passes to the caller. It has no
    // terminating zero: the length is in *size alone. An empty entry still gives a non-null
    // pointer, which keeps an empty file apart from a missing one.
    char* data = new char[found->second.size()];
    std::memcpy(data, found->second.data(), found->second.size());
    *size = found->second.size();
    return data;
}

// One pass of GLSL; the bodies are compiled on GL and only split on the null device.
std::string Pass(const std::string& vertexExtra = "", const std::string& fragmentExtra = "",
                 const std::string& colour = "vec4(1.0)", const std::string& position = "a_position")
{
    // The extras go straight after the #version line, because GLSL wants that directive ahead of
    // any declaration. Each extra has to bring its own line end. The "technique" and "pass" lines
    // are not made here; callers put them in front.
    return "@vertex\n#version 330 core\n" + vertexExtra + "in vec4 a_position;\nvoid main()\n{\n    gl_Position = " +
           position + ";\n}\n"
           "@fragment\n#version 330 core\n" +
           fragmentExtra + "out vec4 o_colour;\nvoid main()\n{\n    o_colour = " + colour + ";\n}\n";
}

// Fixture that serves shader text from s_files and demands that a test gives back the shaders it
// loaded.
class PmShaderHooked : public ::testing::Test
{
protected:
    // The map is emptied here as well as in TearDown, since the plain TEST cases use it too and
    // may leave entries behind.
    void SetUp() override
    {
        s_files.clear();
        pmShader_SetLoadHook(MapHook);
    }
    void TearDown() override
    {
        // The hook goes before the map is emptied, so no load can reach MapHook once the test is
        // over.
        pmShader_SetLoadHook(nullptr);
        s_files.clear();
        // Fails a test that has a reference left, for instance one Destroy too few after
        // pmShader_AddReference. A leftover record would also be found by name in a later test.
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
    }
};
}  // namespace

// Technique choice on a device of either shader model (the null device compiles nothing).
TEST_F(PmShaderHooked, TechniquesAreChosenForTheShaderModelInUse)
{
    // The rows together give the rule. A technique called DefaultShaderModel2 fills entry 0; of
    // the others, "Default" fills entry 1 wherever it stands, and without it the sole other
    // technique does. A load fails when the entry the device's model needs is empty, except that
    // model 2 does not fall back on entry 1. The error texts hold the shader name, which is made
    // from the row number, so a row inserted above the fourth changes its "s3".
    const struct
    {
        // Holds the technique and pass lines without the stage bodies, which the loop adds.
        const char* text;
        int32_t model;
        // Whether pmShader_Load is to return a shader for this text and model.
        bool loads;
        const char* entry2;  // technique of the shader model 2 entry, null when zeroed
        const char* entry3;
        // Null when the row looks for no message.
        const char* error;
    } cases[] = {
        {"technique DefaultShaderModel2\npass P\n", 3, false, nullptr, nullptr,
         "No valid techniques found in effect \"s0\" for shader model 3.\n"},
        {"technique DefaultShaderModel2\npass P\n", 2, true, "DefaultShaderModel2", nullptr, nullptr},
        {"technique Other\npass P\n", 3, true, nullptr, "Other", nullptr},
        {"technique Other\npass P\n", 2, false, nullptr, nullptr,
         "No valid techniques found in effect \"s3\" for shader model 2.\n"},
        {"technique First\npass P\n%s\ntechnique Default\npass P\n", 3, true, nullptr, "Default", nullptr},
        {"technique Default\npass P\n%s\ntechnique DefaultShaderModel2\npass P\n", 2, true, "DefaultShaderModel2",
         "Default", nullptr},
        {"technique Default\npass P\n%s\ntechnique DefaultShaderModel2\npass P\n", 3, true, "DefaultShaderModel2",
         "Default", nullptr},
        {"", 3, true, nullptr, "", nullptr},  // no technique lines: one technique of one pass
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index);
        // A name for each row keeps the shaders apart and gives the number that the expected error
        // texts quote.
        const std::string name = "s" + std::to_string(index++);
        // Every technique gets the pass body; "%s" marks the end of a first technique.
        std::string text = c.text;
        // In the row with First and Default, the mark is replaced by First's body and the append
        // below gives Default its own. Rows without a mark get just the append, and the empty row
        // becomes a bare pass body.
        const size_t mark = text.find("%s");
        if (mark != std::string::npos)
            text.replace(mark, 2, Pass());
        text += Pass();
        s_files[name + ".shader.w32"] = text;

        pmNullDevice_Reset();
        // The model is set before the control is made; the assertion on
        // pmRenderControl_GetShaderModel then confirms that the new control took it. The control
        // lives for one turn of the loop, so the next row starts on a new one.
        pmNullDevice_GetScript()->shaderModel = c.model;
        pmTestControl control(pmBackEnd_Null, 64, 64);
        ASSERT_NE(control.Get(), nullptr);
        ASSERT_EQ(pmRenderControl_GetShaderModel(), c.model);
        twLogCapture log;
        pmShader* shader = pmShader_Load(name.c_str());
        EXPECT_EQ(shader != nullptr, c.loads);
        if (c.error != nullptr)
        {
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        }
        if (shader != nullptr)
        {
            // Index 0 is the shader model 2 entry and index 1 the shader model 3 one. Both are
            // recorded whatever the device uses: the row with both techniques expects them on
            // model 3 as well as on model 2. An empty entry has the name "" and not null.
            EXPECT_EQ(pmShader_HasTechnique(shader, 0), c.entry2 != nullptr);
            EXPECT_EQ(pmShader_HasTechnique(shader, 1), c.entry3 != nullptr);
            EXPECT_STREQ(pmShader_GetTechniqueName(shader, 0), c.entry2 != nullptr ? c.entry2 : "");
            EXPECT_STREQ(pmShader_GetTechniqueName(shader, 1), c.entry3 != nullptr ? c.entry3 : "");
            // The pass calls take no shader argument and work on the current one, so it has to be
            // set first and is unset before the shader is destroyed.
            pmShader_SetCurrent(shader);
            EXPECT_EQ(pmShaderW32DX9_GetPassCount(), 1);
            EXPECT_EQ(pmShaderW32DX9_SetupPass(0), 1);
            pmShader_SetCurrent(nullptr);
        }
        // For rows whose load was refused this passes null. The check after it holds for both
        // outcomes: neither a refused nor a destroyed shader may still be found by name.
        pmShader_Destroy(shader);
        EXPECT_EQ(pmShader_Find(name.c_str()), nullptr);
    }
    // The script is shared, so the last row's shader model would otherwise carry over to later
    // tests on the null device.
    pmNullDevice_Reset();
}

TEST_F(PmShaderHooked, PassesAreCountedAndSetupRefusesWithoutAShader)
{
    // Two passes in one technique, numbered 0 and 1 in file order.
    s_files["two.shader.w32"] = "technique Default\npass First\n" + Pass() + "pass Second\n" + Pass();
    pmShader* shader = pmShader_Load("two");
    ASSERT_NE(shader, nullptr);
    twLogCapture log;
    // Nothing has been made current yet, so this also shows that loading a shader does not select
    // it. The refusal is a return of 0 with a message.
    EXPECT_EQ(pmShaderW32DX9_SetupPass(0), 0);
    EXPECT_NE(log.Text().find("cannot draw as there is no shader set"), std::string::npos);
    pmShader_SetCurrent(shader);
    EXPECT_EQ(pmShaderW32DX9_GetPassCount(), 2);
    EXPECT_EQ(pmShaderW32DX9_SetupPass(1), 1);
    // Pass 2 is one past the last of the two passes and is refused with 0.
    EXPECT_EQ(pmShaderW32DX9_SetupPass(2), 0);
    // A reference is a count on the same record: the pointer comes back unchanged and the count
    // goes from 1 to 2. That is why two Destroy calls follow; with one, the fixture's loaded count
    // would be 1.
    EXPECT_EQ(pmShader_AddReference(shader), shader);
    EXPECT_EQ(pmShader_GetReferenceCount(shader), 2);
    pmShader_Destroy(shader);
    pmShader_Destroy(shader);
}

TEST_F(PmShaderHooked, IncludesAreExpandedAndCyclesOrMissingFilesRefused)
{
    // The accepted case nests two deep, the shader including common.glsl and that including
    // inner.glsl. Its directive is indented by two spaces, so leading blanks are allowed.
    s_files["common.glsl"] = "#include \"inner.glsl\"\nuniform vec4 g_fromCommon;\n";
    s_files["inner.glsl"] = "uniform vec4 g_fromInner;\n";
    s_files["good.shader.w32"] = "technique Default\npass P\n" + Pass("  #include \"common.glsl\"\n");
    // The longer cycle: the shader includes a.glsl, that includes b.glsl, and that comes back to
    // a.glsl. The self case below is the shortest one, a file that names itself.
    s_files["loop.shader.w32"] = "technique Default\npass P\n" + Pass("#include \"a.glsl\"\n");
    s_files["a.glsl"] = "#include \"b.glsl\"\n";
    s_files["b.glsl"] = "#include \"a.glsl\"\n";
    s_files["self.shader.w32"] = "technique Default\npass P\n" + Pass("#include \"me.glsl\"\n");
    s_files["me.glsl"] = "#include \"me.glsl\"\n";
    s_files["lost.shader.w32"] = "technique Default\npass P\n" + Pass("#include \"nowhere.glsl\"\n");
    // The file name has no quotation marks, which makes the line unreadable, as opposed to naming
    // a file that is not there.
    s_files["bad.shader.w32"] = "technique Default\npass P\n" + Pass("#include nowhere\n");

    pmShader* good = pmShader_Load("good");
    EXPECT_NE(good, nullptr);
    pmShader_Destroy(good);

    // For a cycle the message names the file met for the second time while still being expanded,
    // so "loop" reports a.glsl and not b.glsl.
    const struct
    {
        const char* name;
        const char* error;
    } refused[] = {
        {"loop", "refused shader \"loop\": \"a.glsl\" includes itself"},
        {"self", "refused shader \"self\": \"me.glsl\" includes itself"},
        {"lost", "cannot find \"nowhere.glsl\", included by shader \"lost\""},
        {"bad", "cannot read an #include line of shader \"bad\""},
    };
    for (const auto& r : refused)
    {
        // A capture for each row, so a message logged for an earlier shader cannot satisfy this
        // one.
        twLogCapture log;
        EXPECT_EQ(pmShader_Load(r.name), nullptr) << r.name;
        EXPECT_NE(log.Text().find(r.error), std::string::npos) << log.Text();
        // A refused load leaves no half-made record under the name.
        EXPECT_EQ(pmShader_Find(r.name), nullptr);
    }
}

TEST(PmShaderFiles, IncludesAreReadFromTheLoadRootAndReloadKeepsAMissingFile)
{
    // No load hook is set in this test, so shader and include files are read through the file
    // manager.
    pmTestFiles files;
    files.Write("fx/lib/colour.glsl", "const vec4 k_colour = vec4(0.5);\n");
    files.Write("fx/glow.shader.w32", "technique Default\npass P\n" + Pass("", "#include \"lib/colour.glsl\"\n", "k_colour"));
    // The slot stands for the "fx" directory. "glow" is then found as fx/glow.shader.w32, and its
    // include "lib/colour.glsl" as fx/lib/colour.glsl, relative to the root.
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "fx");
    pmShader_SetLoadRoot(slot);
    pmShader* glow = pmShader_Load("glow");
    ASSERT_NE(glow, nullptr);

    // The file changes: a reload rebuilds the same record with the new techniques.
    files.Write("fx/glow.shader.w32", "technique Renamed\npass P\n" + Pass());
    pmShader_Reload(glow);
    // The new file has no technique called Default, so its one technique, Renamed, takes entry 1.
    EXPECT_STREQ(pmShader_GetTechniqueName(glow, 1), "Renamed");
    // The pointer stays the same over a reload, so code that holds it need not look the shader up
    // again.
    EXPECT_EQ(pmShader_ReloadByName("glow"), glow);

    // The file goes: the shader stays as it was.
    files.Remove("fx/glow.shader.w32");
    {
        twLogCapture log;
        pmShader_Reload(glow);
        EXPECT_NE(log.Text().find("pmShader_Reload couldn't find the shader file, shader \"glow\" unchanged."),
                  std::string::npos);
    }
    EXPECT_STREQ(pmShader_GetTechniqueName(glow, 1), "Renamed");
    // The shader is not just still listed under its old technique name: it can be made current and
    // its pass set up.
    pmShader_SetCurrent(glow);
    EXPECT_EQ(pmShaderW32DX9_SetupPass(0), 1);
    pmShader_SetCurrent(nullptr);
    pmShader_Destroy(glow);
    // The slot is released after the shader that was loaded through it is gone. The load root is
    // global, so it is then moved off the released slot for the tests that follow.
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

TEST(PmShaderRemap, TheRemapHookNamesTheShader)
{
    // A plain TEST has no fixture to do this, so it empties the map and sets and unsets both hooks
    // itself.
    s_files.clear();
    s_files["real.shader.w32"] = "technique Default\npass P\n" + Pass();
    pmShader_SetLoadHook(MapHook);
    // The hook returns either a string literal or the pointer it was given, so there is no string
    // for the caller to free.
    pmShader_SetNameRemapHook([](const char* name) { return std::strcmp(name, "alias") == 0 ? "real" : name; });
    pmShader* shader = pmShader_Load("alias");
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(pmShader_GetName(shader), "real");
    // The record is kept under the remapped name. Loading "real" therefore finds the shader loaded
    // as "alias" and adds a reference instead of making a second record, hence the two Destroy
    // calls.
    EXPECT_EQ(pmShader_Load("real"), shader);
    pmShader_Destroy(shader);
    pmShader_Destroy(shader);
    pmShader_SetNameRemapHook(nullptr);
    pmShader_SetLoadHook(nullptr);
}

// ---------------------------------------------------------------------------
// On GL: compiling, binding uniforms to symbols, and the change-tracked flush.

namespace
{
// Adds a headless GL device, the symbol table and the matrix stack to the hooked loader. Tests in
// it begin with PM_SKIP_WITHOUT_GL(Ready()), so a machine without GL skips them.
class PmShaderGL : public PmShaderHooked
{
protected:
    void SetUp() override
    {
        // Hook and file map first, then the device, then the two tables; TearDown goes the other
        // way.
        PmShaderHooked::SetUp();
        m_control = new pmTestControl(pmBackEnd_Headless, 16, 16);
        pmShaderSymbols_Startup(1024);
        pmMatrixStack_Startup(8);
    }
    void TearDown() override
    {
        // The current shader is let go while the device and symbols still exist. gtest also runs
        // TearDown after a skip or a failed assertion in the body, so a test that stopped early is
        // unset here too.
        pmShader_SetCurrent(nullptr);
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
        // The control is a pointer so that it can be destroyed at this point, after the tables and
        // before the base class counts the loaded shaders.
        delete m_control;
        PmShaderHooked::TearDown();
    }
    // Both conditions are needed: the control may have been made without GL functions to call, or
    // not made at all.
    bool Ready() const { return m_control->Get() != nullptr && pmGL_IsAvailable(); }

    pmTestControl* m_control = nullptr;
};

// The value of a uniform of the current shader's first pass.
std::vector<float> Uniform(const char* name, int count)
{
    // Needs a current shader. The count must cover the whole uniform, since GL writes 4 floats for
    // a vec4 and 16 for a mat4 into the buffer. Integer values such as a sampler's unit come back
    // converted to float.
    const GLuint program = pmShader_GetProgram(pmShader_GetCurrent(), 0);
    // GL gives location -1 for a uniform that does not exist or that the linker dropped. The
    // buffer then keeps its -99s, a value no test sets, so a comparison fails instead of passing
    // by chance.
    std::vector<float> value(size_t(count), -99.0f);
    const GLint location = pmGL.GetUniformLocation(program, name);
    if (location >= 0)
        pmGL.GetUniformfv(program, location, value.data());
    return value;
}

// Shaders with this text must read both uniforms, as "g_Tint + g_Other" does; GL may drop an
// unused one, and the counts of two would no longer hold.
const char k_tintFragment[] = "uniform vec4 g_Tint;\nuniform vec4 g_Other;\n";
}  // namespace

// A failed compile is reported twice, once for the stage with the shader's name and once for the
// effect as a whole, and the load returns null.
TEST_F(PmShaderGL, ACompileErrorIsAFailedEffect)
{
    PM_SKIP_WITHOUT_GL(Ready());
    s_files["broken.shader.w32"] = "technique Default\npass P\n" + Pass("", "", "undefinedThing");
    twLogCapture log;
    EXPECT_EQ(pmShader_Load("broken"), nullptr);
    EXPECT_NE(log.Text().find("the fragment stage of \"broken\" does not compile"), std::string::npos);
    EXPECT_NE(log.Text().find("Failed to create fx shader \"broken\"!"), std::string::npos);
    // A technique that is not used must compile too.
    s_files["unused.shader.w32"] =
        "technique Default\npass P\n" + Pass() + "technique Spare\npass P\n" + Pass("", "", "nonsense");
    // Default is the technique that would be chosen and it compiles; Spare is what fails the load.
    // The capture still holds the messages about "broken", so the text looked for includes this
    // shader's name.
    EXPECT_EQ(pmShader_Load("unused"), nullptr);
    EXPECT_NE(log.Text().find("Failed to create fx shader \"unused\"!"), std::string::npos);
}

// Each program needs its own record of what it holds. A single changed mark on the symbol would be
// cleared by the first program's flush, and the second would keep an old value.
TEST_F(PmShaderGL, UnchangedValuesUploadOncePerProgramAndChangesReachEachProgram)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // The same text under two names gives two separate programs that read the same two symbols.
    const std::string body = "technique Default\npass P\n" + Pass("", k_tintFragment, "g_Tint + g_Other");
    s_files["a.shader.w32"] = body;
    s_files["b.shader.w32"] = body;
    pmShader* a = pmShader_Load("a");
    pmShader* b = pmShader_Load("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Uniform names are symbol names, whatever their case.
    const pmShaderSymbolId tint = pmShaderSymbols_GetId("G_TINT");
    // Symbol ids belong to names and not to shaders, so one set call below serves both a and b.
    const pmShaderSymbolId other = pmShaderSymbols_GetId("g_other");
    EXPECT_EQ(pmShader_GetShaderSymbolCount(a), 2);
    pmShaderSymbolId_SetVector4D(tint, 1, 0, 0, 1);
    pmShaderSymbolId_SetVector4D(other, 0, 0, 0, 0);

    pmShader_SetCurrent(a);
    // The upload count is a running total, so the checks work on differences and take the start
    // again before each part.
    uint64_t before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    // A new program holds neither value, so both vectors go up, the zero one included.
    EXPECT_EQ(pmShader_GetUploadCount() - before, 2u);
    before = pmShader_GetUploadCount();
    pmShaderSymbolId_SetVector4D(tint, 1, 0, 0, 1);  // the same value again
    pmShaderW32DX9_Flush();
    pmShaderW32DX9_Flush();
    // Setting an equal value does not count as a change, and a second flush has nothing left to
    // send.
    EXPECT_EQ(pmShader_GetUploadCount(), before);
    pmShaderSymbolId_SetVector4D(tint, 0, 1, 0, 1);
    pmShaderW32DX9_Flush();
    // One vector changed, so one goes up; g_Other stays as the program has it.
    EXPECT_EQ(pmShader_GetUploadCount() - before, 1u);

    // Making the current shader current again sends nothing; a switch sends the other program
    // what it does not hold, and back again nothing.
    before = pmShader_GetUploadCount();
    pmShader_SetCurrent(a);
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount(), before);
    pmShader_SetCurrent(b);
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount() - before, 2u);
    before = pmShader_GetUploadCount();
    pmShader_SetCurrent(a);
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount(), before);
    // Reads the program itself: a still holds the green it was sent before the switch to b.
    EXPECT_EQ(Uniform("g_Tint", 4), (std::vector<float>{0, 1, 0, 1}));

    // A value changed and sent while the other program was current still reaches this one.
    pmShader_SetCurrent(b);
    // Blue is set and flushed with b current, while a still holds green. When a is current again,
    // its next flush has to send the one vector that differs, g_Tint.
    pmShaderSymbolId_SetVector4D(tint, 0, 0, 1, 1);
    pmShaderW32DX9_Flush();
    pmShader_SetCurrent(a);
    before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount() - before, 1u);
    EXPECT_EQ(Uniform("g_Tint", 4), (std::vector<float>{0, 0, 1, 1}));
    pmShader_SetCurrent(nullptr);
    pmShader_Destroy(a);
    pmShader_Destroy(b);
}

TEST_F(PmShaderGL, AVectorBoundToTheViewIsUploadedWhenTheViewMoves)
{
    PM_SKIP_WITHOUT_GL(Ready());
    s_files["eye.shader.w32"] =
        "technique Default\npass P\n" + Pass("", "uniform vec4 g_EyeDirection;\n", "g_EyeDirection");
    pmShader* eye = pmShader_Load("eye");
    ASSERT_NE(eye, nullptr);
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_EyeDirection");
    // The symbol keeps the world-space vector and the transform to apply to it. What goes up is
    // the view-space result, so the upload depends on the camera as well as on the symbol.
    pmShaderSymbolId_SetVector4D(id, 0, 0, 1, 0, pmShaderSymbolTransform_WorldToView, 0);
    pmViewport* viewport = pmViewport_Create();
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmShader_SetCurrent(eye);
    pmShaderW32DX9_Flush();
    uint64_t before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    // Same camera and same vector: the transformed result is unchanged and nothing is sent.
    EXPECT_EQ(pmShader_GetUploadCount(), before);
    pmViewport_EndRender(viewport);

    // The camera turns: nobody sets the symbol, yet it goes up again.
    maMatrix4x4 camera = maMatrix4x4_Identity;
    // A quarter turn about y: the camera's z axis, row 2 of the matrix, now points along world x.
    // The world direction (0, 0, 1) therefore has other view coordinates than before, and there is
    // a real change to upload.
    camera.m[0][0] = 0.0f;
    camera.m[0][2] = -1.0f;
    camera.m[2][0] = 1.0f;
    camera.m[2][2] = 0.0f;
    pmViewport_SetCameraMatrix(viewport, camera);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    // Counted from after BeginRender, so the one upload expected belongs to the flush.
    before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount() - before, 1u);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmShader_Destroy(eye);
}

TEST_F(PmShaderGL, TextureParametersBindToTheNameBeforeTheCutMark)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // The body reads all four uniforms, which keeps the linker from dropping one and changing the
    // symbol count.
    s_files["layers.shader.w32"] = "technique Default\npass P\n" +
                                   Pass("uniform sampler2D m_height__PMTEX_vs;\n",
                                        "uniform sampler2D m_pmDiffuseTexture__PMTEX_layer0;\nuniform int g_Mode;\n"
                                        "uniform bool g_Flag;\n",
                                        "texture(m_pmDiffuseTexture__PMTEX_layer0, vec2(0.5)) * float(g_Mode) * "
                                        "float(g_Flag)",
                                        // The vertex stage reads its texture too.
                                        "a_position + texture(m_height__PMTEX_vs, vec2(0.5))");
    pmShader* shader = pmShader_Load("layers");
    ASSERT_NE(shader, nullptr);
    // Loading has already made the symbols, so they are found without pmShaderSymbols_GetId. The
    // name is cut where "__PMTEX" begins: m_height__PMTEX_vs becomes m_height, and the lookup
    // ignores case. The uncut name is not a symbol and gives -1.
    const pmShaderSymbolId diffuse = pmShaderSymbolName_Find("m_pmdiffusetexture");
    const pmShaderSymbolId height = pmShaderSymbolName_Find("m_height");
    ASSERT_GE(diffuse, 0);
    ASSERT_GE(height, 0);
    EXPECT_EQ(pmShaderSymbolName_Find("m_pmDiffuseTexture__PMTEX_layer0"), -1);
    // Booleans, then integers, then textures, then vectors.
    ASSERT_EQ(pmShader_GetShaderSymbolCount(shader), 4);
    EXPECT_EQ(pmShader_GetShaderSymbolId(shader, 0), pmShaderSymbolName_Find("g_flag"));
    EXPECT_EQ(pmShader_GetShaderSymbolId(shader, 1), pmShaderSymbolName_Find("g_mode"));
    const pmShaderSymbolId t0 = pmShader_GetShaderSymbolId(shader, 2);
    const pmShaderSymbolId t1 = pmShader_GetShaderSymbolId(shader, 3);
    // The two textures follow the boolean and the integer, but their order between themselves is
    // left open.
    EXPECT_TRUE((t0 == diffuse && t1 == height) || (t0 == height && t1 == diffuse));
    twLogCapture log;
    // Valid indices are 0 to 3 here. One past the end gives -1, and a null shader gives -1 for an
    // id and 0 for the count.
    EXPECT_EQ(pmShader_GetShaderSymbolId(shader, 4), -1);
    EXPECT_EQ(pmShader_GetShaderSymbolId(nullptr, 0), -1);
    EXPECT_EQ(pmShader_GetShaderSymbolCount(nullptr), 0);

    // Integers and booleans go up through the flush like vectors.
    pmShaderSymbolId_SetInteger(pmShaderSymbolName_Find("g_mode"), 2);
    pmShaderSymbolId_SetBoolean(pmShaderSymbolName_Find("g_flag"), 1);
    // With both texture symbols cleared, the 2 uploads expected further down are the integer and
    // the boolean.
    pmShaderSymbolId_Clear(diffuse);
    pmShaderSymbolId_Clear(height);
    pmShader_SetCurrent(shader);
    // Taken after the shader is made current, so anything that call may send stays out of the
    // count.
    const uint64_t before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    EXPECT_EQ(pmShader_GetUploadCount() - before, 2u);
    pmShader_SetCurrent(nullptr);
    pmShader_Destroy(shader);
}

TEST_F(PmShaderGL, OverFiveHundredTwelveParametersOfAKindBindTheFirst512)
{
    PM_SKIP_WITHOUT_GL(Ready());
    std::string uniforms;
    // Starting from "0.0" lets each turn append " + g_wN" and still gives a valid expression.
    // Reading all 515 uniforms keeps them active, so the loader meets more than its limit of 512.
    std::string sum = "0.0";
    for (int i = 0; i < 515; ++i)
    {
        uniforms += "uniform float g_w" + std::to_string(i) + ";\n";
        sum += " + g_w" + std::to_string(i);
    }
    s_files["wide.shader.w32"] = "technique Default\npass P\n" + Pass("", uniforms, "vec4(" + sum + ")");
    twLogCapture log;
    pmShader* shader = pmShader_Load("wide");
    // A GL may refuse to link so many uniforms. That is a limit of the machine and skips the test;
    // a load that fails for another reason is caught by the assertion below.
    if (shader == nullptr && log.Text().find("does not link") != std::string::npos)
        GTEST_SKIP() << "this GL takes fewer than 515 float uniforms";
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(log.Text().find("found 515 float parameters in shader \"wide\"; only the first 512 are bound"),
              std::string::npos);
    // Of the 515 parameters, 3 are left unbound, and the load succeeds all the same.
    EXPECT_EQ(pmShader_GetShaderSymbolCount(shader), 512);
    pmShader_Destroy(shader);
}

TEST_F(PmShaderGL, ArraysAndMatricesReachTheirUniforms)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // The body reads the last element of both arrays. GL may report an array as no longer than its
    // highest used element, so reading g_Palette[2] and g_Bones[1] keeps the full 3 and 2.
    s_files["skin.shader.w32"] =
        "technique Default\npass P\n" +
        Pass("uniform vec4 g_Palette[3];\nuniform mat4 g_Bones[2];\nuniform mat4 g_pmWorldViewProjection;\n", "",
             "vec4(1.0)", "a_position * g_Bones[1] * g_pmWorldViewProjection + g_Palette[2]");
    pmShader* shader = pmShader_Load("skin");
    ASSERT_NE(shader, nullptr);
    // The shader also reads g_pmWorldViewProjection, which belongs to the symbols the library
    // keeps itself; they need the symbol table the fixture started.
    pmCommonShaderSymbols_Startup();
    const float palette[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_Palette"), palette, 3);
    const maMatrix4x4 bones[2] = {maMatrix4x4_Identity, maMatrix4x4_Identity};
    pmShaderSymbolId_SetMatrixArray(pmShaderSymbols_GetId("g_Bones"), bones, 2);
    pmShader_SetCurrent(shader);
    const uint64_t before = pmShader_GetUploadCount();
    pmShaderW32DX9_Flush();
    // An array counts as one upload whatever its length: the palette, the bones and the
    // world-view-projection make 3.
    EXPECT_EQ(pmShader_GetUploadCount() - before, 3u);
    pmShaderW32DX9_Flush();
    // The start is not taken again, so a total still at 3 means the second flush sent nothing.
    EXPECT_EQ(pmShader_GetUploadCount() - before, 3u);

    // What reached the program: the palette, and the row-vector matrix as it is stored.
    EXPECT_EQ(Uniform("g_Palette[2]", 4), (std::vector<float>{9, 10, 11, 12}));
    maMatrix4x4 translation = maMatrix4x4_Identity;
    // With row vectors the x translation is in row 3, column 0. The 5 is the one value that
    // differs from identity, so its place in the read-back shows how the matrix was laid out.
    translation.m[3][0] = 5.0f;
    const maMatrix4x4 moved[2] = {maMatrix4x4_Identity, translation};
    pmShaderSymbolId_SetMatrixArray(pmShaderSymbols_GetId("g_Bones"), moved, 2);
    pmShaderW32DX9_Flush();
    // GLSL's m[3][0] is column 3, row 0: the translation sits in the last column of v * M.
    EXPECT_EQ(Uniform("g_Bones[1]", 16)[3], 5.0f);
    pmShader_SetCurrent(nullptr);
    // These symbols were started on top of the symbol table, so they end before TearDown shuts
    // that table.
    pmCommonShaderSymbols_Shutdown();
    pmShader_Destroy(shader);
}

TEST_F(PmShaderGL, DirectVectorsAreSetByParameterName)
{
    PM_SKIP_WITHOUT_GL(Ready());
    s_files["direct.shader.w32"] = "technique Default\npass P\n" + Pass("", k_tintFragment, "g_Tint + g_Other");
    pmShader* shader = pmShader_Load("direct");
    ASSERT_NE(shader, nullptr);
    // The lookup gives a handle to a parameter of this shader, with -1 as the parameter when the
    // name is not found.
    const pmShaderVectorHandle found = pmPixelShaderVector4D_Find(shader, "g_Tint");
    EXPECT_GE(found.parameter, 0);
    const float value[4] = {1, 2, 3, 4};
    const uint64_t before = pmShader_GetUploadCount();
    pmPixelShaderVector4D_Set(found, value);
    // The value goes up in the Set call itself. No shader has been made current and no flush is
    // made, unlike values set through symbols.
    EXPECT_EQ(pmShader_GetUploadCount() - before, 1u);
    twLogCapture log;
    const pmShaderVectorHandle missing = pmVertexShaderVector4D_Find(shader, "g_Nothing");
    EXPECT_EQ(missing.parameter, -1);
    EXPECT_NE(log.Text().find("Shader parameter not found: direct, g_Nothing"), std::string::npos);
    // A handle that was not found may still be passed to Set, which logs the failure. The capture
    // covers both messages, the one from the lookup and the one from here.
    pmVertexShaderVector4D_Set(missing, value);
    EXPECT_NE(log.Text().find("pmVertexShaderVector4D_Set(): Failed in calling SetVector for shader symbol"),
              std::string::npos);
    pmShader_Destroy(shader);
}

// A texture symbol whose texture is destroyed draws with the white texture.
TEST_F(PmShaderGL, ADestroyedTextureIsDrawnWhite)
{
    PM_SKIP_WITHOUT_GL(Ready());
    pmTexture* texture = pmTexture_Create2D("doomed", 4, 4, 1, 1);
    ASSERT_NE(texture, nullptr);
    s_files["textured.shader.w32"] =
        "technique Default\npass P\n" +
        Pass("uniform mat4 g_pmWorldViewProjection;\n", "uniform sampler2D m_layer;\n", "texture(m_layer, vec2(0.5))",
             "a_position * g_pmWorldViewProjection");
    pmShader* shader = pmShader_Load("textured");
    ASSERT_NE(shader, nullptr);
    const pmShaderSymbolId layer = pmShaderSymbols_GetId("m_layer");
    // The symbol is given the texture and the texture is then destroyed, with the symbol not told.
    // It keeps its texture type, and the draw has to find something else to read.
    pmShaderSymbolId_SetTexture(layer, texture);
    pmTexture_Destroy(texture);
    EXPECT_EQ(pmShaderSymbolId_GetType(layer), pmShaderSymbolType_Texture);

    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    pmViewport* viewport = pmViewport_Create();
    // Red behind and a blue quad colour that the shader does not read: a white pixel can come from
    // neither, so it shows that the draw took place and what it sampled.
    pmViewport_SetClearColor(viewport, 1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmImmediate2D_SetShader(shader);
    pmTestDrawQuad2D(0.0f, 0.0f, 16.0f, 16.0f, 0xff0000ffu);
    pmImmediate2D_SetShader(nullptr);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    uint8_t rgba[4] = {};
    // The quad covers the 16 x 16 view, so the pixel at (8, 8) lies well inside it.
    ASSERT_TRUE(pmRenderControl_ReadPixels(8, 8, 1, 1, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{255, 255, 255, 255}));

    // The shader is unset and the immediate drawing shut down before the shader is destroyed.
    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmShader_Destroy(shader);
}

// A texture read past its right edge: the sampler given with the texture symbol decides
// whether the read clamps to the last column (green) or wraps to the first ones (red).
TEST_F(PmShaderGL, TheSymbolsSamplerDecidesHowATextureIsReadPastItsEdge)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // 4 x 4, the left two columns red and the right two green.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < 16; ++i)
    {
        // i % 4 is the column, so columns 2 and 3 are the right half. The bytes of an A8R8G8B8
        // pixel lie in memory as blue, green, red, alpha, which is why red is written at offset 2.
        const bool right = i % 4 >= 2;
        pixels[i * 4 + 0] = 0;
        pixels[i * 4 + 1] = right ? 255 : 0;
        pixels[i * 4 + 2] = right ? 0 : 255;
        pixels[i * 4 + 3] = 255;
    }
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    // The pixels are wrapped as a DDS file in memory, so the texture is made by the same call that
    // takes file data.
    ASSERT_TRUE(pmDds_Write(image, &file));
    pmTexture* texture = pmTexture_CreateFromMemory("halves", file.data(), file.size());
    ASSERT_NE(texture, nullptr);
    // The read is at u = 1.25. Clamped, it takes column 3, green. Wrapped, it becomes 0.25, and
    // 0.25 * 4 = 1.0 is the border of columns 0 and 1; linear filtering mixes those two, both red.
    // The result is thus a pure colour with either filter.
    s_files["edge.shader.w32"] = "technique Default\npass P\n" +
                                 Pass("uniform mat4 g_pmWorldViewProjection;\n", "uniform sampler2D m_layer;\n",
                                      "texture(m_layer, vec2(1.25, 0.5))", "a_position * g_pmWorldViewProjection");
    pmShader* shader = pmShader_Load("edge");
    ASSERT_NE(shader, nullptr);
    const pmShaderSymbolId layer = pmShaderSymbols_GetId("m_layer");
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    pmViewport* viewport = pmViewport_Create();
    // Blue is neither of the expected colours, so a draw that did not happen fails the clamped and
    // the wrapped rows alike.
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);

    // A copy has the same values at another address, so a sampler may not be recognised by its
    // address alone.
    const pmSamplerState ownClamp = pmSamplerState_LinearClamp;
    // The last two rows use earlier samplers again, so the change is also checked back to clamp
    // after a caller's own record and back to wrap after that.
    const struct
    {
        const char* name;
        const pmSamplerState* sampler;
        bool clamped;
    } cases[] = {
        {"linear clamp", &pmSamplerState_LinearClamp, true},
        {"linear wrap", &pmSamplerState_LinearWrap, false},
        {"point clamp", &pmSamplerState_PointClamp, true},
        {"own clamp record", &ownClamp, true},
        {"linear clamp again", &pmSamplerState_LinearClamp, true},
        {"linear wrap again", &pmSamplerState_LinearWrap, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Texture and sampler are set on the symbol together; the draw in the frame below picks
        // them up.
        pmShaderSymbolId_SetTextureWithSampler(layer, texture, c.sampler);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmImmediate2D_SetShader(shader);
        pmTestDrawQuad2D(0.0f, 0.0f, 16.0f, 16.0f, 0xffffffffu);
        pmImmediate2D_SetShader(nullptr);
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        uint8_t rgba[4] = {};
        ASSERT_TRUE(pmRenderControl_ReadPixels(8, 8, 1, 1, rgba));
        const std::vector<uint8_t> green = {0, 255, 0, 255};
        const std::vector<uint8_t> red = {255, 0, 0, 255};
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), c.clamped ? green : red);
    }

    // The symbol lets go of the texture before the texture is destroyed.
    pmShaderSymbolId_SetTexture(layer, nullptr);
    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmShader_Destroy(shader);
    pmTexture_Destroy(texture);
}

// One frame: a draw reads its texture on unit 0 with a sampler of its own (or makes a request of
// its own under a keeper), then a second draw's texture is set without one. It is read with the
// request standing for its draw when there is one, else with the frame's default (wrapping), and
// never with what the draw before left on the unit: a white-bordered or clamped sampler there had
// drawn its read past the edge white or green.
TEST_F(PmShaderGL, ATextureSetWithoutASamplerIsReadAlikeWhateverTheDrawBeforeLeftOnItsUnit)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // 4 x 4, the left two columns red and the right two green.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The vector starts as zeros, so the blue byte needs no write.
    for (size_t i = 0; i < 16; ++i)
    {
        const bool right = i % 4 >= 2;
        pixels[i * 4 + 1] = right ? 255 : 0;
        pixels[i * 4 + 2] = right ? 0 : 255;
        pixels[i * 4 + 3] = 255;
    }
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    pmTexture* texture = pmTexture_CreateFromMemory("halves", file.data(), file.size());
    ASSERT_NE(texture, nullptr);
    // The two shaders differ in the name of their texture uniform. Each has a symbol of its own,
    // so the sampler given with m_before is not attached to m_after, while the read at u = 1.25 is
    // the same in both.
    for (const char* name : {"before", "after"})
        s_files[std::string(name) + ".shader.w32"] =
            "technique Default\npass P\n" + Pass("uniform mat4 g_pmWorldViewProjection;\n",
                                                 std::string("uniform sampler2D m_") + name + ";\n",
                                                 std::string("texture(m_") + name + ", vec2(1.25, 0.5))",
                                                 "a_position * g_pmWorldViewProjection");
    pmShader* before = pmShader_Load("before");
    pmShader* after = pmShader_Load("after");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);

    // Red means the second draw wrapped and green that it clamped. The table refers to these two
    // vectors, so they have to outlive it.
    const std::vector<uint8_t> red = {255, 0, 0, 255};
    const std::vector<uint8_t> green = {0, 255, 0, 255};
    const pmSamplerState ownClamp = pmSamplerState_LinearClamp;
    // What is asked of unit 0 between the two draws.
    enum Request
    {
        None,     // nothing asked for the second draw
        Standing, // asked for it before it
        Cleared,  // asked, then cleared
    };
    // The rows without a request come before those that make one, so no request from an earlier
    // row can stand for them.
    const struct
    {
        const char* name;
        // Null in the keeper row, where the first texture too is set without a sampler.
        const pmSamplerState* first;  // the first draw's sampler, set with its texture
        bool keeper;                  // the first draw asks for a clamp of its own under a keeper
        Request request;
        // The sampler asked for between the draws; null when nothing is asked.
        const pmSamplerState* asked;
        const std::vector<uint8_t>& expected;
    } cases[] = {
        {"after a white-bordered clamp", &pmSamplerState_LinearBorderWhite, false, None, nullptr, red},
        {"after a clamp", &pmSamplerState_LinearClamp, false, None, nullptr, red},
        {"after a point clamp", &pmSamplerState_PointClamp, false, None, nullptr, red},
        {"after a wrap", &pmSamplerState_LinearWrap, false, None, nullptr, red},
        {"after a pass's own clamp under a keeper", nullptr, true, None, nullptr, red},
        {"its own clamp request after a wrap", &pmSamplerState_LinearWrap, false, Standing,
         &pmSamplerState_LinearClamp, green},
        {"its own clamp record after a border", &pmSamplerState_LinearBorderWhite, false, Standing, &ownClamp, green},
        {"a cleared clamp request", &pmSamplerState_LinearClamp, false, Cleared, &pmSamplerState_LinearClamp, red},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        if (c.first != nullptr)
            pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_before"), texture, c.first);
        else
            pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_before"), texture);
        {
            // The keeper's scope closes before the second draw. A clamp asked for inside it serves
            // the first draw and must be gone afterwards, so that row expects red. In the other
            // rows the keeper has nothing to undo.
            pmSamplerStateKeeper keeper(0, 1);
            if (c.keeper)
                pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
            pmImmediate2D_SetShader(before);
            pmTestDrawQuad2D(0.0f, 0.0f, 16.0f, 16.0f, 0xffffffffu);
        }
        // Made after the first draw, so it can apply to the second one only.
        if (c.request != None)
            pmSamplerState_Set(c.asked, 0);
        // A cleared request has to leave the default behind: the row asks for a clamp, clears it
        // and expects the wrapped red.
        if (c.request == Cleared)
            pmSamplerState_Clear(0);
        // Sets the texture without a sampler, which is the case being tested.
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_after"), texture);
        pmImmediate2D_SetShader(after);
        pmTestDrawQuad2D(0.0f, 0.0f, 16.0f, 16.0f, 0xffffffffu);
        pmImmediate2D_SetShader(nullptr);
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        uint8_t rgba[4] = {};
        ASSERT_TRUE(pmRenderControl_ReadPixels(8, 8, 1, 1, rgba));
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), c.expected);
    }

    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_before"), nullptr);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_after"), nullptr);
    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmShader_Destroy(before);
    pmShader_Destroy(after);
    pmTexture_Destroy(texture);
}

// A sampler is a pixel sampler when the fragment stage reads it and a vertex one when only the
// vertex stage does, whatever location the linker gave it: the only uniform of each program has
// location 0. A pixel sampler's unit is below 16, a vertex sampler's from 16.
TEST_F(PmShaderGL, ASamplersStageDecidesItsUnitAtAnyLocation)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // Both shaders have one uniform with the same name; the difference is the stage that reads it.
    const struct
    {
        const char* name;
        std::string source;
        bool pixel;
    } cases[] = {
        {"fragmentonly", Pass("", "uniform sampler2D m_only;\n", "texture(m_only, vec2(0.5))"), true},
        {"vertexonly", Pass("uniform sampler2D m_only;\n", "", "vec4(1.0)", "a_position + texture(m_only, vec2(0.5))"),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_files[std::string(c.name) + ".shader.w32"] = "technique Default\npass P\n" + c.source;
        pmShader* shader = pmShader_Load(c.name);
        ASSERT_NE(shader, nullptr);
        const GLuint program = pmShader_GetProgram(shader, 0);
        // Checked first, because the test means something only if both programs have the sampler
        // at location 0. With equal locations, a difference in unit must come from the stage.
        ASSERT_EQ(pmGL.GetUniformLocation(program, "m_only"), 0);
        pmShader_SetCurrent(shader);
        // Uniform() reads the current shader, so the shader is made current first, which is also
        // when its unit is in place.
        const std::vector<float> unit = Uniform("m_only", 1);
        EXPECT_EQ(unit[0] < 16.0f, c.pixel) << "unit " << unit[0];
        // Needed beside the check above: the -99 of a uniform that was not found is below 16 too
        // and would pass as a pixel sampler.
        EXPECT_GE(unit[0], 0.0f);
        pmShader_SetCurrent(nullptr);
        pmShader_Destroy(shader);
    }
}

// A program that writes only its first colour output leaves a second target as it was (GL would
// leave it undefined); one that writes both fills both, and the first again leaves it alone.
TEST_F(PmShaderGL, ATargetTheProgramDoesNotWriteKeepsItsValues)
{
    PM_SKIP_WITHOUT_GL(Ready());
    // Six vertices covering the view from their index, whatever the immediate quad's positions.
    const std::string vertex = "@vertex\n#version 330 core\nin vec4 a_position;\nvoid main()\n{\n"
                               "    const vec2 k[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),\n"
                               "                              vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));\n"
                               "    gl_Position = vec4(k[gl_VertexID % 6], 0.0, 1.0) + a_position * 0.0;\n}\n";
    // Declares one output, so a second colour target gets nothing from this program. The vertex
    // text adds a_position * 0.0 to keep the attribute in use without moving the corners.
    s_files["first.shader.w32"] = "technique Default\npass P\n" + vertex +
                                  "@fragment\n#version 330 core\nout vec4 o_colour;\nvoid main()\n{\n"
                                  "    o_colour = vec4(0.0, 1.0, 0.0, 1.0);\n}\n";
    // Writes the same green to the first output as the other shader, and yellow to the second.
    s_files["both.shader.w32"] = "technique Default\npass P\n" + vertex +
                                 "@fragment\n#version 330 core\nlayout(location = 0) out vec4 o_colour;\n"
                                 "layout(location = 1) out vec4 o_second;\nvoid main()\n{\n"
                                 "    o_colour = vec4(0.0, 1.0, 0.0, 1.0);\n    o_second = vec4(1.0, 1.0, 0.0, 1.0);\n}\n";
    pmShader* first = pmShader_Load("first");
    pmShader* twoOutputs = pmShader_Load("both");

    const pmTextureFormat argb = 11;
    const pmTargetParameters params = {16, 16, 2, {argb, argb, pmTextureFormat_None, pmTextureFormat_None},
                                       pmTextureFormat_None, 0, 0};
    // The target comes with the offscreen viewport, so the clean-up destroys the viewport and not
    // the target. The calls below pass on null instead of asserting, which lets the clean-up at
    // the end deal with whatever was made.
    pmViewport* viewport = pmViewport_CreateOffscreen(&params);
    pmTarget* target = viewport != nullptr ? pmViewport_GetTarget(viewport) : nullptr;
    pmTexture* colour = target != nullptr ? pmTarget_CreateMatchingColorTexture("colour", target, 0, 1) : nullptr;
    pmTexture* second = target != nullptr ? pmTarget_CreateMatchingColorTexture("second", target, 1, 1) : nullptr;
    // The second texture read back as the colour of a target of its own.
    const pmTargetParameters one = {16, 16, 1, {argb, pmTextureFormat_None, pmTextureFormat_None, pmTextureFormat_None},
                                    pmTextureFormat_None, 0, 0};
    // pmTarget_GetPixels takes no output number, so the second texture is read through another
    // target that has it as colour 0.
    pmTarget* reader = pmTarget_Create(&one, nullptr);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    if (first != nullptr && twoOutputs != nullptr && colour != nullptr && second != nullptr && reader != nullptr)
    {
        pmTarget_SetColorTexture(target, colour, 0);
        pmTarget_SetColorTexture(target, second, 1);
        // The same texture is now colour 1 of the drawn target and colour 0 of the reader; nothing
        // is copied.
        pmTarget_SetColorTexture(reader, second, 0);
        pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);
        // One frame: cleared or not, drawn with the shader or not; the second target's pixels.
        const auto frame = [&](bool clear, pmShader* shader, uint32_t* firstPixel) {
            // One buffer serves both reads: the first target's centre pixel is saved before the
            // second target's pixels overwrite it. A frame that fails returns an empty vector,
            // which the size checks or comparisons reject.
            std::vector<uint32_t> pixels(16 * 16);
            if (pmRenderControl_BeginRender() != 1)
                return std::vector<uint32_t>();
            pmViewport_BeginRender(viewport, clear ? uint32_t(pmClear_All) : 0u, 1.0f, 0);
            if (shader != nullptr)
            {
                pmImmediate2D_SetShader(shader);
                pmTestDrawQuad2D(0.0f, 0.0f, 16.0f, 16.0f, 0xffffffffu);
                pmImmediate2D_SetShader(nullptr);
            }
            // The render is ended before the pixels are read.
            pmViewport_EndRender(viewport);
            pmRenderControl_EndRender();
            if (pmTarget_GetPixels(target, pixels.data(), pixels.size() * 4) != 1)
                return std::vector<uint32_t>();
            *firstPixel = pixels[8 * 16 + 8];
            if (pmTarget_GetPixels(reader, pixels.data(), pixels.size() * 4) != 1)
                return std::vector<uint32_t>();
            return pixels;
        };
        uint32_t cleared = 0, green = 0, stillGreen = 0, greenAgain = 0;
        // A clear without a draw, to learn how blue reads back in the second target. Later frames
        // are compared with this reading, so the test does not depend on the channel order.
        const std::vector<uint32_t> clearedSecond = frame(true, nullptr, &cleared);
        ASSERT_EQ(clearedSecond.size(), 256u);
        const uint32_t blue = clearedSecond[0];
        EXPECT_EQ(clearedSecond, std::vector<uint32_t>(256, blue));
        // The first output only: the second target stays cleared.
        EXPECT_EQ(frame(true, first, &green), clearedSecond);
        // Shows that the draw did reach the first target; otherwise an untouched second target
        // would prove nothing.
        EXPECT_NE(green, cleared);
        // Both outputs: the second target takes the yellow everywhere.
        const std::vector<uint32_t> yellow = frame(true, twoOutputs, &stillGreen);
        ASSERT_EQ(yellow.size(), 256u);
        EXPECT_NE(yellow[0], blue);
        EXPECT_EQ(yellow, std::vector<uint32_t>(256, yellow[0]));
        // The first output is green in both programs, so adding a second one must not alter it.
        EXPECT_EQ(stillGreen, green);
        // The first output only again, over the yellow without a clear: the yellow stays.
        EXPECT_EQ(frame(false, first, &greenAgain), yellow);
        // Again a sign that the draw happened, this time without a clear before it.
        EXPECT_EQ(greenAgain, green);
        // Leaving a target out of a draw must not be done by way of a GL error.
        EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    }
    else
        ADD_FAILURE() << "shaders or targets not made";
    pmShader_SetCurrent(nullptr);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    // The targets go before the textures attached to them. Each object is checked for null because
    // the branch above is also left when one of them could not be made.
    if (reader != nullptr)
        pmTarget_Destroy(reader);
    if (viewport != nullptr)
        pmViewport_Destroy(viewport);
    for (pmTexture* texture : {colour, second})
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    for (pmShader* shader : {first, twoOutputs})
        if (shader != nullptr)
            pmShader_Destroy(shader);
}

// A draw's world-view-projection goes up when the programs do not hold it: not again for the
// same matrix, again after a flush of its own wrote the symbol's value at the same locations. With
// two passes every pass that reads the symbol takes the matrix (a pass 0 without it too), and a
// changed symbol goes to none of them while the matrix stands for it.
TEST_F(PmShaderGL, TheWorldViewProjectionGoesUpWhenTheProgramDoesNotHoldIt)
{
    PM_SKIP_WITHOUT_GL(Ready());
    const std::string pass = Pass("uniform mat4 g_pmWorldViewProjection;\n", "", "vec4(1.0)",
                                  "a_position * g_pmWorldViewProjection");
    s_files["one.shader.w32"] = "technique Default\npass P\n" + pass;
    // The two passes have the same text but are separate programs, each with its own copy of the
    // matrix.
    s_files["two.shader.w32"] = "technique Default\npass P\n" + pass + "pass Q\n" + pass;
    // Pass 0 has no matrix uniform, so pmShader_Apply has to find the symbol in pass 1 and not
    // stop at the first program.
    s_files["late.shader.w32"] =
        "technique Default\npass P\n" + Pass("", "", "vec4(1.0)", "a_position") + "pass Q\n" + pass;
    pmShader* one = pmShader_Load("one");
    pmShader* two = pmShader_Load("two");
    pmShader* late = pmShader_Load("late");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(late, nullptr);
    const pmShaderSymbolId symbol = pmShaderSymbols_GetId("g_pmWorldViewProjection");
    // Matrices by a value of their own; what GL holds is the transpose of the row-major floats.
    const auto matrix = [](float value) {
        // The value sits in m[3][0] of an identity matrix, so one float is enough to tell which
        // matrix a program holds.
        maMatrix4x4 m = maMatrix4x4_Identity;
        m.m[3][0] = value;
        return m;
    };
    const auto held = [](pmShader* shader, int32_t pass) {
        const GLuint program = pmShader_GetProgram(shader, pass);
        std::vector<float> value(16, -99.0f);
        pmGL.GetUniformfv(program, pmGL.GetUniformLocation(program, "g_pmWorldViewProjection"), value.data());
        // Float 3 of the column-major read-back is where the transpose puts m[3][0].
        return value[3];
    };
    // The symbol holds 7 while the applied matrices use 1 to 4, so a read-back tells a flush from
    // an Apply.
    pmShaderSymbolId_SetMatrix(symbol, matrix(7.0f), 0, 0);
    // Two counters, since the table expects a shader with one pass to upload through
    // UniformMatrix4fv and one with several through ProgramUniformMatrix4fv. Take() gives the
    // calls since the last Take().
    pmTestGLCalls<&pmGLFunctions::UniformMatrix4fv> uploads;
    pmTestGLCalls<&pmGLFunctions::ProgramUniformMatrix4fv> passUploads;
    // The steps build on each other and cannot be reordered. Shader one is given 2, then its flush
    // writes the symbol's 7, so applying 2 again needs an upload though 2 was the last matrix
    // applied. For shader two the symbol becomes 8 while matrix 1 stands: nothing is sent, and the
    // 8 shows up in both passes at its later flush.
    const struct
    {
        const char* step;
        pmShader* shader;
        float symbol;   // set first (0: left)
        float applied;  // 0: a flush of its own
        int uploads;
        float pass0;      // 0: the pass has no such uniform
        int passUploads;  // several passes: one a pass
        float pass1;
    } k_steps[] = {
        {"one: a matrix", one, 0.0f, 1.0f, 1, 1.0f, 0, 0.0f},
        {"one: the same matrix", one, 0.0f, 1.0f, 0, 1.0f, 0, 0.0f},
        {"one: another matrix", one, 0.0f, 2.0f, 1, 2.0f, 0, 0.0f},
        {"one: the symbol's flush", one, 0.0f, 0.0f, 1, 7.0f, 0, 0.0f},
        {"one: the matrix again", one, 0.0f, 2.0f, 1, 2.0f, 0, 0.0f},
        {"two: a matrix", two, 0.0f, 1.0f, 0, 1.0f, 2, 1.0f},
        {"two: the same matrix", two, 0.0f, 1.0f, 0, 1.0f, 0, 1.0f},
        {"two: the symbol changed", two, 8.0f, 1.0f, 0, 1.0f, 0, 1.0f},
        {"two: another matrix", two, 0.0f, 3.0f, 0, 3.0f, 2, 3.0f},
        {"two: the symbol's flush", two, 0.0f, 0.0f, 0, 8.0f, 2, 8.0f},
        {"two: the matrix again", two, 0.0f, 3.0f, 0, 3.0f, 2, 3.0f},
        {"late: a matrix", late, 0.0f, 4.0f, 0, 0.0f, 1, 4.0f},
        {"late: the same matrix", late, 0.0f, 4.0f, 0, 0.0f, 0, 4.0f},
    };
    for (const auto& step : k_steps)
    {
        // Making the shader current falls within the counted span, so a step with zero uploads
        // also requires that this call sends no matrix.
        pmShader_SetCurrent(step.shader);
        // A symbol value set here stays for the steps after it.
        if (step.symbol != 0.0f)
            pmShaderSymbolId_SetMatrix(symbol, matrix(step.symbol), 0, 0);
        if (step.applied == 0.0f)
            pmShaderW32DX9_Flush();
        else
        {
            const maMatrix4x4 m = matrix(step.applied);
            // Apply takes the 16 floats in row-major order as maMatrix4x4 stores them.
            ASSERT_TRUE(pmShader_Apply(&m.m[0][0])) << step.step;
        }
        EXPECT_EQ(uploads.Take(), step.uploads) << step.step;
        EXPECT_EQ(passUploads.Take(), step.passUploads) << step.step;
        // Pass 0 of "late" has no such uniform and so no location to read from.
        if (step.pass0 != 0.0f)
        {
            EXPECT_EQ(held(step.shader, 0), step.pass0) << step.step;
        }
        // Shader one has a single pass, so there is no pass 1 to ask for.
        if (step.shader != one)
        {
            EXPECT_EQ(held(step.shader, 1), step.pass1) << step.step;
        }
    }
    pmShader_SetCurrent(nullptr);
    for (pmShader* shader : {one, two, late})
        pmShader_Destroy(shader);
}

// A draw's uploads and index checks leave nothing in the pool in force while it draws (a game's
// pool goes before the shaders and buffers made outside it): what they record has its room already.
TEST_F(PmShaderGL, DrawingLeavesNothingInThePoolInForce)
{
    PM_SKIP_WITHOUT_GL(Ready());
    s_files["pooled.shader.w32"] =
        "technique Default\npass P\n" +
        Pass("uniform vec4 g_Palette[3];\nuniform mat4 g_Bones[2];\nuniform mat4 g_pmWorldViewProjection;\n",
             k_tintFragment, "g_Tint + g_Other", "a_position * g_Bones[1] * g_pmWorldViewProjection + g_Palette[2]");
    pmShader* shader = pmShader_Load("pooled");
    ASSERT_NE(shader, nullptr);
    // Indices 0 to 47. The ranges checked below start at 0 to 39 and take 6, so the last ends at
    // 39 + 6 = 45, inside the buffer.
    std::vector<uint16_t> indices(48);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i);
    // Made before the pool is pushed, as the shader is, so room the buffer needs for itself comes
    // from outside the pool.
    pmIndexBuffer* buffer = pmIndexBuffer_CreateFromData(48, pmIndexType_16Bit, indices.data());
    // The symbols' arrays are made here; in the pool only their values change.
    const float zeros[12] = {};
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_Palette"), zeros, 3);
    pmShaderSymbolId_SetMatrixArray(pmShaderSymbols_GetId("g_Bones"), nullptr, 2);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_Other"), 0, 0, 0, 0);
    pmShaderSymbolId_SetMatrix(pmShaderSymbols_GetId("g_pmWorldViewProjection"), maMatrix4x4_Identity);
    // Static because 256 KB is much to ask of a stack; the pool works inside this block.
    alignas(16) static char memory[256 * 1024];
    const int32_t pool = mem_CreateDlmallocPool("drawing test", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    // Asked before the starting figure is read. When it is false, the comparison at the end is
    // left out and the test checks just that the calls succeed.
    const bool kept = twPoolKeepsItsBlocks(pool);
    mem_PushPool(pool);
    // The figure to compare with, read with the pool in force and before the first call under
    // test.
    const size_t empty = mem_GetTotalCommit(pool);
    pmShader_SetCurrent(shader);
    // The palette, the tint and the matrix differ in each round, so there is something to upload
    // each time and not just in the first. The values are held in plain local arrays, which need
    // no allocation of their own.
    for (float value : {1.0f, 2.0f, 3.0f})
    {
        const float palette[12] = {value, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, value};
        pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_Palette"), palette, 3);
        const maMatrix4x4 bones[2] = {maMatrix4x4_Identity, maMatrix4x4_Identity};
        pmShaderSymbolId_SetMatrixArray(pmShaderSymbols_GetId("g_Bones"), bones, 2);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_Tint"), value, 0, 0, 1);
        maMatrix4x4 m = maMatrix4x4_Identity;
        m.m[3][0] = value;
        // Both upload paths run: Apply with the draw's matrix, then a flush that sends the
        // symbols' values.
        EXPECT_TRUE(pmShader_Apply(&m.m[0][0]));
        pmShaderW32DX9_Flush();
        // Forty different ranges a round, so that a record kept for each range would have to grow
        // if its room were not there already.
        for (uint32_t first = 0; first < 40; ++first)
        {
            uint32_t lowest = 0, highest = 0;
            EXPECT_TRUE(pmIndexBuffer_GetIndexRange(buffer, first, 6, &lowest, &highest));
        }
    }
    // Read straight after the last call, before the pool is popped.
    const size_t after = mem_GetTotalCommit(pool);
    mem_PopPool();
    if (kept)
    {
        EXPECT_EQ(after, empty);
    }
    pmShader_SetCurrent(nullptr);
    pmIndexBuffer_Destroy(buffer);
    pmShader_Destroy(shader);
    // The pool goes last, after the shader and the buffer that were used while it was in force.
    mem_DestroyPool(pool);
}
