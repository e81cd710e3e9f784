/*
 * Builds a cloud layer from a text scene of shapes, placements, a light direction, textures and
 * shader folders. The two readers parse and check the text into plain structures;
 * clCloudscape_Build then does the work in a fixed order. It writes the textures, starts the
 * engine, exports each shape to a file, has the generator read those files back for each
 * placement, and then lights, layers, renders and exports. CsEngine holds the headless device and
 * services for one build and takes them down on every way out. The shader folders go through a
 * process-wide list, because the load hook is a plain function with no argument for them.
 */
#include "CL_Cloudscape.h"

#include "../common/TL_SourceLines.h"
#include "TL_OutputFiles.h"
#include "TX_Tool.h"

#include "FileIO/FI_FileSystem.h"
#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_Viewport.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SF_FilenameArchive.h"
#include "SL_CloudLayer.h"
#include "SL_CloudManager.h"
#include "Utility/UTL_Random.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace
{
// The limit for one shape: volume 256 is accepted and the next one is an error.
constexpr uint32_t k_csMaxVolumes = 256;
// The largest size of number, of either sign, that CsFinite lets through. Positions, sizes,
// colours and angles all share it.
constexpr float k_csMaxExtent = 1.0e6f;
// The seed of the lighting pass's corner jitter (the shared generator's seed).
constexpr uint32_t k_csJitterSeed = 1000;

// Gives false in every case, so the readers can set the message and return in one statement.
bool CsFail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool CsReadFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

// Stricter than its name: besides infinities and NaN it refuses anything beyond k_csMaxExtent, so
// 2000000 fails although it is finite.
bool CsFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v) || std::fabs(v) > k_csMaxExtent)
            return false;
    return true;
}

// The texture's name: its file name without ".dds.txt" (or ".txt").
std::string CsTextureName(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    // The longer suffix is tried first; otherwise "sky.dds.txt" would lose only ".txt" and come
    // out as "sky.dds". A name that is nothing but the suffix is kept whole, so the result is not
    // empty for it.
    for (const char* suffix : {".dds.txt", ".txt"})
    {
        const size_t length = std::strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0)
            return name.substr(0, name.size() - length);
    }
    return name;
}

