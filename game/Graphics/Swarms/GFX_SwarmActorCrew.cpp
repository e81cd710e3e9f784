/*
 * Draws the crews of the planes as instances of shared skinned models. Startup creates the models,
 * animations and one record per crew type, and IsLoading must then be polled until false, since it
 * also builds each type's material and node flag streams. A frame runs from BeginFrame through
 * QueuePlaneCrew or the Add functions, which fill a normal and a highlighted list, to SubmitFrame,
 * which limits the lists and queues them in the models, and then the Draw functions. The draw
 * callbacks look entries up in those lists, so the lists must stay unchanged between submitting
 * and drawing. The state is shared in s_crew.
 */
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace gfxSwarmActorCrew
{
namespace
{
constexpr const char* k_skeleton = "crew.rgs.w32";
constexpr const char* k_normalShader = "SkinningNormalSpecular";
constexpr const char* k_highlightShader = "characterskinningacekill";
constexpr const char* k_highlightSymbol = "m_highlightVisibillity";
constexpr const char* k_highlightTexture = "Highlight";
constexpr const char* k_diffuseSymbol = "g_crewDiffuse";
constexpr float k_timeBelowEnd = 0.00001f;

// The drawing data of one crew type. The six named stream pointers are clones owned by this
// record, while streams mixes those clones with streams that belong to the models, so it must not
// be used for destroying. Several types can share a modelIndex and differ in their streams.
struct CrewType
{
    int32_t modelIndex = -1;
    bool useAlpha = false;
    bool resolved = false;
    pmModelStream* hiddenNodeFlags = nullptr;
    pmModelStream* plainNodeFlags = nullptr;
    pmModelStream* normalMaterials = nullptr;
    pmModelStream* highlightMaterials = nullptr;
    pmModelStream* alphaHiddenNodeFlags = nullptr;
    pmModelStream* alphaMaterials = nullptr;
    pmModelStream* streams[Stream_Count] = {};
    int32_t animations[AnimationCount] = {};
    const CrewDefinition_Prototype* definition = nullptr;
};

// normalModels, alphaModels, survivors and normalCounts are parallel, indexed by model; types is
// indexed by crew type. An entry of alphaModels is null when no crew type of that model uses
// alpha.
struct CrewModule
{
    std::unique_ptr<gfxAnimationSet> skeleton;
    pmShader* normalShader = nullptr;
    pmShader* highlightShader = nullptr;
    pmTexture* highlightTexture = nullptr;
    pmShaderSymbolId highlightSymbol = -1;
    pmShaderSymbolId diffuseSymbol = -1;
    std::map<std::string, int32_t> animations;
    std::map<std::string, int32_t> modelIndices;
    std::vector<std::unique_ptr<gfxAnimatedModel>> normalModels;
    std::vector<std::unique_ptr<gfxAnimatedModel>> alphaModels;
    std::vector<CrewType> types;
    // The mission's crew animation list by index: the handles of the explicit clips.
    std::vector<int32_t> clips;
    std::vector<uint32_t> survivors;
    std::vector<uint32_t> normalCounts;
    std::vector<CrewDrawEntry> lists[2];
    maVector3D camera{0.0f, 0.0f, 0.0f};
    bool submitted = false;  // this frame's members are in the models (until BeginFrame)
    bool started = false;
};

CrewModule s_crew;
int32_t s_lateNames = 0;

// The shaders of the crew are found in the skinning folder of the game data.
pmShader* LoadSkinningShader(const char* name)
{
    // Has to live until the load has returned, hence a local object rather than a temporary.
    const gfxSkinningShaderRoot root;
    pmShader* shader = pmShader_Load(name);
    if (shader == nullptr)
        crLog_Error("Crew shader %s did not load\n", name);
    return shader;
}

// Returns the index of the model, creating it at its first use. A name that is already known gives
// the old index, but gains its "_a" model if this is the first type of that name to use alpha.
int32_t LoadModel(const char* modelName, bool useAlpha)
{
    const auto found = s_crew.modelIndices.find(modelName);
    if (found != s_crew.modelIndices.end())
    {
        std::unique_ptr<gfxAnimatedModel>& alpha = s_crew.alphaModels[size_t(found->second)];
        if (useAlpha && alpha == nullptr)
            alpha = std::make_unique<gfxAnimatedModel>(
                ModelInstances, (std::string("wads/crew/") + modelName + "_a.model.w32.chunk").c_str(),
                s_crew.skeleton.get(), true);
        return found->second;
    }
    const int32_t index = int32_t(s_crew.normalModels.size());
    s_crew.modelIndices.emplace(modelName, index);
    s_crew.normalModels.push_back(std::make_unique<gfxAnimatedModel>(
        ModelInstances, (std::string("wads/crew/") + modelName + ".model.w32.chunk").c_str(), s_crew.skeleton.get(),
        true));
    // Pushed even when null, so that one index fits both vectors.
    s_crew.alphaModels.push_back(useAlpha ? std::make_unique<gfxAnimatedModel>(
                                                ModelInstances,
                                                (std::string("wads/crew/") + modelName + "_a.model.w32.chunk").c_str(),
                                                s_crew.skeleton.get(), true)
                                          : nullptr);
    return index;
}

// The gfxAnimatedModel object exists from start-up; its GetModel is null when there is no model
// data to draw. Code that touches the data or queues an instance asks here first.
bool ModelExists(int32_t model)
{
    return model >= 0 && size_t(model) < s_crew.normalModels.size() &&
           s_crew.normalModels[size_t(model)]->GetModel() != nullptr;
}

gfxAnimatedModel* AlphaOf(const CrewType& type)
{
    return type.useAlpha && type.modelIndex >= 0 ? s_crew.alphaModels[size_t(type.modelIndex)].get() : nullptr;
}

// A clone of the node flags with bit 0 cleared on every node named in the definition's list.
pmModelStream* HideNodes(const pmModel* model, const CrewDefinition_Prototype& definition)
{
    // The caller owns the clone. The model's own flags stay as they are because other crew types
    // may share the model. Without a stream of node names the clone is returned with nothing
    // hidden.
    const pmModelStream* flags = pmModel_GetStreamOfType(model, pmModelStreamType_NodeFlags);
    if (flags == nullptr)
        return nullptr;
    pmModelStream* clone = pmModelStream_Clone(flags);
    const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
    for (const crString& hidden : definition.HiddenNodes)
    {
        const uint32_t count = names != nullptr ? pmModelNodeNameStream_GetNodexCount(names) : 0;
        for (uint32_t node = 0; node < count; ++node)
        {
            const char* name = pmModelNodeNameStream_GetName(names, uint16_t(node));
            uint32_t* word = pmNodeFlagsStream_GetFlags(clone, uint16_t(node));
            if (name != nullptr && word != nullptr && crCStr_EqualNoCase(name, hidden.c_str()))
                *word &= ~1u;
        }
    }
    return clone;
}

// Builds the streams that make a shared model look like this crew type. IsLoading calls it once
// per type, after the normal model and, where there is one, the alpha model have finished
// streaming.
void Resolve(CrewType& type)
{
    // Set before the check below, so a type whose model is missing counts as resolved and is not
    // tried at each poll.
    type.resolved = true;
    if (!ModelExists(type.modelIndex))
        return;
    const pmModel* normal = s_crew.normalModels[size_t(type.modelIndex)]->GetModel();
    gfxAnimatedModel* alphaModel = AlphaOf(type);
    const pmModel* alpha = alphaModel != nullptr ? alphaModel->GetModel() : nullptr;
    const pmModelStream* states = pmModel_GetStreamOfType(normal, pmModelStreamType_RenderStates);
    const CrewDefinition_Prototype& definition = *type.definition;
    if (states != nullptr)
    {
        type.normalMaterials = pmModelStream_Clone(states);
        if (s_crew.normalShader != nullptr)
            pmModelRenderStateStream_SetShaderOfAll(type.normalMaterials, s_crew.normalShader);
        const pmModelStream* alphaStates =
            alpha != nullptr ? pmModel_GetStreamOfType(alpha, pmModelStreamType_RenderStates) : nullptr;
        const uint32_t n = uint32_t(definition.TextureReplacements.size());
        if (n > 0)
        {
            std::vector<pmTexture*> from, to;
            for (const CrewDefinition_PrototypeTextureReplacement& replacement : definition.TextureReplacements)
            {
                from.push_back(pmTexture_CreateNamed(replacement.OriginalTexture.c_str()));
                to.push_back(pmTexture_CreateNamed(replacement.ReplacementTexture.c_str()));
            }
            // The same pairs are applied to both models. The alpha materials are cloned here only
            // if there are replacements; otherwise the clone is made further down.
            pmModelRenderStateStream_ReplaceTextures(type.normalMaterials, from.data(), to.data(), n);
            if (alphaStates != nullptr)
            {
                type.alphaMaterials = pmModelStream_Clone(alphaStates);
                pmModelRenderStateStream_ReplaceTextures(type.alphaMaterials, from.data(), to.data(), n);
            }
            for (size_t i = 0; i < n; ++i)
            {
                pmTexture_Destroy(from[i]);
                pmTexture_Destroy(to[i]);
            }
        }
        // A texture whose pack never came paints white: the material's own colour shows.
        if (type.alphaMaterials == nullptr && alphaStates != nullptr)
            type.alphaMaterials = pmModelStream_Clone(alphaStates);
        // Must follow the replacements, so that a replacement texture that is missing turns white
        // as well.
        for (pmModelStream* materials : {type.normalMaterials, type.alphaMaterials})
            if (materials != nullptr)
                pmModelRenderStateStream_ReplaceMissingTextures(materials, pmTextureDefaults_GetWhite());
        // Cloned from the model's own states, not from normalMaterials: its shader and textures
        // are set for the whole stream, so the replacements above would have no effect on it.
        type.highlightMaterials = pmModelStream_Clone(states);
        if (s_crew.highlightShader != nullptr)
            pmModelRenderStateStream_SetShaderOfAll(type.highlightMaterials, s_crew.highlightShader);
        if (s_crew.highlightTexture != nullptr)
            pmModelRenderStateStream_SetTexturesOfAll(type.highlightMaterials, s_crew.highlightTexture);
    }
    // The highlighted draw uses plain flags and so shows nodes the normal draw hides. When the
    // definition hides nothing, plainNodeFlags stays null and the highlighted draw binds no flags
    // of its own.
    if (!definition.HiddenNodes.empty())
    {
        type.hiddenNodeFlags = HideNodes(normal, definition);
        const pmModelStream* flags = pmModel_GetStreamOfType(normal, pmModelStreamType_NodeFlags);
        type.plainNodeFlags = flags != nullptr ? pmModelStream_Clone(flags) : nullptr;
        if (alpha != nullptr)
            type.alphaHiddenNodeFlags = HideNodes(alpha, definition);
    }
    // From here on the callbacks read streams alone. Clones take precedence; where there is none,
    // the entry is the model's own stream or null, and BindTwo skips null.
    type.streams[Stream_NormalMaterials] = type.normalMaterials;
    type.streams[Stream_NormalNodeFlags] = type.hiddenNodeFlags != nullptr
                                               ? type.hiddenNodeFlags
                                               : pmModel_GetStreamOfType(normal, pmModelStreamType_NodeFlags);
    type.streams[Stream_HighlightMaterials] = type.highlightMaterials;
    type.streams[Stream_HighlightNodeFlags] = type.plainNodeFlags;
    type.streams[Stream_AlphaMaterials] =
        type.alphaMaterials != nullptr
            ? type.alphaMaterials
            : (alpha != nullptr ? pmModel_GetStreamOfType(alpha, pmModelStreamType_RenderStates) : nullptr);
    type.streams[Stream_AlphaNodeFlags] =
        type.alphaHiddenNodeFlags != nullptr
            ? type.alphaHiddenNodeFlags
            : (alpha != nullptr ? pmModel_GetStreamOfType(alpha, pmModelStreamType_NodeFlags) : nullptr);
}

void ReleaseStreams(CrewType& type)
{
    for (pmModelStream** clone : {&type.hiddenNodeFlags, &type.plainNodeFlags, &type.normalMaterials,
                                  &type.highlightMaterials, &type.alphaHiddenNodeFlags, &type.alphaMaterials})
    {
        if (*clone != nullptr)
            pmModelStream_Destroy(*clone);
        *clone = nullptr;
    }
}

// --- Draw callbacks: user is (list << 8) | entry ---
const CrewDrawEntry* EntryOf(uint32_t user)
{
    // Value 261 is 0x105: list 1, entry 5. The entry has eight bits, so a list longer than 256
    // would make indices run into the list bit. An index past the end gives null and nothing is
    // bound.
    const std::vector<CrewDrawEntry>& list = s_crew.lists[(user >> 8) & 1];
    return (user & 0xFF) < list.size() ? &list[user & 0xFF] : nullptr;
}

// Binds a material stream and the node flag stream after it, which relies on each pair having
// neighbouring values in the stream enum. The highlight value is set again after each bind.
void BindTwo(const CrewType& type, int32_t first, bool highlight, float value)
{
    for (int32_t s = first; s < first + 2; ++s)
        if (type.streams[s] != nullptr)
        {
            pmModelStream_Bind(type.streams[s]);
            if (highlight)
                pmShaderSymbolId_SetFloat(s_crew.highlightSymbol, value);
        }
}

int32_t BindWith(uint32_t user, int32_t first, bool highlight)
{
    // A material that names no crew texture paints its plain colour.
    if (!highlight)
        pmShaderSymbolId_SetTexture(s_crew.diffuseSymbol, pmTextureDefaults_GetWhite());
    // The white default above has to come before the type's streams are bound, so that a material
    // with a crew texture of its own can still replace it.
    const CrewDrawEntry* entry = EntryOf(user);
    if (entry != nullptr && entry->crewType < s_crew.types.size())
        BindTwo(s_crew.types[entry->crewType], first, highlight, entry->highlight);
    return 1;
}

int32_t BindNormal(gfxAnimatedModel*, uint32_t, uint32_t user)
{
    return BindWith(user, Stream_NormalMaterials, false);
}

int32_t BindAlpha(gfxAnimatedModel*, uint32_t, uint32_t user)
{
    return BindWith(user, Stream_AlphaMaterials, false);
}

int32_t BindHighlight(gfxAnimatedModel*, uint32_t, uint32_t user)
{
    return BindWith(user, Stream_HighlightMaterials, true);
}

// Puts one surviving entry into its normal model and, for the normal list, into the alpha model
// too. The index travels in user so that the bind callback finds the entry again when the model is
// drawn.
void Queue(CrewDrawEntry& entry, uint32_t list, uint32_t index)
{
    const CrewType& type = s_crew.types[entry.crewType];
    gfxAnimatedModel* normal = s_crew.normalModels[size_t(entry.modelIndex)].get();
    gfxAnimatedModel* alpha = list == 0 ? AlphaOf(type) : nullptr;
    if (alpha != nullptr && alpha->GetModel() == nullptr)
        alpha = nullptr;
    const gfxAnimatedModelDrawCallback callback = list == 0 ? BindNormal : BindHighlight;
    const uint32_t user = (list << 8) | index;
    // Pose flag 0 with handle -1 selects the pose driven by the two blend values instead of a
    // clip.
    if (entry.poseFlag == 0 && entry.animation == -1)
    {
        const int32_t leftRight = type.animations[Animation_CodeDriven_LeftRight];
        const int32_t downUp = type.animations[Animation_CodeDriven_DownUp];
        const float leftRightTime = entry.blendLeftRight * GetAnimationDuration(leftRight);
        const float downUpTime = entry.blendDownUp * GetAnimationDuration(downUp);
        // The weight favours the axis further from its centre. For clips one second long,
        // left-right at 1.0 and down-up at 0.5 give 0 - 0.5 + 0.5 = 0; the reverse gives 1, and
        // both centred give 0.5.
        const float weight = std::fabs(downUpTime - 0.5f) - std::fabs(leftRightTime - 0.5f) + 0.5f;
        if (alpha != nullptr)
            alpha->QueueBlended(entry.world, uint32_t(leftRight), leftRightTime, uint32_t(downUp), downUpTime, weight,
                                BindAlpha, user);
        normal->QueueBlended(entry.world, uint32_t(leftRight), leftRightTime, uint32_t(downUp), downUpTime, weight,
                             callback, user);
    }
    else
    {
        // A negative handle is no animation of the skeleton: the models ignore it.
        if (alpha != nullptr)
            alpha->Queue(entry.world, uint32_t(entry.animation), entry.time, BindAlpha, user);
        normal->Queue(entry.world, uint32_t(entry.animation), entry.time, callback, user);
    }
    // SubmitFrame queues the whole normal list before the highlighted one, so this count is also
    // where the highlighted instances begin in the model's queue.
    if (list == 0)
        ++s_crew.normalCounts[size_t(entry.modelIndex)];
    // Comes after queueing, so it changes what GetDrawList shows and not how the member is drawn
    // in this frame.
    if (entry.animation < 0)
        entry.animation = type.animations[Animation_Idle];
}

// Marks the entries that exceed ModelInstances for their model. The counts in survivors carry on
// from one list to the next and are reset by BeginFrame.
void Limit(std::vector<CrewDrawEntry>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        CrewDrawEntry& entry = list[i];
        if (!ModelExists(entry.modelIndex))
        {
            entry.skipped = 1;
            continue;
        }
        uint32_t& survivors = s_crew.survivors[size_t(entry.modelIndex)];
        if (survivors < ModelInstances)
        {
            entry.skipped = 0;
            ++survivors;
            continue;
        }
        entry.skipped = 1;
        // A nearer member takes the place of the first kept one of its model that is farther, not
        // of the farthest. With room for two and distances 4, 9 and 1, the third replaces the 4.
        // The count stays the same, since one goes as one comes.
        for (size_t j = 0; j < i; ++j)
            if (list[j].modelIndex == entry.modelIndex && list[j].skipped == 0 && list[j].distance > entry.distance)
            {
                list[j].skipped = 1;
                entry.skipped = 0;
                break;
            }
    }
}

// Sorts an entry into a list by its highlight value. A full list gives up its first entry that is
// farther from the camera; if there is none, the new entry is dropped.
void Add(const CrewDrawEntry& entry)
{
    std::vector<CrewDrawEntry>& list = s_crew.lists[entry.highlight > HighlightThreshold ? 1 : 0];
    if (list.size() < DrawListSize)
    {
        list.push_back(entry);
        return;
    }
    for (CrewDrawEntry& kept : list)
        if (kept.distance > entry.distance)
        {
            kept = entry;
            return;
        }
}

// Common to both queueing forms: false when the crew type is past the crew types.
bool Fill(CrewDrawEntry& entry, const maMatrix4x4& matrix, int32_t poseFlag, uint8_t crewType, float highlight,
          uint8_t player)
{
    // On false the entry is not filled in and must not be added. On true the caller still has to
    // set the animation, the time and the two blend values.
    if (!s_crew.started)
        return false;
    // Logged for the first such name after a start-up and then just skipped, as this can recur for
    // each member in each frame.
    if (crewType >= s_crew.types.size())
    {
        // A name registered after start-up has no crew type.
        if (s_lateNames++ == 0)
            crLog_Error("Crew type %u (%s) was registered after the crew start-up: it is not drawn\n",
                        uint32_t(crewType), GetCrewTypeName(crewType));
        return false;
    }
    entry.world = matrix;
    entry.poseFlag = poseFlag;
    // Row 3 of the matrix is the translation. The distance stays squared because it is only
    // compared with other squared distances.
    const float dx = matrix.m[3][0] - s_crew.camera.x, dy = matrix.m[3][1] - s_crew.camera.y,
                dz = matrix.m[3][2] - s_crew.camera.z;
    entry.distance = dx * dx + dy * dy + dz * dz;
    entry.highlight = highlight;
    entry.skipped = 0;
    entry.modelIndex = s_crew.types[crewType].modelIndex;
    entry.crewType = crewType;
    entry.player = player;
    return true;
}
// Handed to the plane crew code by Startup and withdrawn by Shutdown. The clip number refers to
// the mission's list, any other animation to the crew type's own table.
float CrewDuration(uint8_t crewType, int32_t animation, int32_t clip)
{
    return animation == gfxPlaneCrew_Clip ? GetAnimationDuration(GetClipAnimation(clip))
                                          : GetCrewAnimationDuration(crewType, animation);
}
}  // namespace

