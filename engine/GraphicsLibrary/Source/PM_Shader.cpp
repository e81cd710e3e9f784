#include "PM_Shader.h"

#include <cstring>
#include <string>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "PM_GL.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

struct pmShader
{
    std::string name;
    int32_t refCount;
    GLuint program;
    // Uniform locations by symbol id (-1: not used by this shader), filled on first apply.
    std::vector<GLint> symbolLocations;
    GLint matrixLocation;
    bool matrixResolved;
};

namespace
{
std::vector<pmShader*> s_dictionary;
pmShader* s_shaderCurrent = nullptr;
pmShaderLoadHook s_loadHook = nullptr;
int32_t s_loadRoot = 2;

struct Symbol
{
    std::string name;
    float value[4];
};
std::vector<Symbol> s_symbols;
int32_t s_symbolLimit = 0;

const char k_extension[] = ".shader.w32";
const char k_vertexMarker[] = "@vertex";
const char k_fragmentMarker[] = "@fragment";
// The matrix every shader receives: model, view and projection (row vectors).
const char k_matrixUniform[] = "g_pmWorldViewProjection";

// The file text of a shader, null-terminated; empty when it cannot be read.
std::string ReadShaderFile(const char* name)
{
    std::string text;
    const char* root = sfFileManager_GetPath(s_loadRoot);
    if (root == nullptr)
    {
        crLog_Error("pmShader_Load - the shader load root (path slot %d) holds no path; \"%s\" is not read\n",
                    s_loadRoot, name);
        return text;
    }
    std::string path = root;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    path += k_extension;
    fiHandle* file = fiOpen(path.c_str(), fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        crLog_Error("pmShader_Load - cannot open the shader file \"%s\"\n", path.c_str());
        return text;
    }
    const uint64_t size = fiGetSize(file);
    if (size > 0 && size < (64u << 20))
    {
        text.resize(size_t(size));
        if (fiRead(file, text.data(), text.size()) != text.size())
        {
            crLog_Error("pmShader_Load - cannot read the shader file \"%s\"\n", path.c_str());
            text.clear();
        }
    }
    else
        crLog_Error("pmShader_Load - the shader file \"%s\" has a bad size\n", path.c_str());
    fiClose(file);
    return text;
}

// Finds a marker line; the body follows the end of that line.
const char* FindMarker(const char* text, const char* end, const char* marker)
{
    const size_t length = std::strlen(marker);
    for (const char* line = text; line < end;)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        if (lineEnd == nullptr)
            lineEnd = end;
        if (size_t(lineEnd - line) >= length && std::memcmp(line, marker, length) == 0)
            return line;
        line = lineEnd + 1;
    }
    return nullptr;
}

const char* LineAfter(const char* line, const char* end)
{
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    return lineEnd == nullptr ? end : lineEnd + 1;
}