// Turns a texture description into DDS bytes in memory and writes nothing. Parse and build share
// one message, which gets the path in front, so the caller can pass it on unchanged.
bool CsBuildDds(const std::string& path, std::vector<uint8_t>* file, std::string* error)
{
    std::string text;
    if (!CsReadFile(path, &text))
    {
        *error = "cannot read " + path;
        return false;
    }
    txDescription description;
    std::string why;
    if (!txTool_Parse(text, &description, &why) || !txTool_BuildDds(description, file, &why))
    {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

// The shader folders of the scene being built, for the load hook.
std::vector<std::string>& CsShaderFolders()
{
    // One list for the whole process, made on first use. Each build replaces its content before
    // the engine installs the hook that reads it.
    static std::vector<std::string> folders;
    return folders;
}

// Looks through the folders in the order the scene lists them, and the first file that can be read
// wins. A null result means no folder has it. The buffer comes from new[] and is handed over to
// the caller along with its size.
char* CsShaderHook(const char* name, const char* extension, size_t* size)
{
    std::string file = name;
    // Only the name is lowered, not the extension or the folder, so the shader files must have
    // lower-case names where the file system tells case apart. The cast to unsigned char is needed
    // because tolower is undefined for negative values.
    for (char& c : file)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& folder : CsShaderFolders())
    {
        std::string text;
        if (!CsReadFile(folder + "/" + file + (extension != nullptr ? extension : ""), &text))
            continue;
        // An empty file still gets a one-byte buffer and a size of 0, so it counts as found and
        // not as missing.
        char* data = new char[text.size() > 0 ? text.size() : 1];
        std::memcpy(data, text.data(), text.size());
        *size = text.size();
        return data;
    }
    return nullptr;
}

// The engine services of one build: the file system (unless running), the filename archive, the
// headless GL device with the shader symbols and matrix stack, and the cloud manager.
class CsEngine
{
public:
    // Starts the services in the order they build on each other. If no render control can be made
    // it stops early, leaving m_control null; IsReady then reports false and the destructor undoes
    // only what was started.
    CsEngine()
    {
        // A process that already runs the file system keeps its own; m_ownsFiles remembers who
        // started it, so the destructor does not shut down one that belongs to the caller.
        if (!fiSystem_IsStarted())
        {
            fiStartupOptions options;
            fiStartupOptions_SetDefaults(&options);
            options.m_chunkSource = fiChunkSource_None;
            options.m_maxAsyncRequests = 0;
            fiSystem_Startup(&options);
            m_ownsFiles = true;
        }
        sfFileManager_InitFilenameArchive(32, 8);
        // Saved before the headless back end is chosen, so that the destructor can put the
        // process's earlier choice back.
        m_previousBackEnd = pmRenderControl_GetRequestedBackEnd();
        pmRenderControl_SetBackEnd(pmBackEnd_Headless);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
        if (m_control == nullptr)
            return;
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(CsShaderHook);
        slClouds_ResetModuleState();
        m_manager = std::make_unique<slCloudManager>(slCloudManagerSettings::MakeDefault());
    }
    // Takes things down in roughly the reverse of the start. What depends on the device goes
    // inside the m_control test, before the device itself; the rest was started in every case and
    // is shut down in every case.
    ~CsEngine()
    {
        if (m_control != nullptr)
        {
            // The module state holds a bare pointer to the splats texture, so it is cleared first
            // and never points at a destroyed one.
            slClouds_GetModuleState().splatsTexture[0] = nullptr;
            if (m_splats != nullptr)
                pmTexture_Destroy(m_splats);
            m_manager.reset();
            // The current shader is let go and the hook removed while the device still exists; the
            // hook would otherwise stay installed after the build that set it up.
            pmShader_SetCurrent(nullptr);
            pmShader_SetLoadHook(nullptr);
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
            pmRenderControl_Destroy(m_control);
        }
        pmDirect3D_Shutdown();
        pmRenderControl_SetBackEnd(m_previousBackEnd);
        sfFileManager_FreeFilenameArchive();
        if (m_ownsFiles)
            fiSystem_Shutdown();
    }
    CsEngine(const CsEngine&) = delete;
    CsEngine& operator=(const CsEngine&) = delete;

    bool IsReady() const { return m_control != nullptr && m_manager != nullptr && m_manager->IsStarted(); }
    // The sprite page of the renders (the cloud module's splat texture).
    bool SetSplats(const std::vector<uint8_t>& file)
    {
        // The pointer is stored in the module state even when loading fails; it is null then, and
        // the false result stops the build.
        m_splats = pmTexture_CreateFromMemory("cloudtexturepage", file.data(), file.size());
        slClouds_GetModuleState().splatsTexture[0] = m_splats;
        return m_splats != nullptr;
    }

private:
    bool m_ownsFiles = false;
    int32_t m_previousBackEnd = pmBackEnd_Auto;
    pmRenderControl* m_control = nullptr;
    std::unique_ptr<slCloudManager> m_manager;
    pmTexture* m_splats = nullptr;
};

// The designed cloud as an offline cloud; its material's textures load from the folder.
bool CsExportShape(const clCloudscapeShape& shape, const std::string& folder, const std::string& path)
{
    // Once the cloud is created there is no early return, so the Destroy at the end is reached
    // whether or not the export works.
    slOfflineCloud* cloud = slOfflineCloud::Create();
    if (cloud == nullptr)
        return false;
    for (const slCloudVolume& volume : shape.volumes)
        cloud->AppendVolume(volume);
    cloud->UpdateBounds();
    cloud->SetAtlas(shape.atlas[0], shape.atlas[1], shape.atlas[2], shape.atlas[3]);
    maVector3D gradient[8];
    slCloud_DefaultGradient(gradient);
    // The default gradient is laid down first and overwritten by the shape's own entries.
    // ClCloudscape_ReadShape lets through either none or all eight, so a shape it read never mixes
    // the two.
    for (size_t i = 0; i < shape.gradient.size() && i < 8; ++i)
        gradient[i] = shape.gradient[i];
    cloud->SetLighting(maVector3D(shape.lighting[0], shape.lighting[1], shape.lighting[2]), gradient);
    cloud->Material().SetBlendMode(shape.blend);
    if (!shape.shader.empty())
        cloud->Material().SetShader(shape.shader.c_str());
    // Texture names are looked up under a load root, so the folder is put in a free path slot for
    // the length of this loop. The old root is restored and the slot released before the export;
    // without that, each shape would use up another slot.
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), (folder + "/").c_str());
    pmTexture_SetLoadRoot(slot >= 0 ? slot : int32_t(pmTexture_NoRoot));
    for (const auto& texture : shape.textures)
        cloud->Material().SetTexture(texture.first.c_str(), texture.second.c_str());
    pmTexture_SetLoadRoot(previousRoot);
    if (slot >= 0)
        sfFileManager_ReleasePath(slot);
    const bool ok = cloud->ExportShape(path.c_str());
    slOfflineCloud::Destroy(cloud);
    return ok;
}
}  // namespace