// Creates the models and requests their data, but members can be drawn properly only after
// IsLoading has returned false. The file names are relative, so the crew's wad has to be open, as
// gfxSwarmManager_StartCrew arranges.
void Startup(bool frontEnd, const std::vector<std::string>& missionAnimations)
{
    if (s_crew.started)
        Shutdown();
    s_lateNames = 0;
    for (std::vector<CrewDrawEntry>& list : s_crew.lists)
        list.reserve(DrawListSize);
    s_crew.skeleton = std::make_unique<gfxAnimationSet>(k_skeleton);
    s_crew.normalShader = LoadSkinningShader(k_normalShader);
    s_crew.highlightShader = LoadSkinningShader(k_highlightShader);
    s_crew.highlightTexture = pmTexture_CreateNamed(k_highlightTexture);
    s_crew.highlightSymbol = pmShaderSymbols_GetId(k_highlightSymbol);
    s_crew.diffuseSymbol = pmShaderSymbols_GetId(k_diffuseSymbol);
    const std::vector<std::pair<std::string, uint8_t>> names = GetCrewTypeNamesInOrder();
    s_crew.types.assign(names.size(), CrewType());
    for (const auto& [name, index] : names)
    {
        const CrewDefinition_Prototype* definition = FindDefinition(name.c_str());
        if (definition == nullptr)
        {
            crDebug_FatalError("Crew definition '%s' not found.", name.c_str());
            // The record keeps model index -1 and a null definition, which the functions below
            // check for, so the indices of the other crew types do not shift.
            continue;
        }
        CrewType& type = s_crew.types[index];
        type.definition = definition;
        type.useAlpha = definition->GetUseAlpha();
        for (int32_t number = 0; number < AnimationCount; ++number)
            type.animations[number] =
                LoadAnimation((std::string(definition->GetAnimationName(number)) + ".rga.w32").c_str());
        type.modelIndex = LoadModel(definition->GetModelName(), type.useAlpha);
    }
    if (!frontEnd)
        for (const std::string& animation : missionAnimations)
            s_crew.clips.push_back(LoadAnimation((animation + ".rga.w32").c_str()));
    // Sized after the last LoadModel call, as the number of different models is known only now.
    s_crew.survivors.assign(s_crew.normalModels.size(), 0);
    s_crew.normalCounts.assign(s_crew.normalModels.size(), 0);
    s_crew.started = true;
    gfxPlaneCrew_SetDurationLookup(&CrewDuration);
}