GLuint CompileStage(GLenum stage, const char* body, size_t size, const char* name)
{
    const GLuint shader = pmGL.CreateShader(stage);
    const GLchar* sources[] = {body};
    const GLint lengths[] = {GLint(size)};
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

GLuint BuildProgram(const char* text, size_t size, const char* name)
{
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    size_t vertexSize = 0;
    size_t fragmentSize = 0;
    if (!pmShader_SplitSource(text, size, &vertex, &vertexSize, &fragment, &fragmentSize))
    {
        crLog_Error("pmShader_Load - \"%s\" lacks a \"%s\" or \"%s\" section\n", name, k_vertexMarker,
                    k_fragmentMarker);
        return 0;
    }
    if (!pmGL_IsAvailable())
        return 0;
    const GLuint vs = CompileStage(PM_GL_VERTEX_SHADER, vertex, vertexSize, name);
    const GLuint fs = vs != 0 ? CompileStage(PM_GL_FRAGMENT_SHADER, fragment, fragmentSize, name) : 0;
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
    pmGL.BindAttribLocation(program, 0, "a_position");
    pmGL.BindAttribLocation(program, 1, "a_colour");
    pmGL.BindAttribLocation(program, 2, "a_texCoord");
    pmGL.LinkProgram(program);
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
}  // namespace

bool pmShader_SplitSource(const char* text, size_t size, const char** vertex, size_t* vertexSize,
                          const char** fragment, size_t* fragmentSize)
{
    if (text == nullptr)
        return false;
    const char* end = text + size;
    const char* vertexLine = FindMarker(text, end, k_vertexMarker);
    const char* fragmentLine = FindMarker(text, end, k_fragmentMarker);
    if (vertexLine == nullptr || fragmentLine == nullptr)
        return false;
    const char* vertexBody = LineAfter(vertexLine, end);
    const char* fragmentBody = LineAfter(fragmentLine, end);
    // Each body runs to the other marker or to the end of the text.
    const char* vertexEnd = fragmentLine > vertexLine ? fragmentLine : end;
    const char* fragmentEnd = vertexLine > fragmentLine ? vertexLine : end;
    if (vertexBody >= vertexEnd || fragmentBody >= fragmentEnd)
        return false;
    *vertex = vertexBody;
    *vertexSize = size_t(vertexEnd - vertexBody);
    *fragment = fragmentBody;
    *fragmentSize = size_t(fragmentEnd - fragmentBody);
    return true;
}

pmShader* pmShader_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (pmShader* shader : s_dictionary)
        if (shader->name == name)
            return shader;
    return nullptr;
}

pmShader* pmShader_Load(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    if (pmShader* shader = pmShader_Find(name))
    {
        ++shader->refCount;
        return shader;
    }
    std::string text;
    if (s_loadHook != nullptr)
    {
        size_t size = 0;
        char* data = s_loadHook(name, k_extension, &size);
        if (data == nullptr)
            return nullptr;
        text.assign(data, size);
        delete[] data;
    }
    else
        text = ReadShaderFile(name);
    if (text.empty())
        return nullptr;

    const char* vertex = nullptr;
    const char* fragment = nullptr;
    size_t vertexSize = 0;
    size_t fragmentSize = 0;
    GLuint program = 0;
    if (pmGL_IsAvailable())
    {
        program = BuildProgram(text.data(), text.size(), name);
        if (program == 0)
            return nullptr;
    }
    else if (!pmShader_SplitSource(text.data(), text.size(), &vertex, &vertexSize, &fragment, &fragmentSize))
    {
        crLog_Error("pmShader_Load - \"%s\" lacks a \"%s\" or \"%s\" section\n", name, k_vertexMarker,
                    k_fragmentMarker);
        return nullptr;
    }
    pmShader* shader = new pmShader();
    if (shader == nullptr)
        return nullptr;
    shader->name = name;
    shader->refCount = 1;
    shader->program = program;
    shader->matrixLocation = -1;
    shader->matrixResolved = false;
    s_dictionary.push_back(shader);
    return shader;
}

void pmShader_Destroy(pmShader* shader)
{
    if (shader == nullptr)
        return;
    if (--shader->refCount > 0)
        return;
    std::erase(s_dictionary, shader);
    if (s_shaderCurrent == shader)
        s_shaderCurrent = nullptr;
    if (shader->program != 0 && pmGL_IsAvailable())
        pmGL.DeleteProgram(shader->program);
    delete shader;
}

void pmShader_SetCurrent(pmShader* shader)
{
    s_shaderCurrent = shader;
}

pmShader* pmShader_GetCurrent()
{
    return s_shaderCurrent;
}

const char* pmShader_GetName(const pmShader* shader)
{
    return shader != nullptr ? shader->name.c_str() : nullptr;
}

int32_t pmShader_GetRefCount(const pmShader* shader)
{
    return shader != nullptr ? shader->refCount : 0;
}

int32_t pmShader_GetLoadedCount()
{
    return int32_t(s_dictionary.size());
}

void pmShader_SetLoadHook(pmShaderLoadHook hook)
{
    s_loadHook = hook;
}