// Fills the shape line by line and stops at the first error, so after a failure it holds the lines
// read before it and should be thrown away. Rules about the whole shape, at least one volume and a
// full gradient, can only be tested after the loop.
bool clCloudscape_ReadShape(const std::string& text, clCloudscapeShape* shape, std::string* error)
{
    tlSourceLines lines(text);
    std::string word;
    while (lines.Next(&word))
    {
        std::istringstream& in = lines.Rest();
        const int line = lines.Number();
        if (word == "volume")
        {
            float v[7];
            if (!(in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6]))
                return CsFail(error, line, "volume needs a position, a size and a fill factor");
            // Sizes must be above 0 on all three axes; the fill factor only has to be finite.
            if (!CsFinite({v[0], v[1], v[2], v[3], v[4], v[5], v[6]}) || v[3] <= 0.0f || v[4] <= 0.0f || v[5] <= 0.0f)
                return CsFail(error, line, "a volume needs finite values and a size above 0");
            if (shape->volumes.size() >= k_csMaxVolumes)
                return CsFail(error, line, "too many volumes");
            slCloudVolume volume = slCloudVolume::MakeDefault();
            maMatrix4x4_MakeTranslation(&volume.transform, maVector3D(v[0], v[1], v[2]));
            volume.size = maVector3D(v[3], v[4], v[5]);
            volume.fillFactor = v[6];
            std::string token;
            int params = 0;
            // The optional parameters are read as words and converted by hand, so a bad one can be
            // quoted in the message. strtof must use up the whole word: "1.5" passes, "1.5x" does
            // not. A seventh word is left in the stream for the check at the end of the loop.
            while (params < 6 && in >> token)
            {
                char* end = nullptr;
                const float p = std::strtof(token.c_str(), &end);
                if (end == token.c_str() || *end != '\0' || !CsFinite({p}))
                    return CsFail(error, line, "unexpected \"" + token + "\"");
                volume.params[params++] = p;
            }
            // Zero or six: a line with, say, four parameters is refused rather than filled up with
            // defaults.
            if (params != 0 && params != 6)
                return CsFail(error, line, "a volume takes no parameters or all six");
            shape->volumes.push_back(volume);
        }
        else if (word == "atlas")
        {
            uint32_t a[4];
            // Frames count from 0, so a 4 x 4 atlas has frames 0 to 15 and "4 4 0 16" is refused.
            // Columns and rows are limited to 64 before they are multiplied, which keeps the
            // product at 4096 or less.
            if (!(in >> a[0] >> a[1] >> a[2] >> a[3]) || a[0] == 0 || a[1] == 0 || a[0] > 64 || a[1] > 64 ||
                a[2] > a[3] || a[3] >= a[0] * a[1])
                return CsFail(error, line, "atlas needs columns and rows (1 .. 64) and a frame range inside them");
            std::memcpy(shape->atlas, a, sizeof(a));
        }
        else if (word == "lighting")
        {
            if (!(in >> shape->lighting[0] >> shape->lighting[1] >> shape->lighting[2]) ||
                !CsFinite({shape->lighting[0], shape->lighting[1], shape->lighting[2]}))
                return CsFail(error, line, "lighting needs three numbers");
        }
        else if (word == "gradient")
        {
            float r, g, b;
            if (!(in >> r >> g >> b) || !CsFinite({r, g, b}) || shape->gradient.size() >= 8)
                return CsFail(error, line, "gradient needs three numbers, at most eight lines");
            shape->gradient.push_back(maVector3D(r, g, b));
        }
        else if (word == "blend")
        {
            if (!(in >> shape->blend) || shape->blend > 7)
                return CsFail(error, line, "blend needs a mode 0 .. 7");
        }
        else if (word == "shader")
        {
            if (!(in >> shape->shader))
                return CsFail(error, line, "shader needs a name");
        }
        else if (word == "texture")
        {
            std::string symbol, name;
            if (!(in >> symbol >> name))
                return CsFail(error, line, "texture needs a shader symbol and a texture name");
            shape->textures.push_back({symbol, name});
        }
        else
            return CsFail(error, line, "unknown word \"" + word + "\"");
        // Runs after every kind of line, so the branches read only what they need and leave the
        // search for surplus words to this check.
        std::string extra;
        if (in >> extra)
            return CsFail(error, line, "unexpected \"" + extra + "\"");
    }
    if (shape->volumes.empty())
        return CsFail(error, lines.Number(), "a shape needs a volume");
    if (!shape->gradient.empty() && shape->gradient.size() != 8)
        return CsFail(error, lines.Number(), "a gradient has eight lines");
    return true;
}