int32_t GetClipAnimation(int32_t clip)
{
    return clip >= 0 && size_t(clip) < s_crew.clips.size() ? s_crew.clips[size_t(clip)] : -1;
}

bool IsStarted()
{
    return s_crew.started;
}

// Besides answering, this drives the streaming forward and resolves types, so it has to be called
// repeatedly until it returns false.
bool IsLoading()
{
    if (!s_crew.started)
        return false;
    bool loading = false;
    // Tracked per model, so a type is resolved as soon as its own models are in, without waiting
    // for the rest. The loop does not stop at the first unfinished model, because each needs its
    // UpdateStreaming call.
    std::vector<bool> arrived(s_crew.normalModels.size(), true);
    for (size_t m = 0; m < s_crew.normalModels.size(); ++m)
    {
        if (s_crew.normalModels[m]->UpdateStreaming())
            arrived[m] = false;
        if (s_crew.alphaModels[m] != nullptr && s_crew.alphaModels[m]->UpdateStreaming())
            arrived[m] = false;
        loading = loading || !arrived[m];
    }
    for (CrewType& type : s_crew.types)
        if (!type.resolved && type.definition != nullptr && type.modelIndex >= 0 && arrived[size_t(type.modelIndex)])
            Resolve(type);
    return loading;
}

