/*
 * Loads text shaders into GL programs and feeds their uniforms from named shader symbols. A load
 * expands includes, splits the text into techniques and passes, compiles them and records one
 * parameter per uniform name; the shader then sits in a dictionary under a reference count. For a
 * draw, pmShader_SetCurrent picks the shader, pmShader_Apply or the pass setup makes a program
 * current, and the flush asks the symbols for values and uploads those that differ from the bytes
 * last sent. The current shader, the bound program and the transform counters are shared by the
 * whole module.
 */
#include "PM_Shader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "PM_VertexDecl.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

namespace
{
// One bound parameter: the symbol it reads and its uniform location in each pass.
struct ShParam
{
    // Identifies the parameter within its kind: passes that use the same name share one record.
    std::string uniform;  // the GLSL name (arrays without "[0]")
    std::string symbol;   // the symbol name (texture names cut before "__PMTEX")
    // Negative when no symbol feeds the uniform; the flush then leaves it alone.
    pmShaderSymbolId id;
    // Indexed by pass, -1 where that pass's program does not have the uniform.
    std::vector<GLint> locations;
    GLenum glType;
    int32_t columns;   // vectors: 1..4
    // Later code tells matrices from vectors by this field alone.
    int32_t rows;      // vectors: 1, matrices 4
    int32_t elements;  // array size (1 for a single value)
    int32_t vertexSampler;  // textures: vertex sampler 0..3, or -1
    int32_t pixelSampler;   // textures: pixel sampler 0..15, or -1
    // The bytes the programs hold since the last upload (in the context of sentGeneration, none
    // known in another): the same value again is not sent. Its room is taken when the shader is
    // loaded (a draw allocates nothing: the pool in force then may go before the shader).
    mutable std::vector<uint8_t> sent;
    // Set to 0 to forget the record when a value was too large to keep.
    mutable uint32_t sentGeneration = 0;
};

// The values index ShTechnique::params and the table of kind names in ShBindTechnique, so a new
// kind needs a place in both.
enum ShKind : int32_t
{
    ShKind_Boolean = 0,
    ShKind_Integer,
    ShKind_Texture,
    ShKind_Vector,
    ShKind_Count
};

// A default-constructed technique is the empty state: ShFreeTechnique returns to it, and ShInUse
// refuses a technique whose present flag is false.
struct ShTechnique
{
    bool present = false;
    std::string name;
    // Taken from the source text, so it is set even when programs stays empty without GL.
    int32_t passCount = 0;
    std::vector<GLuint> programs;  // one per pass; empty without GL
    std::vector<uint32_t> outputs; // each pass's colour outputs, bit n for location n
    std::vector<ShParam> params[ShKind_Count];
    // An index into params[ShKind_Vector], -1 when no matrix of that name exists.
    int32_t worldViewProjectionParam = -1;  // the vector parameter of the symbol overridden by apply
    // The symbol generation for which the ids were looked up; ShFlush looks them up again when it
    // has moved on.
    uint32_t generation = 0;
};

// The stage texts of one pass, copied out of the expanded file so that they do not depend on its
// buffer.
struct ShPassSource
{
    std::string name;
    std::string vertex;
    std::string fragment;
};

// A technique as parsed, before GL is involved. The name is empty when the file has no technique
// line ahead of its passes or stages.
struct ShTechniqueSource
{
    std::string name;
    std::vector<ShPassSource> passes;
};
}  // namespace

// Freed by pmShader_Destroy when the last reference goes. The record keeps its address through a
// reload, so callers' pointers stay valid while the programs inside are replaced.
struct pmShader
{
    std::string name;
    int32_t refCount;
    // Set once the needed techniques are built; false after a reload that failed, and then nothing
    // can be drawn with the shader.
    bool hasEffect;
    ShTechnique entries[2];  // 0 shader model 2, 1 shader model 3
};