// Reads each shape's file as its line comes up, so an error inside one is reported with the
// scene's line, the file and the inner message. Relative names are resolved against folder. As
// with a shape, a failed read leaves the scene partly filled.
bool clCloudscape_ReadScene(const std::string& text, const std::string& folder, clCloudscapeScene* scene,
                            std::string* error)
{
    tlSourceLines lines(text);
    std::string word;
    const auto resolve = [&](const std::string& name) { return folder.empty() ? name : folder + "/" + name; };
    while (lines.Next(&word))
    {
        std::istringstream& in = lines.Rest();
        const int line = lines.Number();
        std::string a;
        if (word == "shaders" || word == "splats" || word == "texture")
        {
            if (!(in >> a))
                return CsFail(error, line, word + " needs a file or folder");
            if (word == "shaders")
                scene->shaderFolders.push_back(resolve(a));
            else if (word == "splats")
                scene->splats = resolve(a);
            else
                scene->textures.push_back(resolve(a));
        }
        else if (word == "shape")
        {
            std::string file, source, why;
            if (!(in >> a >> file))
                return CsFail(error, line, "shape needs a name and a file");
            // A name must be unique because placements find shapes by it and because the build
            // writes each shape to a file called after it; a second one would overwrite the first.
            for (const clCloudscapeShape& s : scene->shapes)
                if (s.name == a)
                    return CsFail(error, line, "the shape \"" + a + "\" is named twice");
            // The name becomes part of a path, so separators and dots are kept out and the file
            // stays inside the shapes folder.
            if (a.find_first_of("/\\.") != std::string::npos)
                return CsFail(error, line, "a shape name is a plain word");
            if (!CsReadFile(resolve(file), &source))
                return CsFail(error, line, "cannot read " + resolve(file));
            clCloudscapeShape shape;
            shape.name = a;
            if (!clCloudscape_ReadShape(source, &shape, &why))
                return CsFail(error, line, file + ": " + why);
            scene->shapes.push_back(shape);
        }
        else if (word == "place")
        {
            float x, y, z, yaw = 0.0f, scale = 1.0f;
            if (!(in >> a >> x >> y >> z))
                return CsFail(error, line, "place needs a shape and a position");
            // Yaw and scale may both be left out, or scale alone; at the end of the line the
            // values stay 0 and 1.
            if (in >> yaw)
                in >> scale;
            if (!CsFinite({x, y, z, yaw, scale}) || scale <= 0.0f)
                return CsFail(error, line, "a placement needs finite values and a scale above 0");
            uint32_t index = 0;
            // A plain search over the shapes read so far, ending one past the last when the name
            // is not found. A shape line must therefore stand above the placements that use it.
            while (index < scene->shapes.size() && scene->shapes[index].name != a)
                ++index;
            if (index == scene->shapes.size())
                return CsFail(error, line, "no shape \"" + a + "\" before this line");
            const float radians = yaw * 3.14159265f / 180.0f;
            const float c = std::cos(radians) * scale, s = std::sin(radians) * scale;
            // Turn about y, even scale and position in one matrix, with the position in the last
            // row. For yaw 90 and scale 2, c is about 0 and s is 2, so the first row is (0, 0, -2)
            // and the third (2, 0, 0).
            const maMatrix4x4 m = {{{c, 0, -s, 0}, {0, scale, 0, 0}, {s, 0, c, 0}, {x, y, z, 1}}};
            scene->placements.push_back({index, m});
        }
        else if (word == "light")
        {
            float x, y, z;
            if (!(in >> x >> y >> z) || !CsFinite({x, y, z}))
                return CsFail(error, line, "light needs a direction");
            const float length = std::sqrt(x * x + y * y + z * z);
            // A zero vector has no direction and would divide by 0 below. Any other length will
            // do: "0 -3 4" has length 5 and is stored as (0, -0.6, 0.8).
            if (!(length > 0.0f))
                return CsFail(error, line, "light needs a direction of some length");
            scene->light = maVector3D(x / length, y / length, z / length);
        }
        else
            return CsFail(error, line, "unknown word \"" + word + "\"");
        std::string extra;
        if (in >> extra)
            return CsFail(error, line, "unexpected \"" + extra + "\"");
    }
    if (scene->placements.empty())
        return CsFail(error, lines.Number(), "a scene needs a placement");
    if (scene->splats.empty())
        return CsFail(error, lines.Number(), "a scene needs its splats page");
    return true;
}