void Shutdown()
{
    if (!s_crew.started)
    {
        crLog_Error("Trying to shutdown non-started gfxSwarmActorCrew");
        return;
    }
    // Models still streaming cannot be destroyed, so their loads are run to the end first. Types
    // may still be resolved in this loop, and the clones made then are released below with the
    // others.
    while (IsLoading())
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        pmAsyncModel_UpdateAll();
        syThread_Yield();
    }
    // Containers give their storage back: it belongs to the level's pool, which must end empty.
    const auto release = [](auto& container) { std::remove_reference_t<decltype(container)>().swap(container); };
    release(s_crew.survivors);
    release(s_crew.normalCounts);
    for (std::vector<CrewDrawEntry>& list : s_crew.lists)
        release(list);
    // The clones first, then the models they were made from.
    for (CrewType& type : s_crew.types)
        ReleaseStreams(type);
    release(s_crew.normalModels);
    release(s_crew.alphaModels);
    // The models were built with a pointer to the skeleton, so it goes after them. The animation
    // handles came from it and are cleared below too.
    s_crew.skeleton.reset();
    for (pmShader** shader : {&s_crew.normalShader, &s_crew.highlightShader})
    {
        if (*shader != nullptr)
            pmShader_Destroy(*shader);
        *shader = nullptr;
    }
    if (s_crew.highlightTexture != nullptr)
        pmTexture_Destroy(s_crew.highlightTexture);
    s_crew.highlightTexture = nullptr;
    s_crew.animations.clear();
    s_crew.modelIndices.clear();
    release(s_crew.types);
    release(s_crew.clips);
    ClearCrewTypeNames();
    s_crew.started = false;
    gfxPlaneCrew_SetDurationLookup(nullptr);
}