pmShaderLoadHook pmShader_GetLoadHook()
{
    return s_loadHook;
}

void pmShader_SetLoadRoot(int32_t slot)
{
    s_loadRoot = slot;
}

int32_t pmShader_GetLoadRoot()
{
    return s_loadRoot;
}

bool pmShader_Apply(const float* worldViewProjection)
{
    pmShader* shader = s_shaderCurrent;
    if (shader == nullptr || shader->program == 0 || !pmGL_IsAvailable())
        return false;
    pmGL.UseProgram(shader->program);
    if (!shader->matrixResolved)
    {
        shader->matrixLocation = pmGL.GetUniformLocation(shader->program, k_matrixUniform);
        shader->matrixResolved = true;
    }
    if (shader->symbolLocations.size() != s_symbols.size())
    {
        // Symbols registered since the last apply are looked up too.
        const size_t known = shader->symbolLocations.size();
        shader->symbolLocations.resize(s_symbols.size());
        for (size_t i = known; i < s_symbols.size(); ++i)
            shader->symbolLocations[i] = pmGL.GetUniformLocation(shader->program, s_symbols[i].name.c_str());
    }
    for (size_t i = 0; i < s_symbols.size(); ++i)
        if (shader->symbolLocations[i] >= 0)
            pmGL.Uniform4fv(shader->symbolLocations[i], 1, s_symbols[i].value);
    if (shader->matrixLocation >= 0 && worldViewProjection != nullptr)
        // Row-vector matrices go up unchanged, read row by row; shaders multiply v * M.
        pmGL.UniformMatrix4fv(shader->matrixLocation, 1, 1, worldViewProjection);
    return true;
}

// ---------------------------------------------------------------------------
// Shader symbols

void pmShaderSymbols_Startup(int32_t maximumCount)
{
    s_symbols.clear();
    s_symbols.reserve(size_t(maximumCount > 0 ? maximumCount : 0));
    s_symbolLimit = maximumCount;
}

void pmShaderSymbols_Shutdown()
{
    s_symbols.clear();
    s_symbols.shrink_to_fit();
    s_symbolLimit = 0;
    for (pmShader* shader : s_dictionary)
        shader->symbolLocations.clear();
}

pmShaderSymbolId pmShaderSymbols_GetId(const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < s_symbols.size(); ++i)
        if (s_symbols[i].name == name)
            return pmShaderSymbolId(i);
    if (int32_t(s_symbols.size()) >= s_symbolLimit)
    {
        crLog_Error("pmShaderSymbols_GetId - the symbol table is full; \"%s\" is not registered\n", name);
        return -1;
    }
    s_symbols.push_back(Symbol{name, {0.0f, 0.0f, 0.0f, 0.0f}});
    return pmShaderSymbolId(s_symbols.size() - 1);
}

int32_t pmShaderSymbols_GetCount()
{
    return int32_t(s_symbols.size());
}

const char* pmShaderSymbols_GetName(pmShaderSymbolId id)
{
    return id >= 0 && size_t(id) < s_symbols.size() ? s_symbols[size_t(id)].name.c_str() : nullptr;
}

void pmShaderSymbolId_SetFloat(pmShaderSymbolId id, float value)
{
    pmShaderSymbolId_SetVector4D(id, value, 0.0f, 0.0f, 0.0f);
}

void pmShaderSymbolId_SetVector4D(pmShaderSymbolId id, float x, float y, float z, float w)
{
    if (id < 0 || size_t(id) >= s_symbols.size())
        return;
    float* value = s_symbols[size_t(id)].value;
    value[0] = x;
    value[1] = y;
    value[2] = z;
    value[3] = w;
}

const float* pmShaderSymbolId_Get(pmShaderSymbolId id)
{
    return id >= 0 && size_t(id) < s_symbols.size() ? s_symbols[size_t(id)].value : nullptr;
}

void pmCommonShaderSymbols_Startup()
{
    pmShaderSymbols_GetId("g_pmDiffuseTexture");
}