namespace
{
// Has one place per loaded shader, not per reference; a shader is added after a successful build
// and removed by its last destroy.
std::vector<pmShader*> s_shDictionary;  // newest last
// Holds no reference; pmShader_Destroy clears it when this shader is freed.
pmShader* s_shCurrent = nullptr;
pmShaderLoadHook s_shLoadHook = nullptr;
pmShaderNameRemapHook s_shRemapHook = nullptr;
int32_t s_shLoadRoot = 1000;  // unset: reads as 2
// Counts uploaded values, not GL calls: a value sent to three passes adds 1.
uint64_t s_shUploads = 0;
// 0 means not known, which makes the next ShUseProgram bind for certain.
GLuint s_shBoundProgram = 0;  // the program this module last made current

// The flush's transform caches.
uint32_t s_shLocalCount = 0;
// These counts are compared with the transform module's change counts; a difference means the
// matrix was set since the last flush.
uint32_t s_shViewCount = 0;
uint32_t s_shProjectionCount = 0;
maMatrix4x4 s_shLocalToWorld = maMatrix4x4_Identity;

const char k_shExtension[] = ".shader.w32";
const char k_shVertexMarker[] = "@vertex";
const char k_shFragmentMarker[] = "@fragment";
const char k_shTextureCut[] = "__PMTEX";
const char k_shWorldViewProjection[] = "g_pmWorldViewProjection";
// The limit holds per kind and technique, not for the shader as a whole.
const size_t k_shMaxParams = 512;
const size_t k_shDictionaryEntries = 512;
const int32_t k_shMaxIncludeDepth = 16;

int32_t ShRoot()
{
    return s_shLoadRoot == 1000 ? 2 : s_shLoadRoot;
}

// The path of a file under the load root; empty (logged) when the root holds no path.
std::string ShRootPath(const char* name, const char* extension, const char* shader)
{
    const char* root = sfFileManager_GetPath(ShRoot());
    if (root == nullptr)
    {
        crLog_Error("pmShader_Load - the shader load root (path slot %d) holds no path; \"%s\" is not read\n", ShRoot(),
                    shader);
        return std::string();
    }
    std::string path = root;
    // Adds a separator unless the root ends in one: root "data" and name "sky" with the shader
    // extension give "data/sky.shader.w32".
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    path += extension;
    return path;
}

// Reads a whole file; false when it cannot be opened or read.
bool ShReadPath(const std::string& path, std::string* text)
{
    fiHandle* file = fiOpen(path.c_str(), fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
        return false;
    const uint64_t size = fiGetSize(file);
    // Files of 64 MiB (67108864 bytes) or more are refused before memory is taken for them.
    bool ok = size < (64u << 20);
    if (ok)
    {
        text->resize(size_t(size));
        // An empty file counts as read; otherwise a short read is a failure.
        ok = size == 0 || fiRead(file, text->data(), text->size()) == text->size();
    }
    fiClose(file);
    if (!ok)
        crLog_Error("pmShader_Load - cannot read the shader file \"%s\"\n", path.c_str());
    return ok;
}

// A file of the shader (through the hook when allowed and set); false when missing.
bool ShReadFile(const char* name, const char* extension, const char* shader, bool useHook, std::string* text,
                std::string* path)
{
    // A set hook replaces the disk entirely: when it finds nothing, the load root is not tried.
    if (useHook && s_shLoadHook != nullptr)
    {
        size_t size = 0;
        char* data = s_shLoadHook(name, extension, &size);
        *path = std::string(name) + extension;
        // The path is filled in before this test so that the caller can name the file in its
        // message.
        if (data == nullptr)
            return false;
        text->assign(data, size);
        // The hook hands over ownership, so its buffer must come from new[].
        delete[] data;
        return true;
    }
    *path = ShRootPath(name, extension, shader);
    // An empty path means that ShRootPath has already logged the reason.
    return !path->empty() && ShReadPath(*path, text);
}

// Replaces every "#include" line by its file, recursively; false (logged) on a missing
// file or a cycle.
bool ShExpandIncludes(const std::string& text, const char* shader, bool useHook, std::vector<std::string>* stack,
                      std::string* out)
{
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        const size_t lineEnd = end == std::string::npos ? text.size() : end;
        // Blanks may stand before the directive; other lines are copied through with their
        // indentation.
        size_t p = at;
        while (p < lineEnd && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (text.compare(p, 8, "#include") == 0)
        {
            const size_t open = text.find_first_of("\"<", p + 8);
            // The closing mark must lie on the same line, otherwise a quote further down the file
            // would be taken for it.
            const size_t close = open < lineEnd ? text.find_first_of("\">", open + 1) : std::string::npos;
            if (open >= lineEnd || close == std::string::npos || close >= lineEnd)
            {
                crLog_Error("pmShader_Load() cannot read an #include line of shader \"%s\"\n", shader);
                return false;
            }
            const std::string name = text.substr(open + 1, close - open - 1);
            // The stack holds the chain of files being expanded, not those already done. A file
            // may thus be included twice side by side, and its text then appears twice.
            if (std::find(stack->begin(), stack->end(), name) != stack->end())
            {
                crLog_Error("pmShader_Load() refused shader \"%s\": \"%s\" includes itself\n", shader, name.c_str());
                return false;
            }
            // Sixteen names on the stack are allowed; an include inside the sixteenth file is
            // refused.
            if (int32_t(stack->size()) >= k_shMaxIncludeDepth)
            {
                crLog_Error("pmShader_Load() refused shader \"%s\": includes nest deeper than %d at \"%s\"\n", shader,
                            k_shMaxIncludeDepth, name.c_str());
                return false;
            }
            std::string included;
            std::string path;
            // The name in an include line carries its own extension, so an empty one is passed.
            if (!ShReadFile(name.c_str(), "", shader, useHook, &included, &path))
            {
                crLog_Error("pmShader_Load() cannot find \"%s\", included by shader \"%s\"\n", path.c_str(), shader);
                return false;
            }
            // Pushed around the recursion alone, so the stack is back to the caller's chain before
            // the next line is looked at.
            stack->push_back(name);
            const bool ok = ShExpandIncludes(included, shader, useHook, stack, out);
            stack->pop_back();
            if (!ok)
                return false;
            // Without this newline, the line after the include would be joined to the last line of
            // a file that does not end in one, and a marker there would no longer start a line.
            if (!out->empty() && out->back() != '\n')
                out->push_back('\n');
        }
        else
            out->append(text, at, lineEnd - at + (end == std::string::npos ? 0 : 1));
        // Whatever follows the file name on an include line is dropped with it.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

// Whether the line starts with the keyword and a blank; rest receives the trimmed word after it.
bool ShKeywordLine(const std::string& text, size_t at, size_t lineEnd, const char* keyword, std::string* rest)
{
    const size_t length = std::strlen(keyword);
    // The keyword has to start in the first column and be followed by a blank: "passthrough" is no
    // pass line, and neither is an indented "pass A".
    if (lineEnd - at <= length || text.compare(at, length, keyword) != 0 ||
        (text[at + length] != ' ' && text[at + length] != '\t'))
        return false;
    size_t b = at + length;
    while (b < lineEnd && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    size_t e = lineEnd;
    // Also strips the carriage return of files with CRLF line ends, which would otherwise become
    // part of the name and break the comparison with "Default".
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r'))
        --e;
    *rest = text.substr(b, e - b);
    return true;
}

// Splits the text into techniques and passes; false (logged) when a pass lacks a body.
bool ShParse(const std::string& text, const char* shader, std::vector<ShTechniqueSource>* techniques)
{
    // One technique or pass line: line is the offset where it starts, next the offset just after
    // it. For "technique Default" followed by "pass A", the first mark is 0 and 18, and the second
    // starts at 18.
    struct Mark
    {
        size_t line;
        size_t next;
        bool technique;
        std::string name;
    };
    std::vector<Mark> marks;
    // First collects the marks, then cuts the text between them, so that a body can end at the
    // following mark of either sort.
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        const size_t lineEnd = end == std::string::npos ? text.size() : end;
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string word;
        if (ShKeywordLine(text, at, lineEnd, "technique", &word))
            marks.push_back({at, next, true, word});
        else if (ShKeywordLine(text, at, lineEnd, "pass", &word))
            marks.push_back({at, next, false, word});
        at = next;
    }
    // Text that does not begin with a technique gets an unnamed one at offset 0. A file with no
    // marks at all becomes a single technique with one pass over the whole text; when a pass line
    // comes first, the text ahead of it is dropped.
    if (marks.empty() || !marks.front().technique)
        marks.insert(marks.begin(), Mark{0, 0, true, std::string()});
    for (size_t i = 0; i < marks.size(); ++i)
    {
        if (marks[i].technique)
        {
            techniques->push_back(ShTechniqueSource{marks[i].name, {}});
            // A technique without pass lines is one pass.
            if (i + 1 < marks.size() && !marks[i + 1].technique)
                continue;
        }
        // The body runs from the end of this mark's line to the start of the next mark, or to the
        // end of the text.
        const size_t begin = marks[i].next;
        const size_t stop = i + 1 < marks.size() ? marks[i + 1].line : text.size();
        const char* vertex = nullptr;
        const char* fragment = nullptr;
        size_t vertexSize = 0;
        size_t fragmentSize = 0;
        // Exists in either case: the first mark is a technique, so a pass has one to join.
        ShTechniqueSource& technique = techniques->back();
        const std::string passName = marks[i].technique ? std::string() : marks[i].name;
        if (!pmShader_SplitSource(text.data() + begin, stop - begin, &vertex, &vertexSize, &fragment, &fragmentSize))
        {
            crLog_Error("pmShader_Load - \"%s\" lacks a \"%s\" or \"%s\" section in technique \"%s\"\n", shader,
                        k_shVertexMarker, k_shFragmentMarker, technique.name.c_str());
            return false;
        }
        technique.passes.push_back(
            ShPassSource{passName, std::string(vertex, vertexSize), std::string(fragment, fragmentSize)});
    }
    return true;
}

// Finds a marker line; the body follows the end of that line.
const char* ShFindMarker(const char* text, const char* end, const char* marker)
{
    const size_t length = std::strlen(marker);
    for (const char* line = text; line < end;)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        if (lineEnd == nullptr)
            lineEnd = end;
        // A prefix match at the start of a line, so blanks or a comment may follow the marker. The
        // start of the line is returned because it also ends the body of the other stage.
        if (size_t(lineEnd - line) >= length && std::memcmp(line, marker, length) == 0)
            return line;
        line = lineEnd + 1;
    }
    return nullptr;
}

// The end of the text is returned when the line is the last one, which the caller sees as an empty
// body.
const char* ShLineAfter(const char* line, const char* end)
{
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    return lineEnd == nullptr ? end : lineEnd + 1;
}

// Returns 0 after logging the driver's message, with the shader object already deleted, so the
// caller has nothing to clean up for a failed stage.
GLuint ShCompileStage(GLenum stage, const std::string& body, const char* name)
{
    const GLuint shader = pmGL.CreateShader(stage);
    const GLchar* sources[] = {body.data()};
    // Passed explicitly, so the length comes from the string and not from a terminator.
    const GLint lengths[] = {GLint(body.size())};
    pmGL.ShaderSource(shader, 1, sources, lengths);
    pmGL.CompileShader(shader);
    GLint ok = 0;
    pmGL.GetShaderiv(shader, PM_GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        pmGL.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        crLog_Error("pmShader_Load - the %s stage of \"%s\" does not compile: %s\n",
                    stage == PM_GL_VERTEX_SHADER ? "vertex" : "fragment", name, log);
        pmGL.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// The colour outputs a linked program writes: bit n for location n (0 to 3).
uint32_t ShProgramOutputs(GLuint program)
{
    GLint count = 0;
    pmGL.GetProgramInterfaceiv(program, PM_GL_PROGRAM_OUTPUT, PM_GL_ACTIVE_RESOURCES, &count);
    uint32_t outputs = 0;
    for (GLint index = 0; index < count; ++index)
    {
        const GLenum property = PM_GL_LOCATION;
        GLint location = -1;
        pmGL.GetProgramResourceiv(program, PM_GL_PROGRAM_OUTPUT, GLuint(index), 1, &property, 1, nullptr, &location);
        // Outputs at locations 0 and 2 give the mask 5; outputs without a location report -1 and
        // are left out.
        if (location >= 0 && location < 4)
            outputs |= 1u << location;
    }
    return outputs;
}

// Compiles both stages and links them; 0 on failure, with the objects made so far deleted.
// Attribute locations are fixed by usage, so vertex data can be set up without asking the program.
GLuint ShBuildProgram(const ShPassSource& pass, const char* name)
{
    const GLuint vs = ShCompileStage(PM_GL_VERTEX_SHADER, pass.vertex, name);
    // The fragment stage is not tried when the vertex stage has failed, so fs is 0 in both cases.
    const GLuint fs = vs != 0 ? ShCompileStage(PM_GL_FRAGMENT_SHADER, pass.fragment, name) : 0;
    if (fs == 0)
    {
        if (vs != 0)
            pmGL.DeleteShader(vs);
        return 0;
    }
    const GLuint program = pmGL.CreateProgram();
    pmGL.AttachShader(program, vs);
    pmGL.AttachShader(program, fs);
    // Vertex components feed fixed attribute slots by usage.
    for (uint32_t usage = 0; usage < pmVertexUsage_Max; ++usage)
        if (const char* name = pmVertexUsage_GetAttributeName(usage))
            pmGL.BindAttribLocation(program, GLuint(pmVertexUsage_GetAttributeSlot(usage)), name);
    // Must follow the attribute bindings, which take effect at the next link.
    pmGL.LinkProgram(program);
    // GL keeps attached shaders until the program is deleted, so they can be given up here whether
    // or not the link succeeded.
    pmGL.DeleteShader(vs);
    pmGL.DeleteShader(fs);
    GLint ok = 0;
    pmGL.GetProgramiv(program, PM_GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        pmGL.GetProgramInfoLog(program, sizeof(log), nullptr, log);
        crLog_Error("pmShader_Load - \"%s\" does not link: %s\n", name, log);
        pmGL.DeleteProgram(program);
        return 0;
    }
    return program;
}

// Deletes the programs and returns the technique to its empty state. It also serves a half-built
// technique, since the programs are stored one by one as they are built.
void ShFreeTechnique(ShTechnique* technique)
{
    if (pmGL_IsAvailable())
        for (GLuint program : technique->programs)
            if (program != 0)
                pmGL.DeleteProgram(program);
    // GL may give a deleted program's number to a new one. If the old number stayed here,
    // ShUseProgram would take the new program for the current one and skip the bind.
    for (GLuint program : technique->programs)
        if (program == s_shBoundProgram)
            s_shBoundProgram = 0;
    *technique = ShTechnique();
}

// Classifies a uniform type; false for the types no symbol feeds.
bool ShClassify(GLenum type, ShKind* kind, int32_t* columns, int32_t* rows)
{
    *columns = 1;
    *rows = 1;
    // Types not listed, such as integer vectors and 3x3 matrices, are left unbound and keep what
    // the program gives them.
    switch (type)
    {
    case PM_GL_FLOAT: *kind = ShKind_Vector; return true;
    case PM_GL_FLOAT_VEC2: *kind = ShKind_Vector; *columns = 2; return true;
    case PM_GL_FLOAT_VEC3: *kind = ShKind_Vector; *columns = 3; return true;
    case PM_GL_FLOAT_VEC4: *kind = ShKind_Vector; *columns = 4; return true;
    case PM_GL_FLOAT_MAT4: *kind = ShKind_Vector; *columns = 4; *rows = 4; return true;
    case PM_GL_INT: *kind = ShKind_Integer; return true;
    case PM_GL_BOOL: *kind = ShKind_Boolean; return true;
    case PM_GL_SAMPLER_2D:
    case PM_GL_SAMPLER_3D:
    case PM_GL_SAMPLER_CUBE:
    case PM_GL_SAMPLER_2D_SHADOW: *kind = ShKind_Texture; return true;
    default: return false;
    }
}

// Looks the ids up by symbol name. Before the symbols are started each id becomes -1; a later
// generation makes ShFlush repeat the lookup.
void ShResolveIds(ShTechnique* technique)
{
    for (auto& params : technique->params)
        for (ShParam& param : params)
            param.id = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId(param.symbol.c_str()) : -1;
    technique->generation = pmShaderSymbols_GetGeneration();
}

// Binds every active uniform of the technique's programs to its symbol.
void ShBindTechnique(ShTechnique* technique, const char* shader)
{
    size_t dropped[ShKind_Count] = {};
    // Counted over the whole technique: a texture gets its sampler in the first pass that has it
    // and keeps it in the others.
    int32_t nextPixel = 0;
    int32_t nextVertex = 0;
    for (int32_t pass = 0; pass < int32_t(technique->programs.size()); ++pass)
    {
        const GLuint program = technique->programs[size_t(pass)];
        GLint count = 0;
        pmGL.GetProgramiv(program, PM_GL_ACTIVE_UNIFORMS, &count);
        for (GLint index = 0; index < count; ++index)
        {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            pmGL.GetActiveUniform(program, GLuint(index), sizeof(name), nullptr, &size, &type, name);
            ShKind kind;
            int32_t columns;
            int32_t rows;
            if (name[0] == '\0' || std::strncmp(name, "gl_", 3) == 0 || !ShClassify(type, &kind, &columns, &rows))
                continue;
            std::string uniform = name;
            // GL reports an array under the name of its first element: "weights[0]" is stored as
            // "weights", so that it can match a symbol.
            if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0)
                uniform.resize(uniform.size() - 3);
            const GLint location = pmGL.GetUniformLocation(program, uniform.c_str());
            if (location < 0)
                continue;  // a member of a uniform block
            std::vector<ShParam>& params = technique->params[kind];
            // A uniform known from an earlier pass keeps its type and size from there and gains
            // just a location.
            auto found = std::find_if(params.begin(), params.end(),
                                      [&](const ShParam& p) { return p.uniform == uniform; });
            if (found == params.end())
            {
                if (params.size() >= k_shMaxParams)
                {
                    // Counted for the message below; a dropped uniform is not fed by the flush.
                    ++dropped[kind];
                    continue;
                }
                ShParam param;
                param.uniform = uniform;
                param.symbol = uniform;
                param.id = -1;
                // One place per pass, all -1 until the pass in question is found to have the
                // uniform.
                param.locations.assign(size_t(technique->passCount), -1);
                param.glType = type;
                param.columns = columns;
                param.rows = rows;
                param.elements = size > 0 ? size : 1;
                param.vertexSampler = -1;
                param.pixelSampler = -1;
                if (kind == ShKind_Texture)
                {
                    // The rest of the name serves to tell uniforms apart: "sky__PMTEX0" and
                    // "sky__PMTEX1" are two parameters that both read the symbol "sky".
                    const size_t cut = uniform.find(k_shTextureCut);
                    if (cut != std::string::npos)
                        param.symbol.resize(cut);
                    // A sampler the fragment stage reads gets a pixel sampler, else a vertex one.
                    const GLenum props[2] = {PM_GL_REFERENCED_BY_VERTEX_SHADER, PM_GL_REFERENCED_BY_FRAGMENT_SHADER};
                    GLint referenced[2] = {0, 0};
                    pmGL.GetProgramResourceiv(program, PM_GL_UNIFORM, GLuint(index), 2, props, 2, nullptr, referenced);
                    // Pixel samplers are numbered 0 to 15 and vertex samplers 0 to 3 in the order
                    // found. A texture beyond that gets -1 in both fields and is not bound by the
                    // flush.
                    if (referenced[1] != 0 || referenced[0] == 0)
                        param.pixelSampler = nextPixel < 16 ? nextPixel++ : -1;
                    else
                        param.vertexSampler = nextVertex < 4 ? nextVertex++ : -1;
                }
                params.push_back(param);
                // The room below is reserved on the stored record, because a copied vector need
                // not keep the spare capacity of its source.
                found = params.end() - 1;
                // The most one upload sends: the elements' vectors (four floats in packing), matrices or an integer.
                found->sent.reserve(size_t(found->elements) * (rows == 4 ? 64u : 16u));
            }
            found->locations[size_t(pass)] = location;
            if (kind == ShKind_Texture)
            {
                // Vertex samplers are told apart by an offset of 256: vertex sampler 2 is passed
                // as 258, pixel sampler 2 as 2. ShFlush builds the same number, and the two must
                // agree for the texture to land on the unit written here.
                const int32_t sampler = found->pixelSampler >= 0 ? found->pixelSampler
                                        : found->vertexSampler >= 0 ? 256 + found->vertexSampler
                                                                    : -1;
                const int32_t unit = pmTexture_SamplerToUnit(sampler);
                // Written once at load, since the unit does not change afterwards; the flush then
                // binds textures without touching the uniform.
                if (unit >= 0)
                    pmGL.ProgramUniform1i(program, location, unit);
            }
            // The name is compared without letter case, and just for 4x4 matrices. The index stays
            // valid because parameters are appended and not reordered.
            if (kind == ShKind_Vector && rows == 4 && strcasecmp(uniform.c_str(), k_shWorldViewProjection) == 0)
                technique->worldViewProjectionParam = int32_t(found - params.begin());
        }
    }
    // In the order of ShKind.
    static const char* const k_kindNames[ShKind_Count] = {"boolean", "integer", "texture", "float"};
    for (int32_t kind = 0; kind < ShKind_Count; ++kind)
        if (dropped[kind] != 0)
            crLog_Error("pmShader_Load() found %zu %s parameters in shader \"%s\"; only the first %zu are bound\n",
                        k_shMaxParams + dropped[kind], k_kindNames[kind], shader, k_shMaxParams);
    // Needs the finished list of parameters, so it comes last.
    ShResolveIds(technique);
}

// Fills the technique from its source. On failure the programs built so far remain in it, and the
// caller has to pass it to ShFreeTechnique.
bool ShBuildTechnique(const ShTechniqueSource& source, const char* shader, ShTechnique* technique)
{
    technique->present = true;
    technique->name = source.name;
    technique->passCount = int32_t(source.passes.size());
    // Without GL the technique still counts as present, with its name and pass count but no
    // programs; later calls check for the empty list.
    if (!pmGL_IsAvailable())
        return true;
    for (const ShPassSource& pass : source.passes)
    {
        const GLuint program = ShBuildProgram(pass, shader);
        if (program == 0)
            return false;
        // Pushed together with the outputs in pass order, so one pass number indexes both lists.
        technique->programs.push_back(program);
        technique->outputs.push_back(ShProgramOutputs(program));
    }
    if (technique->passCount > 1)
        crLog_Warning("pmShader_Load() has loaded shader \"%s\" with a default technique more than one pass! This is "
                      "not well supported! Setting sampler states with textures may not succeed.\n",
                      shader);
    ShBindTechnique(technique, shader);
    return true;
}

// Builds the shader's techniques from its text into the record; false (logged) on failure.
bool ShCreateEffect(pmShader* shader, const std::string& raw, bool useHook)
{
    const char* name = shader->name.c_str();
    std::string text;
    std::vector<std::string> stack;
    // Includes are expanded before parsing, so an included file may itself bring technique, pass
    // and stage lines.
    if (!ShExpandIncludes(raw, name, useHook, &stack, &text))
        return false;
    std::vector<ShTechniqueSource> sources;
    if (!ShParse(text, name, &sources))
    {
        crLog_Error("Failed to create fx shader \"%s\"!", name);
        return false;
    }
    const ShTechniqueSource* tech3 = nullptr;
    const ShTechniqueSource* tech2 = nullptr;
    for (const ShTechniqueSource& source : sources)
    {
        // The first technique of a name wins; a later one with the same name is compiled below and
        // thrown away.
        if (tech3 == nullptr && source.name == "Default")
            tech3 = &source;
        if (tech2 == nullptr && source.name == "DefaultShaderModel2")
            tech2 = &source;
    }
    // When neither name occurs, the file's first technique serves shader model 3 and there is none
    // for model 2. ShParse yields at least one technique, so front() exists.
    if (tech2 == nullptr && tech3 == nullptr)
        tech3 = &sources.front();
    // The technique for the present model must exist; the other one may be missing.
    const bool model3 = pmRenderControl_GetShaderModel() >= 3;
    if (model3 && tech3 == nullptr)
    {
        crLog_Error("No valid techniques found in effect \"%s\" for shader model 3.\n", name);
        return false;
    }
    if (!model3 && tech2 == nullptr)
    {
        crLog_Error("No valid techniques found in effect \"%s\" for shader model 2.\n", name);
        return false;
    }
    // Every technique of the file is compiled, as an effect compiles all of its code.
    for (const ShTechniqueSource& source : sources)
    {
        if (&source == tech2 || &source == tech3)
            continue;
        // Built to find errors and freed at once, whatever the result.
        ShTechnique unused;
        const bool built = ShBuildTechnique(source, name, &unused);
        ShFreeTechnique(&unused);
        if (!built)
        {
            crLog_Error("Failed to create fx shader \"%s\"!", name);
            return false;
        }
    }
    // Both entries are compiled whichever model is in use. If one fails, both are freed, so a
    // failed call leaves no programs behind in the record.
    if ((tech2 != nullptr && !ShBuildTechnique(*tech2, name, &shader->entries[0])) ||
        (tech3 != nullptr && !ShBuildTechnique(*tech3, name, &shader->entries[1])))
    {
        ShFreeTechnique(&shader->entries[0]);
        ShFreeTechnique(&shader->entries[1]);
        crLog_Error("Failed to create fx shader \"%s\"!", name);
        return false;
    }
    // Set last, so ShInUse refuses the shader until its techniques are complete.
    shader->hasEffect = true;
    return true;
}

// Frees the programs but keeps the name, the reference count and the record, which a reload fills
// again.
void ShReleaseEffect(pmShader* shader)
{
    ShFreeTechnique(&shader->entries[0]);
    ShFreeTechnique(&shader->entries[1]);
    shader->hasEffect = false;
}

// The common gate for the calls that need a technique: null for a null shader, for one without an
// effect, and when the file has no technique for the shader model in use. The model is asked at
// each call.
ShTechnique* ShInUse(pmShader* shader)
{
    if (shader == nullptr || !shader->hasEffect)
        return nullptr;
    ShTechnique* technique = &shader->entries[pmShader_GetTechniqueIndex()];
    return technique->present ? technique : nullptr;
}

// True just for techniques of one pass. With more passes a value has to reach programs that are
// not current, so the uploads then take the program-addressed calls.
bool ShIsBound(const ShTechnique& technique)
{
    return technique.programs.size() == 1 && technique.programs[0] == s_shBoundProgram;
}

// Makes the pass's program current unless it already is. The caller makes sure that the pass has a
// program.
void ShUseProgram(const ShTechnique& technique, size_t pass)
{
    const GLuint program = technique.programs[pass];
    if (program == s_shBoundProgram)
        return;
    pmGL.UseProgram(program);
    s_shBoundProgram = program;
    // The write mask has to follow the program, since programs differ in the colour outputs they
    // write. Without a recorded mask, all four count as written.
    pmWriteMask_SetProgramOutputs(pass < technique.outputs.size() ? technique.outputs[pass] : 0xFu);
    pmProfile_CountProgram(program);
}

// Whether the parameter's programs hold these bytes already; if not, they are recorded as sent
// (the caller uploads them). The world-view-projection's parameter shares its locations with the
// matrix an apply writes: its bytes there are the apply's.
bool ShHoldsAlready(const ShParam& param, const void* data, size_t bytes)
{
    const uint32_t generation = pmGL_GetContextGeneration();
    // The size is part of the comparison: 3 array elements after 8 are sent even if the first
    // three are unchanged.
    if (param.sentGeneration == generation && param.sent.size() == bytes && std::memcmp(param.sent.data(), data, bytes) == 0)
        return true;
    // More bytes than were reserved are not recorded, since that would allocate during a draw. The
    // old record is forgotten because the upload makes it untrue, and such a value is sent again
    // each time.
    if (bytes > param.sent.capacity())
    {
        param.sentGeneration = 0;
        return false;
    }
    // Recorded before the upload, so a caller that gets false must send the value or the record
    // would be wrong. The bytes fit the reserved room, so nothing is allocated.
    param.sent.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    param.sentGeneration = generation;
    return false;
}

// Sends count vectors of four floats each, cut down to the uniform's components. Nothing is sent
// when the programs hold the result already.
void ShUploadVector(const ShTechnique& technique, const ShParam& param, const float* data, int32_t count)
{
    float packed[4 * 64];
    const float* values = data;
    if (param.columns != 4)
    {
        // Array elements come as 4-float vectors; the uniform takes only its components.
        count = std::min(count, 64);
        // For a vec2 array of 3 elements, the floats 0-1, 4-5 and 8-9 move to 0-1, 2-3 and 4-5, so
        // 6 of the 12 floats go up.
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(packed + i * param.columns, data + i * 4, size_t(param.columns) * sizeof(float));
        values = packed;
    }
    // Compared after packing, so a change in a component the uniform lacks causes no upload.
    if (ShHoldsAlready(param, values, size_t(count) * size_t(param.columns) * sizeof(float)))
        return;
    if (ShIsBound(technique))
    {
        // The one program is current: the plain calls are cheaper than the program-addressed ones.
        const GLint location = param.locations[0];
        switch (param.columns)
        {
        case 1: pmGL.Uniform1fv(location, count, values); break;
        case 2: pmGL.Uniform2fv(location, count, values); break;
        case 3: pmGL.Uniform3fv(location, count, values); break;
        default: pmGL.Uniform4fv(location, count, values); break;
        }
        ++s_shUploads;
        return;
    }
    // Several passes, or a program that is not current: the value goes to each pass that has the
    // uniform, without changing the current program.
    for (size_t pass = 0; pass < technique.programs.size(); ++pass)
    {
        const GLint location = param.locations[pass];
        if (location < 0)
            continue;
        const GLuint program = technique.programs[pass];
        switch (param.columns)
        {
        case 1: pmGL.ProgramUniform1fv(program, location, count, values); break;
        case 2: pmGL.ProgramUniform2fv(program, location, count, values); break;
        case 3: pmGL.ProgramUniform3fv(program, location, count, values); break;
        default: pmGL.ProgramUniform4fv(program, location, count, values); break;
        }
    }
    ++s_shUploads;
}

// As ShUploadVector, for count matrices of 16 floats that need no packing.
void ShUploadMatrices(const ShTechnique& technique, const ShParam& param, const float* data, int32_t count)
{
    if (ShHoldsAlready(param, data, size_t(count) * 16 * sizeof(float)))
        return;
    // Row-vector matrices go up unchanged, read row by row; shaders multiply v * M.
    if (ShIsBound(technique))
    {
        // The 1 asks GL to transpose, which is what lets the rows be passed in their order in
        // memory.
        pmGL.UniformMatrix4fv(param.locations[0], count, 1, data);
        ++s_shUploads;
        return;
    }
    for (size_t pass = 0; pass < technique.programs.size(); ++pass)
        if (param.locations[pass] >= 0)
            pmGL.ProgramUniformMatrix4fv(technique.programs[pass], param.locations[pass], count, 1, data);
    ++s_shUploads;
}

// Serves boolean uniforms as well, which GL lets an integer call set.
void ShUploadInteger(const ShTechnique& technique, const ShParam& param, int32_t value)
{
    if (ShHoldsAlready(param, &value, sizeof(value)))
        return;
    if (ShIsBound(technique))
    {
        pmGL.Uniform1i(param.locations[0], value);
        ++s_shUploads;
        return;
    }
    for (size_t pass = 0; pass < technique.programs.size(); ++pass)
        if (param.locations[pass] >= 0)
            pmGL.ProgramUniform1i(technique.programs[pass], param.locations[pass], value);
    ++s_shUploads;
}

// Returns the bits of the transforms that changed since the last call and takes over their counts,
// so a second call straight after returns 0. It must run once per flush and its mask be shared by
// all parameters. The three masks overlap: local and projection together give 0x29 | 0x34 = 0x3d.
uint32_t ShChangedTransforms()
{
    uint32_t mask = 0;
    const uint32_t local = pmTransform_GetLocalToWorldChangeCount();
    if (local != s_shLocalCount)
    {
        s_shLocalCount = local;
        // A moved count is not enough here: the matrix is compared too, so pushing and popping
        // back to the same matrix reports no change. View and projection go by their counts alone.
        const maMatrix4x4& top = pmMatrixStack_GetTop();
        if (std::memcmp(&top, &s_shLocalToWorld, sizeof(top)) != 0)
        {
            s_shLocalToWorld = top;
            mask |= 0x29u;
        }
    }
    const uint32_t view = pmTransform_GetWorldToViewChangeCount();
    if (view != s_shViewCount)
    {
        s_shViewCount = view;
        mask |= 0x3au;
    }
    const uint32_t projection = pmTransform_GetViewToProjectionChangeCount();
    if (projection != s_shProjectionCount)
    {
        s_shProjectionCount = projection;
        mask |= 0x34u;
    }
    return mask;
}

// Looks the uniform up by its exact name in the technique in use. A failure is logged and gives a
// handle with parameter -1, which ShSetVector refuses. The handle holds an index and no reference,
// so it is tied to the shader as now loaded and has to be looked up again after a reload.
pmShaderVectorHandle ShFindVector(pmShader* shader, const char* name)
{
    pmShaderVectorHandle handle = {shader, -1};
    const ShTechnique* technique = ShInUse(shader);
    if (technique != nullptr && name != nullptr)
    {
        const std::vector<ShParam>& vectors = technique->params[ShKind_Vector];
        for (size_t i = 0; i < vectors.size(); ++i)
            if (vectors[i].uniform == name)
                handle.parameter = int32_t(i);
    }
    if (handle.parameter < 0)
        crLog_Error("Shader parameter not found: %s, %s", shader != nullptr ? shader->name.c_str() : "",
                    name != nullptr ? name : "");
    return handle;
}

// Writes one vector straight to the uniform, past the symbols. If a symbol feeds the same uniform,
// a later flush can replace the value.
void ShSetVector(const pmShaderVectorHandle& handle, const float* vector4, const char* setter)
{
    const ShTechnique* technique = ShInUse(handle.shader);
    if (technique == nullptr || handle.parameter < 0 ||
        size_t(handle.parameter) >= technique->params[ShKind_Vector].size() || vector4 == nullptr)
    {
        crLog_Error("%s(): Failed in calling SetVector for shader symbol", setter);
        return;
    }
    // Without GL a valid handle is accepted silently; there is no program to write to.
    if (pmGL_IsAvailable())
        ShUploadVector(*technique, technique->params[ShKind_Vector][size_t(handle.parameter)], vector4, 1);
}
}  // namespace

// Finds both stage bodies in either order. The results point into the caller's text and are not
// terminated, so they last as long as that text. On false the outputs are untouched.
bool pmShader_SplitSource(const char* text, size_t size, const char** vertex, size_t* vertexSize,
                          const char** fragment, size_t* fragmentSize)
{
    if (text == nullptr)
        return false;
    const char* end = text + size;
    const char* vertexLine = ShFindMarker(text, end, k_shVertexMarker);
    const char* fragmentLine = ShFindMarker(text, end, k_shFragmentMarker);
    if (vertexLine == nullptr || fragmentLine == nullptr)
        return false;
    // In "@vertex", "A", "@fragment", "B" on lines of their own, the markers start at 0 and 10 and
    // the bodies at 8 and 20, each 2 bytes long with its newline.
    const char* vertexBody = ShLineAfter(vertexLine, end);
    const char* fragmentBody = ShLineAfter(fragmentLine, end);
    // Each body runs to the other marker or to the end of the text.
    const char* vertexEnd = fragmentLine > vertexLine ? fragmentLine : end;
    const char* fragmentEnd = vertexLine > fragmentLine ? vertexLine : end;
    // A marker with nothing behind it counts as a missing section.
    if (vertexBody >= vertexEnd || fragmentBody >= fragmentEnd)
        return false;
    *vertex = vertexBody;
    *vertexSize = size_t(vertexEnd - vertexBody);
    *fragment = fragmentBody;
    *fragmentSize = size_t(fragmentEnd - fragmentBody);
    return true;
}

// Returns the loaded shader without adding a reference; a caller that keeps the pointer needs
// pmShader_AddReference.
pmShader* pmShader_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Names differ in letter case between callers ("SL_CloudSprite", "sl_cloudsprite").
    for (pmShader* shader : s_shDictionary)
        if (strcasecmp(shader->name.c_str(), name) == 0)
            return shader;
    return nullptr;
}

// Returns a shader with a reference for the caller, who gives it back through pmShader_Destroy;
// null on failure. A name that is already loaded shares the existing record and reads no file.
pmShader* pmShader_Load(const char* name)
{
    // Applied before the lookup, so the dictionary knows shaders by their mapped names.
    if (s_shRemapHook != nullptr && name != nullptr)
        name = s_shRemapHook(name);
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    if (pmShader* shader = pmShader_Find(name))
    {
        ++shader->refCount;
        return shader;
    }
    std::string text;
    std::string path;
    if (!ShReadFile(name, k_shExtension, name, true, &text, &path))
    {
        // An empty path means that the missing load root has already been logged.
        if (!path.empty())
            crLog_Error("pmShader_Load() has failed to load shader '%s'", path.c_str());
        return nullptr;
    }
    // The dictionary is sized once, so that it never grows inside a caller's memory pool.
    if (s_shDictionary.capacity() < k_shDictionaryEntries)
        s_shDictionary.reserve(k_shDictionaryEntries);
    // Checked before anything is built; with 512 shaders loaded, a new name fails while loaded
    // ones can still be shared.
    if (s_shDictionary.size() >= k_shDictionaryEntries)
    {
        crLog_Error("pmShader_Load() cannot add shader \"%s\": the shader dictionary holds its maximum of %zu\n", name,
                    k_shDictionaryEntries);
        return nullptr;
    }
    pmShader* shader = new pmShader();
    if (shader == nullptr)
        return nullptr;
    // At most 255 characters of the name are kept.
    shader->name.assign(name, std::min<size_t>(std::strlen(name), 255));
    shader->refCount = 1;
    shader->hasEffect = false;
    // A failed build has freed its programs itself, so deleting the record is enough.
    if (!ShCreateEffect(shader, text, true))
    {
        delete shader;
        return nullptr;
    }
    s_shDictionary.push_back(shader);
    return shader;
}

pmShader* pmShader_AddReference(pmShader* shader)
{
    if (shader != nullptr)
        ++shader->refCount;
    return shader;
}

// Gives back one reference and frees the shader with the last one. A null shader is ignored.
void pmShader_Destroy(pmShader* shader)
{
    if (shader == nullptr)
        return;
    if (--shader->refCount > 0)
        return;
    // A shader missing from the dictionary is logged and freed all the same.
    const auto at = std::find(s_shDictionary.begin(), s_shDictionary.end(), shader);
    if (at == s_shDictionary.end())
        crLog_Error("pmShader_Destroy has failed to find the shader on the device recovery list.");
    else
        s_shDictionary.erase(at);
    // The current shader holds no reference, so without this the next draw would use freed memory.
    if (s_shCurrent == shader)
        s_shCurrent = nullptr;
    // Deleting the record does not delete GL programs, so they have to go first.
    ShReleaseEffect(shader);
    delete shader;
}

// Replaces the programs in place; references and pointers to the shader stay valid, and the shader
// remains current if it was.
void pmShader_Reload(pmShader* shader)
{
    if (shader == nullptr)
        return;
    std::string text;
    std::string path;
    // Passes false for the hook, so the file and its includes come from the load root even when a
    // hook is set. When the file is missing, the old programs stay in use.
    if (!ShReadFile(shader->name.c_str(), k_shExtension, shader->name.c_str(), false, &text, &path))
    {
        crLog_Warning("pmShader_Reload couldn't find the shader file, shader \"%s\" unchanged.", shader->name.c_str());
        return;
    }
    // The old programs go before the new text is tried, so from here on a failure leaves the
    // shader without an effect.
    ShReleaseEffect(shader);
    if (!ShCreateEffect(shader, text, false))
        crLog_Fatal("pmShader_Reload[Shader] failed to process the new shader data. The pmShader pointer no longer "
                    "contains shader data, so it can't be used. Is the file \"%s\"complete?",
                    path.c_str());
    // The new programs hold none of the symbol values yet, so they must all be offered again.
    if (shader == s_shCurrent)
        pmShaderSymbols_ForceAll();
}

// The name is looked up as given, without the remap hook. Returns null when no such shader is
// loaded, and adds no reference.
pmShader* pmShader_ReloadByName(const char* name)
{
    pmShader* shader = pmShader_Find(name);
    pmShader_Reload(shader);
    return shader;
}

// Takes no reference, so the caller keeps the shader alive; null leaves no current shader. Setting
// the same shader again costs nothing and forces no uploads.
void pmShader_SetCurrent(pmShader* shader)
{
    if (shader == s_shCurrent)
        return;
    s_shCurrent = shader;
    // Another shader's uniforms hold other values: everything goes up again.
    pmShaderSymbols_ForceAll();
}

pmShader* pmShader_GetCurrent()
{
    return s_shCurrent;
}

const char* pmShader_GetName(const pmShader* shader)
{
    return shader != nullptr ? shader->name.c_str() : nullptr;
}

int32_t pmShader_GetReferenceCount(const pmShader* shader)
{
    return shader != nullptr ? shader->refCount : 0;
}

int32_t pmShader_GetLoadedCount()
{
    return int32_t(s_shDictionary.size());
}

// A null hook restores reading from the load root. The hook applies to loads and their includes,
// not to reloads.
void pmShader_SetLoadHook(pmShaderLoadHook hook)
{
    s_shLoadHook = hook;
}

pmShaderLoadHook pmShader_GetLoadHook()
{
    return s_shLoadHook;
}

void pmShader_SetNameRemapHook(pmShaderNameRemapHook hook)
{
    s_shRemapHook = hook;
}

pmShaderNameRemapHook pmShader_GetNameRemapHook()
{
    return s_shRemapHook;
}

void pmShader_SetLoadRoot(int32_t slot)
{
    s_shLoadRoot = slot;
}

// Returns 2 while no root has been set.
int32_t pmShader_GetLoadRoot()
{
    return ShRoot();
}

void pmShader_OnDeviceLost()
{
}

void pmShader_OnDeviceReset()
{
}

// Shader model 2 gives entry 0, model 3 and above entry 1.
int32_t pmShader_GetTechniqueIndex()
{
    return pmRenderControl_GetShaderModel() >= 3 ? 1 : 0;
}

bool pmShader_HasTechnique(const pmShader* shader, int32_t entry)
{
    return shader != nullptr && shader->hasEffect && entry >= 0 && entry < 2 && shader->entries[entry].present;
}

const char* pmShader_GetTechniqueName(const pmShader* shader, int32_t entry)
{
    return pmShader_HasTechnique(shader, entry) ? shader->entries[entry].name.c_str() : "";
}

// Gives the flush something to bind in each case: white for no texture, the missing-texture image
// for one that is not good. No reference is added here.
pmTexture* pmShader_ResolveTexture(pmTexture* texture)
{
    if (texture == nullptr)
        return pmTextureDefaults_GetWhite();
    if (!pmTexture_IsGood(texture))
        return pmTextureDefaults_GetMissing();
    return texture;
}

// Returns 0 when the pass has no program, which includes running without GL.
uint32_t pmShader_GetProgram(const pmShader* shader, int32_t pass)
{
    const ShTechnique* technique = ShInUse(const_cast<pmShader*>(shader));
    if (technique == nullptr || pass < 0 || size_t(pass) >= technique->programs.size())
        return 0;
    return technique->programs[size_t(pass)];
}

uint64_t pmShader_GetUploadCount()
{
    return s_shUploads;
}

void pmShaderW32DX9_ResetFlushState()
{
    // A new frame may come on another context: the next apply binds its program again.
    s_shBoundProgram = 0;
    // Zero counts make the next flush compare afresh: a transform whose change count is not 0 is
    // looked at again.
    s_shLocalCount = 0;
    s_shViewCount = 0;
    s_shProjectionCount = 0;
    s_shLocalToWorld = maMatrix4x4_Identity;
}

namespace
{
// Uploads the technique's symbols; the vector parameter skipped (-1 for none) is one whose value
// the caller writes itself.
void ShFlush(ShTechnique* technique, int32_t skipped)
{
    // Comes before the parameters are walked, because ids of an older generation may name other
    // symbols.
    if (technique->generation != pmShaderSymbols_GetGeneration())
        ShResolveIds(technique);
    if (!pmShaderSymbols_IsStarted())
        return;
    // Taken once for the whole flush; asking again for each parameter would report no change after
    // the first.
    const uint32_t mask = ShChangedTransforms();
    const std::vector<ShParam>& vectors = technique->params[ShKind_Vector];
    for (size_t i = 0; i < vectors.size(); ++i)
    {
        const ShParam& param = vectors[i];
        if (param.id < 0 || int32_t(i) == skipped)
            continue;
        // Chooses the getter by shape: a single vector, a single matrix, or below an array of
        // either. A getter that returns false leaves the uniform as it is.
        if (param.elements < 2 && param.rows < 2)
        {
            float value[4];
            if (pmShaderSymbolId_GetAsVector4D(param.id, value, mask))
                ShUploadVector(*technique, param, value, 1);
        }
        else if (param.elements < 2)
        {
            maMatrix4x4 value;
            if (pmShaderSymbolId_GetAsMatrix(param.id, &value, mask))
                ShUploadMatrices(*technique, param, &value.m[0][0], 1);
        }
        else
        {
            // Arrays are read through the symbol's own pointer. The count is cut to the uniform's
            // size: 10 values for an array of 8 send 8, which also fits the room reserved for the
            // record.
            const float* data = nullptr;
            int32_t count = 0;
            if (param.rows < 2)
            {
                if (pmShaderSymbolId_GetAsVector4DArray(param.id, &data, &count, mask) && data != nullptr && count > 0)
                    ShUploadVector(*technique, param, data, std::min(count, param.elements));
            }
            else if (pmShaderSymbolId_GetAsMatrixArray(param.id, &data, &count, mask) && data != nullptr && count > 0)
                ShUploadMatrices(*technique, param, data, std::min(count, param.elements));
        }
    }
    // Booleans are read as integers. These getters take no mask, so the comparison with the sent
    // bytes is what keeps unchanged values from going up.
    for (int32_t kind : {int32_t(ShKind_Integer), int32_t(ShKind_Boolean)})
        for (const ShParam& param : technique->params[kind])
        {
            int32_t value = 0;
            if (param.id >= 0 && pmShaderSymbolId_GetAsInteger(param.id, &value))
                ShUploadInteger(*technique, param, value);
        }
    // Textures are bound on each flush without a look at an earlier binding here, since units are
    // shared between shaders.
    for (const ShParam& param : technique->params[ShKind_Texture])
    {
        if (param.id < 0)
            continue;
        pmTexture* texture = pmShader_ResolveTexture(pmShaderSymbolId_GetAsTexture(param.id));
        const int32_t sampler = param.pixelSampler >= 0   ? param.pixelSampler
                                : param.vertexSampler >= 0 ? 256 + param.vertexSampler
                                                           : -1;
        // Negative for a texture that got no sampler at load; it is then left out.
        const int32_t unit = pmTexture_SamplerToUnit(sampler);
        if (unit < 0)
            continue;
        pmTexture_BindToUnit(texture, uint32_t(unit));
        // Requested after the bind, with the same sampler number, so the state goes with the
        // texture now on that unit.
        pmSamplerState_RequestForTexture(pmShaderSymbolId_GetAsSamplerState(param.id), sampler);
    }
}
}  // namespace

// Uploads to the current shader's programs without making one current. After a pass setup, a
// single-pass shader takes the cheaper plain calls.
void pmShaderW32DX9_Flush()
{
    ShTechnique* technique = ShInUse(s_shCurrent);
    if (technique == nullptr || technique->programs.empty() || !pmGL_IsAvailable())
        return;
    ShFlush(technique, -1);
}

// Empty, since the technique follows from the shader model and programs are made current in
// SetupPass or pmShader_Apply.
void pmShaderW32DX9_SetTechnique()
{
}

void pmShaderW32DX9_Begin()
{
}

int32_t pmShaderW32DX9_GetPassCount()
{
    const ShTechnique* technique = ShInUse(s_shCurrent);
    return technique != nullptr ? technique->passCount : 0;
}

// Returns 1 when the pass can be drawn and 0 otherwise. It binds the program but uploads nothing;
// the values come from the flush.
int32_t pmShaderW32DX9_SetupPass(int32_t pass)
{
    if (s_shCurrent == nullptr)
    {
        crLog_Error("pmShaderW32DX9_SetupPass() cannot draw as there is no shader set. Aborting function.");
        return 0;
    }
    if (!s_shCurrent->hasEffect)
    {
        crLog_Error("pmShaderW32DX9_SetupPass() cannot draw as there is no D3D shader object in the current shader. "
                    "Aborting function.");
        return 0;
    }
    const ShTechnique* technique = ShInUse(s_shCurrent);
    // A pass out of range is refused without a message.
    if (technique == nullptr || technique->passCount == 0 || pass < 0 || pass >= technique->passCount)
        return 0;
    // Without GL there is no program to bind, and the pass still counts as set up.
    if (pass < int32_t(technique->programs.size()) && pmGL_IsAvailable())
        ShUseProgram(*technique, size_t(pass));
    return 1;
}

void pmShaderW32DX9_EndPass()
{
}

void pmShaderW32DX9_End()
{
}

// Binds the first pass, flushes the symbols and, when a matrix is given and the shader has a place
// for it, writes it in place of the symbol's value. False means there is nothing to draw with.
bool pmShader_Apply(const float* worldViewProjection)
{
    ShTechnique* technique = ShInUse(s_shCurrent);
    if (technique == nullptr || technique->programs.empty() || !pmGL_IsAvailable())
        return false;
    // Bound before the uploads, so that a single-pass technique takes the plain uniform calls.
    ShUseProgram(*technique, 0);
    const bool overridden = technique->worldViewProjectionParam >= 0 && worldViewProjection != nullptr;
    if (!overridden)
    {
        ShFlush(technique, -1);
        return true;
    }
    // The matrix stands for the symbol in every pass: the symbol's value would be overwritten at
    // once, so it is not sent, and the parameter's record is the matrix's (the same matrix again
    // goes up to no pass).
    ShFlush(technique, technique->worldViewProjectionParam);
    ShUploadMatrices(*technique, technique->params[ShKind_Vector][size_t(technique->worldViewProjectionParam)],
                     worldViewProjection, 1);
    return true;
}

// Counts the parameters that have a symbol, using the ids of the last lookup.
// pmShader_GetShaderSymbolId accepts indices below this count.
int32_t pmShader_GetShaderSymbolCount(const pmShader* shader)
{
    if (shader == nullptr)
    {
        crLog_Error("pmShader_GetShaderSymbolCount() called with a null shader. Returning 0.");
        return 0;
    }
    const ShTechnique* technique = ShInUse(const_cast<pmShader*>(shader));
    if (technique == nullptr)
        return 0;
    int32_t count = 0;
    for (const auto& params : technique->params)
        for (const ShParam& param : params)
            count += param.id >= 0 ? 1 : 0;
    return count;
}

// Walks the kinds in the same order as the count: boolean, integer, texture, vector.
pmShaderSymbolId pmShader_GetShaderSymbolId(const pmShader* shader, int32_t index)
{
    if (shader == nullptr)
    {
        crLog_Error("pmShader_GetShaderSymbolId() called with a null shader. Returning an invalid shader symbol id.");
        return -1;
    }
    const ShTechnique* technique = ShInUse(const_cast<pmShader*>(shader));
    // The index counts down over parameters with a symbol: for ids -1, 7, 9 and index 1, the -1 is
    // passed over, 7 lowers the index to 0 and 9 is returned.
    if (technique != nullptr && index >= 0)
        for (const auto& params : technique->params)
            for (const ShParam& param : params)
                if (param.id >= 0 && index-- == 0)
                    return param.id;
    crLog_Error("pmShader_GetShaderSymbolId() called with an invalid shader symbol index. Returning an invalid shader "
                "symbol id.");
    return -1;
}

// The vertex and pixel forms search the same list, because a linked program has one set of
// uniforms for both stages; the same name gives the same handle.
pmShaderVectorHandle pmVertexShaderVector4D_Find(pmShader* shader, const char* name)
{
    return ShFindVector(shader, name);
}

pmShaderVectorHandle pmPixelShaderVector4D_Find(pmShader* shader, const char* name)
{
    return ShFindVector(shader, name);
}

// The name passed on serves the error message alone; the upload is the same as in the pixel form.
void pmVertexShaderVector4D_Set(const pmShaderVectorHandle& handle, const float* vector4)
{
    ShSetVector(handle, vector4, "pmVertexShaderVector4D_Set");
}

void pmPixelShaderVector4D_Set(const pmShaderVectorHandle& handle, const float* vector4)
{
    ShSetVector(handle, vector4, "pmPixelShaderVector4D_Set");
}