bool IsAnimationLoaded(const char* path)
{
    return path != nullptr && s_crew.animations.count(path) != 0;
}

// An unknown path gives 0, which LoadAnimation can also return for a loaded one; IsAnimationLoaded
// tells the two apart.
int32_t GetAnimation(const char* path)
{
    const auto found = path != nullptr ? s_crew.animations.find(path) : s_crew.animations.end();
    return found != s_crew.animations.end() ? found->second : 0;
}

// A path is added to the skeleton once and then answered from the map. With no skeleton the result
// is 0 and nothing is recorded, so a call after start-up loads it as usual.
int32_t LoadAnimation(const char* path)
{
    const auto found = s_crew.animations.find(path);
    if (found != s_crew.animations.end())
        return found->second;
    if (s_crew.skeleton == nullptr)
        return 0;
    const int32_t handle = int32_t(s_crew.skeleton->AddAnimation(path));
    s_crew.animations.emplace(path, handle);
    return handle;
}

float GetAnimationDuration(int32_t handle)
{
    return s_crew.skeleton != nullptr && handle >= 0 ? s_crew.skeleton->GetAnimationDuration(uint32_t(handle)) : 0.0f;
}

// Also 0 while the type's model is not there, even though the animation itself may have a
// duration.
float GetCrewAnimationDuration(uint8_t crewType, int32_t animationNumber)
{
    if (crewType >= s_crew.types.size() || animationNumber < 0 || animationNumber >= AnimationCount ||
        !ModelExists(s_crew.types[crewType].modelIndex))
        return 0.0f;
    return GetAnimationDuration(s_crew.types[crewType].animations[animationNumber]);
}