// Every step relies on files or state left by the one before, so the order is fixed. On failure,
// files already written stay in the output folder and the summary is not touched.
bool clCloudscape_Build(const clCloudscapeScene& scene, const std::string& output, clCloudscapeSummary* summary,
                        std::string* error)
{
    const std::string shapes = output + "/shapes";
    std::error_code why;
    // An existing folder is no error, so a scene can be built again into the same output.
    std::filesystem::create_directories(shapes, why);
    if (why)
    {
        *error = "cannot create " + shapes;
        return false;
    }
    std::vector<std::string> textureNames;
    for (const std::string& source : scene.textures)
    {
        std::vector<uint8_t> file;
        if (!CsBuildDds(source, &file, error))
            return false;
        const std::string name = shapes + "/" + CsTextureName(source);
        std::string reason;
        // Tested before writing, so a build whose output folder overlaps its sources stops instead
        // of replacing one of the scene's texture descriptions.
        if (tlOutputIsInput(name + ".dds", scene.textures, &reason))
        {
            *error = reason;
            return false;
        }
        if (!tlWriteFile(name + ".dds", file, *error))
            return false;
        // Kept without ".dds"; this is the form the generator is given further down.
        textureNames.push_back(name);
    }
    // Built before the engine starts, so a bad description fails without opening a device. Being
    // declared before engine, the bytes also outlive it.
    std::vector<uint8_t> splats;
    if (!CsBuildDds(scene.splats, &splats, error))
        return false;

    // Has to be set before the engine is made, since its constructor installs the hook that
    // searches these folders.
    CsShaderFolders() = scene.shaderFolders;
    // A local object, so every return below shuts the device down and restores the earlier back
    // end.
    CsEngine engine;
    if (!engine.IsReady())
    {
        *error = "no headless GL device or cloud manager";
        return false;
    }
    if (!engine.SetSplats(splats))
    {
        *error = "the splats page does not load";
        return false;
    }
    // Comes after the textures are written, because a shape's materials look for them in this same
    // folder, and before the generator, which reads the .scs files made here.
    for (const clCloudscapeShape& shape : scene.shapes)
        if (!CsExportShape(shape, shapes, shapes + "/" + shape.name + ".scs"))
        {
            *error = "cannot write the shape " + shape.name;
            return false;
        }

    // Declared after engine and therefore destroyed before it, so the generator's clouds and
    // layers go while the device is still up. It is given the output folder with its closing
    // slash.
    slOfflineCloudscapeGen gen(0, (output + "/").c_str());
    // Each placement adds its shape file again with its own matrix, so a shape placed three times
    // is read three times and one never placed is exported but not used.
    for (const auto& placement : scene.placements)
        if (!gen.AddShape((shapes + "/" + scene.shapes[placement.first].name + ".scs").c_str(), placement.second))
        {
            *error = "cannot read the shape " + scene.shapes[placement.first].name;
            return false;
        }
    gen.GenerateAll();
    // A generator of the build's own, so that every build in a process lights the same.
    utlRandom jitter;
    // Seeded afresh in each call, so the jitter does not depend on how many builds ran earlier in
    // the process.
    utlRandom_Seed(&jitter, k_csJitterSeed);
    slCloudLightingSettings light;
    light.lightDirection = scene.light;
    light.jitterGenerator = &jitter;
    // Lighting works on the clouds that GenerateAll left in the generator, and it runs before the
    // layers are built and the splats rendered from them.
    slOfflineCloud_ComputeAllLightMatrices(gen.GetClouds().data(), uint32_t(gen.GetClouds().size()), light);
    gen.BuildLayers();
    // The shadow maps are tried only if the splats worked, and they use the same normalised light
    // direction as the lighting pass.
    if (!gen.RenderSplats() || !gen.RenderShadowMaps(scene.light))
    {
        *error = "the splats or shadow maps could not be rendered";
        return false;
    }
    // Set just before the export, which is the step that writes the layer file.
    gen.TextureNames() = textureNames;
    if (!gen.Export())
    {
        *error = "cannot write " + output + "/cloudlayer.bin";
        return false;
    }
    summary->clouds = uint32_t(gen.GetClouds().size());
    summary->particles = 0;
    for (const slOfflineCloud* cloud : gen.GetClouds())
        summary->particles += uint32_t(cloud->GetParticles().size());
    summary->sectors = uint32_t(gen.GetExportLayer()->GetGrid().GetCells().size());
    summary->splats = 0;
    // Counts the sectors that hold at least one item, not the items: three sectors with 4, 0 and 2
    // items give 2.
    for (const slCloudSector& sector : gen.GetExportLayer()->GetGrid().GetCells())
        summary->splats += sector.GetItems().empty() ? 0u : 1u;
    return true;
}