uint32_t GetCrewTypeRecordCount()
{
    return uint32_t(s_crew.types.size());
}

int32_t GetCrewTypeModel(uint8_t crewType)
{
    return crewType < s_crew.types.size() ? s_crew.types[crewType].modelIndex : -1;
}

int32_t GetCrewTypeAnimation(uint8_t crewType, int32_t animationNumber)
{
    if (crewType >= s_crew.types.size() || animationNumber < 0 || animationNumber >= AnimationCount)
        return -1;
    return s_crew.types[crewType].animations[animationNumber];
}

bool GetCrewTypeUseAlpha(uint8_t crewType)
{
    return crewType < s_crew.types.size() && s_crew.types[crewType].useAlpha;
}

bool IsCrewTypeResolved(uint8_t crewType)
{
    return crewType < s_crew.types.size() && s_crew.types[crewType].resolved;
}

// The stream stays the property of the crew type or its model, and is null before the type has
// been resolved.
pmModelStream* GetCrewTypeStream(uint8_t crewType, int32_t stream)
{
    if (crewType >= s_crew.types.size() || stream < 0 || stream >= Stream_Count)
        return nullptr;
    return s_crew.types[crewType].streams[stream];
}

uint32_t GetModelCount()
{
    return uint32_t(s_crew.normalModels.size());
}

gfxAnimatedModel* GetNormalModel(uint32_t model)
{
    return model < s_crew.normalModels.size() ? s_crew.normalModels[model].get() : nullptr;
}

gfxAnimatedModel* GetAlphaModel(uint32_t model)
{
    return model < s_crew.alphaModels.size() ? s_crew.alphaModels[model].get() : nullptr;
}

uint32_t GetNormalCount(uint32_t model)
{
    return model < s_crew.normalCounts.size() ? s_crew.normalCounts[model] : 0;
}

// Must come before the frame's members are added: it empties the lists and model queues, and the
// camera given here is the one their distances are measured from.
void BeginFrame(const maVector3D& camera)
{
    s_crew.camera = camera;
    s_crew.submitted = false;
    for (std::vector<CrewDrawEntry>& list : s_crew.lists)
        list.clear();
    for (size_t m = 0; m < s_crew.normalModels.size(); ++m)
    {
        s_crew.normalModels[m]->ClearQueue();
        if (s_crew.alphaModels[m] != nullptr)
            s_crew.alphaModels[m]->ClearQueue();
    }
    std::fill(s_crew.survivors.begin(), s_crew.survivors.end(), 0u);
    std::fill(s_crew.normalCounts.begin(), s_crew.normalCounts.end(), 0u);
}

// Adds a member by the number of one of its crew type's animations; a number out of range adds
// nothing.
void AddCrewMember(const maMatrix4x4& matrix, int32_t poseFlag, uint8_t crewType, int32_t animationNumber, float time,
                   float blendLeftRight, float blendDownUp, float highlight, uint8_t player)
{
    CrewDrawEntry entry;
    if (animationNumber < 0 || animationNumber >= AnimationCount ||
        !Fill(entry, matrix, poseFlag, crewType, highlight, player))
        return;
    entry.animation = s_crew.types[crewType].animations[animationNumber];
    const float duration = GetCrewAnimationDuration(crewType, animationNumber);
    // The dead pose holds the very end of its clip. Otherwise a time past the end is held just
    // before it: with a duration of 2, time 3 becomes 1.99999. Time 2 itself stays for pose flag 0
    // and becomes 1.99999 for other flags.
    if (animationNumber == Animation_Dead)
        entry.time = duration;
    else if (poseFlag == 0 ? time > duration : time >= duration)
        entry.time = duration - k_timeBelowEnd;
    else
        entry.time = time;
    // Maps -1 to 1 onto 0 to 1, the fraction of the clip that Queue turns into a time: -1 gives 0,
    // 0 gives 0.5 and 1 gives 1.
    entry.blendLeftRight = blendLeftRight * 0.5f + 0.5f;
    entry.blendDownUp = blendDownUp * 0.5f + 0.5f;
    Add(entry);
}

// Here animation is a handle, not a number of the crew type's table, and the time is taken as
// given, without being held to the clip's length.
void AddCrewMemberClip(const maMatrix4x4& matrix, int32_t poseFlag, uint8_t crewType, int32_t animation, float time,
                       float highlight, uint8_t player)
{
    CrewDrawEntry entry;
    if (!Fill(entry, matrix, poseFlag, crewType, highlight, player))
        return;
    entry.animation = animation;
    entry.time = time;
    entry.blendLeftRight = 0.0f;
    entry.blendDownUp = 0.0f;
    Add(entry);
}

void SubmitFrame()
{
    // Once a frame: a second submit would queue the members in the models again.
    if (!s_crew.started || s_crew.submitted)
        return;
    s_crew.submitted = true;
    Limit(s_crew.lists[0]);
    Limit(s_crew.lists[1]);
    // Highlighted members are queued whatever the limit marked, so the skip marks matter for the
    // normal list alone.
    for (CrewDrawEntry& entry : s_crew.lists[1])
        entry.skipped = 0;
    // List 0 has to go first: DrawNormal and DrawHighlighted split a model's queue at the normal
    // count.
    for (uint32_t list = 0; list < 2; ++list)
        for (uint32_t i = 0; i < s_crew.lists[list].size(); ++i)
        {
            CrewDrawEntry& entry = s_crew.lists[list][i];
            // The highlight list keeps members of a missing model: there is nothing to queue them in.
            if (entry.skipped == 0 && ModelExists(entry.modelIndex))
                Queue(entry, list, i);
        }
    for (size_t m = 0; m < s_crew.normalModels.size(); ++m)
    {
        if (s_crew.alphaModels[m] != nullptr)
            s_crew.alphaModels[m]->Update();
        s_crew.normalModels[m]->Update();
    }
}

// Draws the first part of each queue. With 3 normal and 2 highlighted members of a model, this
// renders 0 to 3 and DrawHighlighted 3 to 5. SubmitFrame must have run, or the counts are still 0.
void DrawNormal()
{
    if (!s_crew.started)
        return;
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    for (size_t m = 0; m < s_crew.normalModels.size(); ++m)
        s_crew.normalModels[m]->Render(0, s_crew.normalCounts[m]);
}

void RenderFrame()
{
    SubmitFrame();
    DrawNormal();
}

// Blended and without depth writes, then back to opaque with depth writes for whatever is drawn
// next.
void DrawHighlighted()
{
    if (!s_crew.started)
        return;
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    for (size_t m = 0; m < s_crew.normalModels.size(); ++m)
        s_crew.normalModels[m]->Render(s_crew.normalCounts[m], s_crew.normalModels[m]->GetQueuedCount());
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
}

// The alpha queues hold members of the normal list alone, so they can be rendered whole.
void DrawAlpha()
{
    if (!s_crew.started)
        return;
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    for (const std::unique_ptr<gfxAnimatedModel>& alpha : s_crew.alphaModels)
        if (alpha != nullptr)
            alpha->RenderAll();
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
}

// The pointer refers to the live list: adding a member or starting a frame can make it stale.
// count must not be null.
const CrewDrawEntry* GetDrawList(bool highlight, uint32_t* count)
{
    const std::vector<CrewDrawEntry>& list = s_crew.lists[highlight ? 1 : 0];
    *count = uint32_t(list.size());
    return list.data();
}

// Adds the pilots and gunners of one plane and returns how many it handed on. That can exceed what
// is drawn, as a full list or the instance limit may still drop some.
int32_t QueuePlaneCrew(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                       const maMatrix4x4& scaledTransform, int32_t level, float cameraDistanceSquared)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    // The highlight mode and cutscenes show crews at any level and distance.
    const bool always = (instance.GetFlags() & gfxSwarmPlaneInstance::Flag_HighlightMode) != 0 ||
                        aiCutsceneManager::IsAnyRunning();
    // The highlight mode and cutscenes waive the level and distance limits, but not the crew and
    // visibility switches of the instance.
    if (!s_crew.started || lods == nullptr || !instance.IsCrewEnabled() || !instance.visible || (level >= 2 && !always))
        return 0;
    const float reach = gfxSwarmPlaneLOD_GetCrewDrawDistance();
    if (!always && cameraDistanceSquared > reach * reach)
        return 0;
    int32_t queued = 0;
    const uint8_t player = instance.playerByte;
    for (int32_t list : {gfxSwarmPlaneLOD_PilotList, gfxSwarmPlaneLOD_GunnerList})
    {
        const bool pilots = list == gfxSwarmPlaneLOD_PilotList;
        const int32_t count = pilots ? actor.GetPilotCount() : actor.GetGunnerCount();
        for (int32_t position = 0; position < count; ++position)
        {
            maMatrix4x4 world;
            // Seats come from level 0 whatever level is drawn. The locator is multiplied first,
            // which takes the seat from the plane's space into the world.
            const maMatrix4x4 locator = lods[0].GetFirepointTransform(list, position);
            maMatrix4x4_Multiply(&world, locator, scaledTransform);
            const gfxPlaneCrewState* state =
                pilots ? instance.GetPilotState(position) : instance.GetGunnerState(position);
            // Stands in for a seat without a state, which is then drawn with the default values.
            const gfxPlaneCrewState still;
            const gfxPlaneCrewState& crew = state != nullptr ? *state : still;
            // A state may name its own crew type; gfxPlaneCrew_PositionType means the one the
            // actor has for this seat.
            const uint8_t crewType = crew.crewType != gfxPlaneCrew_PositionType ? crew.crewType
                                     : pilots ? actor.GetPilotCrew(position)
                                              : actor.GetGunnerCrew(position);
            const int32_t poseFlag = lods[0].GetCrewPoseFlag(list, position);
            if (crew.animation == gfxPlaneCrew_Clip)
                AddCrewMemberClip(world, poseFlag, crewType, GetClipAnimation(crew.clip), crew.time,
                                  crew.highlightWeight, player);
            else if (pilots)
                AddCrewMember(world, poseFlag, crewType, crew.animation, crew.time, crew.blendA, crew.blendB,
                              crew.highlightWeight, player);
            else
                AddCrewMember(world, poseFlag, crewType, crew.animation, crew.time, 0.0f, 0.0f, crew.highlightWeight,
                              player);
            ++queued;
        }
    }
    return queued;
}
}  // namespace gfxSwarmActorCrew

// Rebuilds the seat positions per registry slot from the level-0 locators, keeping just their
// translation. Slots without a plane actor or its LODs get no seats.
void gfxSwarmManager_SetCrewSeats()
{
    gfxSwarmPlaneCrew_Clear();
    const gfxSwarmSlotRegistry* planes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
    for (uint32_t slot = 0; planes != nullptr && slot < planes->GetCount(); ++slot)
    {
        const auto* pool = dynamic_cast<const gfxSwarmPlanePool*>(planes->GetActor(int32_t(slot)));
        const gfxSwarmActorPlane* actor = pool != nullptr ? pool->GetRenderActor() : nullptr;
        const gfxSwarmPlaneLOD* lods = actor != nullptr ? actor->GetLODs() : nullptr;
        if (lods == nullptr)
            continue;
        gfxSwarmPlaneCrewNodes seats;
        for (int32_t p = 0; p < lods[0].GetPilotCount(); ++p)
            seats.pilots.push_back(maMatrix4x4_GetAxis(lods[0].GetFirepointTransform(gfxSwarmPlaneLOD_PilotList, p), 3));
        for (int32_t g = 0; g < lods[0].GetGunnerCount(); ++g)
            seats.gunners.push_back(
                maMatrix4x4_GetAxis(lods[0].GetFirepointTransform(gfxSwarmPlaneLOD_GunnerList, g), 3));
        gfxSwarmPlaneCrew_Set(slot, seats);
    }
}

// To be called until it returns true. False means a plane is still loading or the wad status is
// still 0; true means the attempt is over, even if the wad failed and no crew is drawn.
bool gfxSwarmManager_StartCrew(int32_t wadStatus, const std::vector<std::string>& missionAnimations)
{
    const gfxSwarmSlotRegistry* planes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
    for (uint32_t slot = 0; planes != nullptr && slot < planes->GetCount(); ++slot)
    {
        const auto* pool = dynamic_cast<const gfxSwarmPlanePool*>(planes->GetActor(int32_t(slot)));
        if (pool != nullptr && pool->GetRenderActor() != nullptr && pool->GetRenderActor()->GetLoadState() == 1)
            return false;
    }
    if (wadStatus == 0)
        return false;
    // The early returns lie above this line, so each push is matched by the pop at the end. The
    // seats are set even when the wad failed.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    gfxSwarmManager_SetCrewSeats();
    if (wadStatus < 0)
        crLog_Error("IO Error streaming crew/common.wad");
    else
    {
        // The crew's files are found in its wad; the level load's block comes back afterwards.
        const char* previous = fiGetCurrentBlock();
        if (previous != nullptr)
            fiEndBlock();
        if (fiOpenWad("wads/crew/common", false) == 0)
            crLog_Error("Unable to open wads/crew/common.wad.w32: no crew is drawn\n");
        else
        {
            fiBeginBlock("crew");
            gfxSwarmActorCrew::Startup(false, missionAnimations);
            fiEndBlock();
            fiCloseWad();
            crLog_Info("Crew started: %u crew types, %u crew models\n", gfxSwarmActorCrew::GetCrewTypeRecordCount(),
                       gfxSwarmActorCrew::GetModelCount());
        }
        if (previous != nullptr)
            fiBeginBlock(previous);
    }
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    return true;
}

bool gfxSwarmManager_IsCrewLoading()
{
    // The level load polls between its own frames: the finished model reads are taken here.
    pmAsyncModel_UpdateAll();
    // Resolving types clones streams, so the pool used at start-up is pushed again here.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    const bool loading = gfxSwarmActorCrew::IsLoading();
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    if (loading)
        return true;
    // The weapons are polled only once the crew has finished, under a pool of their own, so false
    // means that both are done.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsOthers);
    const bool weapons = gfxSwarmWeapons_UpdateStreaming();
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsOthers);
    return weapons;
}
