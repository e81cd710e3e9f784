// The ship actor: chunk checks, levels of detail, hit locations, level choice and streaming.
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <thread>

#include "AI/Events/AI_SoundHooks.h"
#include "Character/RG_SkeletonInstance.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Interpolation/RG_Animation.h"
#include "Maths/MA_Scalar.h"
#include "Metagame/State/ME_GameState.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePackChunk.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "WeaponSystem/WS_TurretProperties.h"

namespace
{
// Copies the word out with memcpy, so the offset needs no alignment, and reads it in the machine's
// own byte order. There is no range check here: gfxShipChunk_Check first makes sure that the
// header fits in the data.
uint32_t ChunkWord(const uint8_t* data, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The length test comes first because the subtraction is unsigned: a text of 1 character and an
// end of 2 would wrap round to a huge start position, and compare would throw.
bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Visibility is bit 0 of a node's flags and the other bits are kept: flags of 5 become 4 when
// hidden and 5 again when shown. A node index past the end is ignored, so callers may pass an
// index that stands for no node.
void Show(std::vector<uint32_t>& flags, uint16_t node, bool visible)
{
    if (node >= flags.size())
        return;
    if (visible)
        flags[node] |= 1u;
    else
        flags[node] &= ~1u;
}

// Transforms the min and max corners and sorts the results again on each axis. The sort is needed
// because a turn can swap them: after a half turn about z, a corner at x = 2 lands at x = -2, and
// min would otherwise end up above max.
maAlignedBox PlaceBox(const maAlignedBox& box, const maMatrix4x4& m)
{
    maVector3D a, b;
    maMatrix4x4_TransformPoint(&a, m, box.min);
    maMatrix4x4_TransformPoint(&b, m, box.max);
    return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}
}  // namespace

// ---- The chunk

bool gfxShipChunk_Check(const uint8_t* data, size_t size, gfxShipChunkLayout* layout, std::string* error)
{
    *layout = gfxShipChunkLayout();
    // Failure leaves through here: the reason goes to the caller if it asked for one. The layout
    // may already be partly filled by then, so it must not be used after a false result.
    auto fail = [error](const char* reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // This has to come before the first ChunkWord call, since the header words are read without
    // further checks.
    if (data == nullptr || size < gfxSwarmShipChunk_HeaderBytes)
        return fail("the chunk is shorter than its header");
    // Reads an offset and size pair from the header. A size of 0 means the block is absent, and
    // its offset is then not looked at. The sum is made in 64 bits because in 32 bits an offset of
    // 0xFFFFFFF0 with a size of 0x20 wraps to 0x10 and would pass as inside the chunk.
    auto block = [&](uint32_t word, gfxShipChunkBlock* out) {
        out->offset = ChunkWord(data, word);
        out->size = ChunkWord(data, word + 4);
        return out->size == 0 || (out->offset >= gfxSwarmShipChunk_HeaderBytes && uint64_t(out->offset) + out->size <= size);
    };
    // Model pairs start at byte 0 and take 8 bytes per level, so level 2 is described at byte 16.
    // An absent level passes here, and BuildFromChunk leaves that level without a model.
    for (int32_t l = 0; l < gfxSwarmShip_MaxLODs; ++l)
        if (!block(uint32_t(l) * 8, &layout->models[l]))
            return fail("a model lies outside the chunk");
    if (!block(88, &layout->collision))
        return fail("the collision data lies outside the chunk");
    if (!block(96, &layout->texturePack))
        return fail("the texture pack lies outside the chunk");
    // Unlike the blocks, an image is required and has no size test of its own: the checker gets
    // the bytes from the offset to the end of the chunk and returns null when it accepts them. The
    // offset must be a multiple of 4, and it must be below size before the subtraction, which
    // would otherwise wrap.
    auto image = [&](uint32_t offset, const char* (*check)(const void*, size_t)) {
        return offset >= gfxSwarmShipChunk_HeaderBytes && offset < size && offset % 4 == 0 &&
               check(data + offset, size - offset) == nullptr;
    };
    layout->skeletonOffset = ChunkWord(data, 32);
    if (!image(layout->skeletonOffset, &rgSkeletonPrototype::CheckImage))
        return fail("the skeleton image is unusable");
    // Six animation entries, 8 bytes apart from byte 40 to byte 80, just before the collision pair
    // at 88. Just the offset word of each entry is read.
    for (int32_t a = 0; a < 6; ++a)
    {
        layout->animationOffsets[a] = ChunkWord(data, 40 + uint32_t(a) * 8);
        if (!image(layout->animationOffsets[a], &rgAnimation::CheckImage))
            return fail("an animation image is unusable");
    }
    return true;
}

// ---- Levels of detail

int32_t gfxSwarmShipLOD_ListOfLocatorType(uint32_t type)
{
    // Weapon and effect lists share one number range: results below gfxSwarmShip_WeaponCategories
    // index weaponPoints, and the rest index effectPoints once that constant is subtracted, so
    // type 401 becomes effect list 1. For -1, ClassifyNodes skips the locator.
    switch (type)
    {
        case 100: return 0;
        case 101: return 1;
        case 300: return 4;
        case 400: return gfxSwarmShip_WeaponCategories + 0;
        case 401: return gfxSwarmShip_WeaponCategories + 1;
        default: return -1;
    }
}

gfxSwarmShipLOD::~gfxSwarmShipLOD()
{
    // Null shaders make SetShaders destroy both render state clones and build no new ones. The
    // clones and the matrix stream go before the model whose streams they were cloned from.
    SetShaders(nullptr, nullptr, 0.0f);
    if (matrixStream != nullptr)
        pmModelStream_Destroy(matrixStream);
    if (model != nullptr)
        pmModel_Destroy(model);
}

pmModelStream* gfxSwarmShipLOD::UploadNodeMatrices()
{
    // A level that never took a model, or whose model has no transforms, has no stream to fill.
    if (matrixStream == nullptr)
        return nullptr;
    // The stream was cloned with its own length, while nodeMatrices follows the number of node
    // names, so the smaller count bounds the copy on both sides. The returned stream still belongs
    // to the level.
    const uint32_t count = std::min<uint32_t>(pmModelTransformStream_GetNodexCount(matrixStream), uint32_t(nodeMatrices.size()));
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(pmModelTransformStream_GetMatrix(matrixStream, uint16_t(i)), &nodeMatrices[i], sizeof(maMatrix4x4));
    return matrixStream;
}

void gfxSwarmShipLOD::SetShaders(pmShader* shader, pmShader* reflection, float shininess)
{
    // The old clones go first, so the method can be called again with other shaders without
    // leaking, and a call with nulls simply clears them. The pointers are reset because the early
    // return below would otherwise leave them dangling.
    for (pmModelStream** clone : {&renderStates, &reflectionRenderStates})
        if (*clone != nullptr)
        {
            pmModelStream_Destroy(*clone);
            *clone = nullptr;
        }
    const pmModelStream* states = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates) : nullptr;
    if (states == nullptr)
        return;
    const uint32_t nodes = pmModelStream_GetNodexCount(states);
    // The shader is set on a clone, one for the normal pass and one for the reflection, so the
    // model's own render states stay as loaded and the two passes can hold different shaders.
    // Shininess is written to the first clone only.
    if (shader != nullptr && (renderStates = pmModelStream_Clone(states)) != nullptr)
        for (uint32_t node = 0; node < nodes; ++node)
        {
            pmModelRenderStateStream_SetShader(renderStates, uint16_t(node), shader);
            pmModelRenderStateStream_SetFloat(renderStates, uint16_t(node), "m_pmShininess", shininess);
        }
    if (reflection != nullptr && (reflectionRenderStates = pmModelStream_Clone(states)) != nullptr)
        for (uint32_t node = 0; node < nodes; ++node)
            pmModelRenderStateStream_SetShader(reflectionRenderStates, uint16_t(node), reflection);
}

void gfxSwarmShipLOD::TakeModel(pmModel* source)
{
    // The level owns the model from here on and destroys it in its destructor.
    model = source;
    const pmModelStream* names = pmModel_GetStreamOfType(source, pmModelStreamType_NodeNames);
    const pmModelStream* hierarchy = pmModel_GetStreamOfType(source, pmModelStreamType_Hierarchy);
    const pmModelStream* matrices = pmModel_GetStreamOfType(source, pmModelStreamType_Transforms);
    const pmModelStream* boxes = pmModel_GetStreamOfType(source, pmModelStreamType_Bounds);
    const pmModelStream* volumes = pmModel_GetStreamOfType(source, pmModelStreamType_Boxes);
    const pmModelStream* locatorStream = pmModel_GetStreamOfType(source, pmModelStreamType_Locators);
    const pmModelStream* flags = pmModel_GetStreamOfType(source, pmModelStreamType_NodeFlags);
    // The number of node names sets the length of the per-node arrays. The cap keeps the highest
    // index at 0xFFFD, so an index fits in uint16_t. A model without names gets zero nodes, and
    // the loops below then do nothing.
    const uint32_t count = names != nullptr ? std::min<uint32_t>(pmModelNodeNameStream_GetNodexCount(names), 0xFFFEu) : 0;
    nodeNames.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = pmModelNodeNameStream_GetName(names, uint16_t(i));
        // An unnamed node still gets an entry, because the position in nodeNames is the node's
        // index.
        nodeNames.emplace_back(name != nullptr ? name : "");
    }
    // Nodes start as roots, and stay so if the hierarchy is missing or its length differs from the
    // names.
    parents.assign(count, gfxSwarmLOD_NoNode);
    if (hierarchy != nullptr && pmNodeHierarchyStream_GetNodeCount(hierarchy) == count)
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t parent = pmNodeHierarchyStream_GetParent(hierarchy, uint16_t(i));
            // A parent is accepted only when it comes before its child. Node 0 is thus a root, and
            // a walk up through parents moves to ever smaller indices and must end. A node 3 that
            // names parent 5 becomes a root.
            parents[i] = parent < i ? parent : gfxSwarmLOD_NoNode;
        }
    // A stream that is missing or too short for the node count is passed over as a whole, here and
    // for boxes and flags below, so the defaults stay: identity matrices, empty boxes and visible
    // nodes.
    bindMatrices.assign(count, maMatrix4x4_Identity);
    if (matrices != nullptr && pmModelTransformStream_GetNodexCount(matrices) >= count)
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(&bindMatrices[i], pmModelTransformStream_GetMatrix(matrices, uint16_t(i)), sizeof(maMatrix4x4));
    nodeMatrices = bindMatrices;
    // The posed matrices are uploaded to a clone, which leaves the model's own transforms in the
    // bind pose.
    if (matrices != nullptr)
        matrixStream = pmModelStream_Clone(matrices);
    nodeBoxes.assign(count, maAlignedBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    if (boxes != nullptr && pmModelStream_GetNodexCount(boxes) >= count)
        for (uint32_t i = 0; i < count; ++i)
            if (const float* box = pmModelBoundsStream_GetBox(boxes, uint16_t(i)))
                nodeBoxes[i] = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    nodeFlags.assign(count, 1u);
    if (flags != nullptr && pmNodeFlagsStream_GetNodexCount(flags) >= count)
        for (uint32_t i = 0; i < count; ++i)
            nodeFlags[i] = *pmNodeFlagsStream_GetFlags(flags, uint16_t(i));
    nodeFlags2 = nodeFlags;
    // Locators are stored node by node, in the order the model lists them. ClassifyNodes and
    // GetLocatorMatrix count along this list and depend on the locators of one node lying next to
    // each other.
    locators.clear();
    if (locatorStream != nullptr && pmModelLocatorStream_GetRowCount(locatorStream) >= count)
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t l = 0; l < pmModelLocatorStream_GetLocatorCount(locatorStream, uint16_t(i)); ++l)
            {
                gfxSwarmShipLocator locator{uint16_t(i), pmModelLocatorStream_GetLocatorType(locatorStream, uint16_t(i), l),
                                            maMatrix4x4_Identity};
                std::memcpy(&locator.matrix, pmModelLocatorStream_GetMatrix(locatorStream, uint16_t(i), l),
                            sizeof(maMatrix4x4));
                locators.push_back(locator);
            }
    if (volumes != nullptr && pmModelStream_GetNodexCount(volumes) > 0)
        if (const float* box = pmModelBoundsStream_GetBox(volumes, 0))
            bounds = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    const maVector3D centre((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                            (bounds.min.z + bounds.max.z) * 0.5f);
    const maVector3D half(bounds.max.x - centre.x, bounds.max.y - centre.y, bounds.max.z - centre.z);
    // The sphere is centred in the box and reaches its corners: a box from (-3, -4, -12) to (3, 4,
    // 12) gives half extents 3, 4 and 12 and a radius of 13.
    sphere = {centre, std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z)};
}

// Sorts the nodes into turrets and lights by name. A barrel or mesh node carries no link to its
// mount and goes to the last one opened, so the model must list each mount's locator before its
// parts. Earlier results are cleared first, and node flags keep the state they had. Needs the
// names and locators from TakeModel.
void gfxSwarmShipLOD::ClassifyNodes(const char* shipName)
{
    const char* ship = shipName != nullptr ? shipName : "";
    turretLocators.clear();
    lightLocators.clear();
    turrets.clear();
    lights.clear();
    for (auto& list : weaponPoints)
        list.clear();
    for (auto& list : effectPoints)
        list.clear();
    // Node 0 counts as the animated root unless a node named joint_root is found below. If several
    // match, the last one wins.
    jointRootNode = 0;
    if (nodeFlags.size() < nodeNames.size())
        nodeFlags.resize(nodeNames.size(), 1u);
    nodeFlags2 = nodeFlags;
    // Past 40 mounts of a kind the nodes of the extra mounts are dropped.
    bool turretOverflow = false;
    bool lightOverflow = false;
    for (size_t o = 0; o < nodeNames.size(); ++o)
    {
        const std::string& name = nodeNames[o];
        const uint16_t node = uint16_t(o);
        // The order of these tests matters: the plain "Turret" test further down also matches
        // locators and barrel locators, so the longer names must be tried first. The same holds
        // for the three light tests.
        if (Contains(name, "TurretLoc"))
        {
            // The flag stays set until the next turret locator is tested, which is what keeps the
            // barrels and meshes of a dropped turret from being added to the last one kept.
            turretOverflow = turrets.size() >= size_t(gfxSwarmShip_MaxMounts);
            if (turretOverflow)
                continue;
            turretLocators.push_back(node);
            gfxSwarmShipMount mount;
            mount.locator = node;
            turrets.push_back(mount);
        }
        else if (Contains(name, "TurretBarrelLoc"))
        {
            if (!turrets.empty() && !turretOverflow)
                turrets.back().barrels.push_back(node);
        }
        else if (Contains(name, "Turret"))
        {
            if (turrets.empty() || turretOverflow)
                continue;
            // For turrets, "_D" may stand anywhere in the name, and "Barrel" wins over it:
            // TurretBarrel_D counts as a normal mesh, Turret_D as the damaged one. For lights,
            // only a name that ends in "_D" is the damaged mesh.
            if (Contains(name, "Barrel") || !Contains(name, "_D"))
                turrets.back().meshes.push_back(node);
            else
                turrets.back().damagedMesh = node;
        }
        else if (Contains(name, "L0_LightLoc"))
        {
            lightOverflow = lights.size() >= size_t(gfxSwarmShip_MaxMounts);
            if (lightOverflow)
                continue;
            lightLocators.push_back(node);
            gfxSwarmShipMount mount;
            mount.locator = node;
            lights.push_back(mount);
        }
        else if (Contains(name, "L0_LightBarrelLoc"))
        {
            if (!lights.empty() && !lightOverflow)
                lights.back().barrels.push_back(node);
        }
        else if (Contains(name, "L0_Light"))
        {
            if (lights.empty() || lightOverflow)
                continue;
            if (EndsWith(name, "_D"))
                lights.back().damagedMesh = node;
            else
                lights.back().meshes.push_back(node);
        }
        else if (Contains(name, "joint_root"))
            jointRootNode = node;
    }
    // Weapon and effect points are collected from level 0 alone; on other levels these lists stay
    // empty.
    if (levelNumber == 0)
        for (size_t i = 0; i < locators.size(); ++i)
        {
            const int32_t list = gfxSwarmShipLOD_ListOfLocatorType(locators[i].type);
            if (list < 0 || locators[i].node >= nodeNames.size())
                continue;
            // A reference stores the locator's place among its own node's locators, not in the
            // whole list, found by counting back over neighbours of the same node. If node 7 has
            // locators of types 5, 100 and 101, the last two become {7, 1} and {7, 2}.
            // GetLocatorMatrix counts the same way.
            int32_t index = 0;
            for (size_t j = i; j > 0 && locators[j - 1].node == locators[i].node; --j)
                ++index;
            const gfxSwarmLocatorRef ref{locators[i].node, index};
            if (list < gfxSwarmShip_WeaponCategories)
                weaponPoints[list].push_back(ref);
            else
                effectPoints[list - gfxSwarmShip_WeaponCategories].push_back(ref);
        }
    // Counts again over the names because the mount lists stop at the limit and can't tell how
    // many locators there were. A name that matches both patterns counts as a turret, as in the
    // sorting above.
    int32_t turretLocatorCount = 0;
    int32_t lightLocatorCount = 0;
    for (const std::string& name : nodeNames)
    {
        turretLocatorCount += Contains(name, "TurretLoc") ? 1 : 0;
        lightLocatorCount += !Contains(name, "TurretLoc") && Contains(name, "L0_LightLoc") ? 1 : 0;
    }
    if (levelNumber == 0 && (turretLocatorCount > gfxSwarmShip_MaxMounts || lightLocatorCount > gfxSwarmShip_MaxMounts))
        crLog_Error("%s has %d turret and %d light locators; only the first %d of each are used\n", ship,
                    turretLocatorCount, lightLocatorCount, gfxSwarmShip_MaxMounts);
    // Damaged meshes start hidden on each level. The checks that follow apply to level 0 only, so
    // a lower level may lack barrels or meshes without being reported.
    for (const gfxSwarmShipMount& turret : turrets)
    {
        SetNodeVisible(turret.damagedMesh, false);
        if (levelNumber != 0)
            continue;
        if (turret.barrels.empty())
            crLog_Fatal("%s has no barrel locators for one of it's turrets\n", ship);
        if (turret.meshes.empty())
            crLog_Fatal("%s has no turret mesh\n", ship);
        for (uint16_t mesh : turret.meshes)
            if (mesh == gfxSwarmLOD_NoNode)
                crLog_Fatal("%s has an invalid turret mesh\n", ship);
        if (turret.locator == gfxSwarmLOD_NoNode)
            crLog_Fatal("%s has no or an invalid turret locator\n", ship);
    }
    for (const gfxSwarmShipMount& light : lights)
        SetNodeVisible(light.damagedMesh, false);
}

// Turns the names in the properties into node and hit location indices for this level, so no names
// need to be searched when damage is applied. The lookup is a callback: BuildFromChunk passes
// FindTemplate with the collision prototype as its context, so the prototype must be built first.
void gfxSwarmShipLOD::BuildDamageTables(const gfxSwarmActorShipProperties& properties,
                                        int32_t (*findHitLocation)(const void* context, const char* name),
                                        const void* context)
{
    hitLocationDamage.clear();
    auto resolve = [this](const dbVector<crString>& names) {
        std::vector<uint16_t> nodes;
        for (const crString& name : names)
        {
            // Names that this level doesn't have are dropped without a message. The threshold
            // itself is kept, even if both of its lists end up empty.
            const uint16_t node = FindNodeByName(name.c_str());
            if (node != gfxSwarmLOD_NoNode)
                nodes.push_back(node);
        }
        return nodes;
    };
    for (const gfxSwarmActorShipHitLocationProperties& record : properties.HitLocations)
    {
        const int32_t index = findHitLocation != nullptr ? findHitLocation(context, record.Name.c_str()) : -1;
        // A record whose hit location is not found gets no entry, so hitLocationDamage can be
        // shorter than the list in the properties. Match entries by their hitLocation value, not
        // by position.
        if (index < 0)
            continue;
        gfxSwarmShipHitLocationDamage damage;
        // The entry points into the properties record, which must therefore outlive the level.
        damage.record = &record;
        damage.hitLocation = index;
        for (const gfxSwarmActorNodeVisiblility& step : record.DamageThresholds)
        {
            gfxSwarmShipDamageThreshold threshold;
            threshold.threshold = step.Threshold;
            threshold.show = resolve(step.TurnNodesOn);
            threshold.hide = resolve(step.TurnNodesOff);
            damage.thresholds.push_back(std::move(threshold));
        }
        hitLocationDamage.push_back(std::move(damage));
    }
}

uint16_t gfxSwarmShipLOD::FindNodeByName(const char* name) const
{
    if (name == nullptr)
        return gfxSwarmLOD_NoNode;
    // Ignores case, unlike FindTemplate, which needs an exact match. With duplicate names the
    // first node is returned.
    for (size_t i = 0; i < nodeNames.size(); ++i)
        if (strcasecmp(nodeNames[i].c_str(), name) == 0)
            return uint16_t(i);
    return gfxSwarmLOD_NoNode;
}

void gfxSwarmShipLOD::SetNodeVisible(uint16_t node, bool visible)
{
    // Both flag arrays are changed together, so a node's visible bit is set the same way in each.
    Show(nodeFlags, node, visible);
    Show(nodeFlags2, node, visible);
}

// Builds the node's transform from nodeMatrices, the current pose, by walking up to the root and
// combining each parent's matrix with the result so far. With skipAnimatedRoot, the matrix of
// jointRootNode is left out, whether it is the node asked for or one of its ancestors. An unknown
// node gives identity.
maMatrix4x4 gfxSwarmShipLOD::GetNodeModelTransform(uint16_t node, bool skipAnimatedRoot) const
{
    gfxSwarmLOD placed;
    if (node >= nodeMatrices.size())
        return maMatrix4x4_Identity;
    maMatrix4x4 transform = skipAnimatedRoot && node == jointRootNode ? maMatrix4x4_Identity : nodeMatrices[node];
    // The step count ends the walk after as many steps as there are nodes, so that a parents array
    // with a loop in it can't hang the game.
    size_t steps = 0;
    for (uint16_t parent = node < parents.size() ? parents[node] : gfxSwarmLOD_NoNode;
         parent < nodeMatrices.size() && steps < nodeMatrices.size();
         parent = parent < parents.size() ? parents[parent] : gfxSwarmLOD_NoNode, ++steps)
    {
        // In a for loop, continue still runs the step expression, so the walk goes on to the
        // parent of the skipped root.
        if (skipAnimatedRoot && parent == jointRootNode)
            continue;
        maMatrix4x4 composed;
        maMatrix4x4_Multiply(&composed, nodeMatrices[parent], transform);
        transform = composed;
    }
    return transform;
}

maAlignedBox gfxSwarmShipLOD::GetTurretBounds(int32_t turret) const
{
    // A turret without a mesh gives an empty box at the origin, not an error, so that
    // BuildFromChunk can still add one box per turret.
    if (turret < 0 || size_t(turret) >= turrets.size() || turrets[size_t(turret)].meshes.empty())
        return maAlignedBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // The first mesh stands for the whole turret. Its box is placed with the bind transform, so
    // the result doesn't change with the current pose.
    const uint16_t mesh = turrets[size_t(turret)].meshes.front();
    const maAlignedBox box = mesh < nodeBoxes.size() ? nodeBoxes[mesh] : maAlignedBox{{0, 0, 0}, {0, 0, 0}};
    return PlaceBox(box, gfxSwarmLOD_GetNodeBindTransform(*this, mesh));
}

maMatrix4x4 gfxSwarmShipLOD::GetLocatorMatrix(const gfxSwarmLocatorRef& ref) const
{
    int32_t seen = 0;
    // The counter moves on only when the node matches, because && stops before it otherwise. For
    // {7, 1} the first locator of node 7 is passed over and the second is returned. A reference
    // that is not found gives identity.
    for (const gfxSwarmShipLocator& locator : locators)
        if (locator.node == ref.node && seen++ == ref.locator)
            return locator.matrix;
    return maMatrix4x4_Identity;
}

// Each threshold is the squared distance at which a sphere of this radius spans the given fraction
// of the field of view, in radians. A radius of 10 and a field of view of 1 give distances of
// about 35, 72 and 160. Squaring them spares ChooseLevel a square root. The field of view must be
// above zero, or the tangent divides by zero.
void gfxSwarmShip_LevelThresholds(float radius, float fieldOfView, float thresholds[3])
{
    static const float fractions[3] = {0.55f, 0.275f, 0.125f};
    for (int32_t i = 0; i < 3; ++i)
    {
        const float d = radius / std::tan(fieldOfView * fractions[i] * 0.5f);
        thresholds[i] = d * d;
    }
}

int32_t gfxSwarmShip_ChooseLevel(float distanceSquared, const float thresholds[3], int32_t numLODs, int32_t forcedLevel)
{
    // A forced level is returned as it is, without a check against numLODs, so the caller must
    // pass one that exists.
    if (forcedLevel != -1)
        return forcedLevel;
    // There are three thresholds, so level 3 is the highest this can pick, and fewer levels lower
    // that limit: with two levels, usable is 1 and a ship beyond the last threshold still gets
    // level 1. Zero levels give level 0.
    const int32_t usable = std::max(0, std::min(numLODs - 1, 3));
    int32_t level = 0;
    // The comparison is strict, so a ship exactly at a threshold keeps the finer level.
    while (level < usable && distanceSquared > thresholds[level])
        ++level;
    return level;
}

// ---- Hit locations

cnCollisionModelPrototype* gfxSwarmActorShip::BuildCollisionPrototype(const uint8_t* collision, size_t size,
                                                                      const std::vector<maAlignedBox>& turretBoxes,
                                                                      const maAlignedBox* levelBounds,
                                                                      const gfxSwarmActorShipProperties* properties)
{
    // Two ways lead to a prototype. If the chunk's collision data loads and has a root, the turret
    // boxes are added to it; otherwise one is made from the level's bounds and the turret boxes.
    // Null comes back only when neither source is there.
    phyCollisionModelPrototype* engine =
        collision != nullptr && size != 0 ? phyCollisionModelPrototype::LoadFromMemory(collision, size, "col") : nullptr;
    cnCollisionModelPrototype* prototype = nullptr;
    int32_t first = 0;
    if (engine != nullptr && engine->root != nullptr)
    {
        // The box count is taken before the turrets are added, which makes it the index of the
        // first turret template. With 3 hull boxes and 2 turrets, templates 3 and 4 get turret
        // indices 0 and 1.
        first = engine->GetBoxCount();
        phyCollisionModelNode* turretsNode = new phyCollisionModelNode();
        turretsNode->name = "turrets";
        for (size_t i = 0; i < turretBoxes.size(); ++i)
        {
            const maAlignedBox& source = turretBoxes[i];
            const maVector3D half((source.max.x - source.min.x) * 0.5f, (source.max.y - source.min.y) * 0.5f,
                                  (source.max.z - source.min.z) * 0.5f);
            // The box is held as half extents around its own origin, with its centre in row 3 of
            // the transform. A box from x = 2 to x = 6 becomes -2 to 2, moved by 4.
            phyHitBox* box = new phyHitBox();
            maMatrix4x4_SetAxis(&box->transform, 3, maAlignedBox_Centre(source), 1.0f);
            box->localMin = maVector3D(-half.x, -half.y, -half.z);
            box->localMax = half;
            char name[32];
            crCStr_Format(name, sizeof(name), "%s%d", "Turret", int(i));
            box->name = name;
            turretsNode->boxes.push_back(box);
        }
        engine->root->AddChild(turretsNode);
        // Comes after the turret node has been attached, so that the new boxes are part of what is
        // prepared and what the prototype is created from.
        engine->Prepare();
        prototype = cnCollisionModelPrototype::CreateFromEngine(engine, 1000.0f, maVector3D(0.0f, 0.0f, 0.0f));
        for (int32_t i = first; i < prototype->GetHitLocationTemplateCount(); ++i)
        {
            cnHitLocationTemplate* hit = prototype->GetHitLocationTemplate(i);
            hit->SetTurretIndex(i - first);
            hit->AKZTargetType = cnAKZTargetType(gfxSwarmShip_TurretHitLocationType);
            hit->MaxHealth = gfxSwarmShip_TurretHealth;
        }
    }
    else
    {
        // Covers data that loaded but has no root; deleting null does nothing when it didn't load
        // at all.
        delete engine;
        if (levelBounds == nullptr)
            return nullptr;
        prototype = cnCollisionModelPrototype::CreateFromBoxes(*levelBounds, 1000.0f, maVector3D(0.0f, 0.0f, 0.0f),
                                                               turretBoxes.data(), int32_t(turretBoxes.size()));
        // Here template 0 is the box for the whole ship, so turret i sits at i + 1.
        for (size_t i = 0; i < turretBoxes.size(); ++i)
            if (cnHitLocationTemplate* hit = prototype->GetHitLocationTemplate(int32_t(i) + 1))
            {
                hit->SetTurretIndex(int32_t(i));
                hit->AKZTargetType = cnAKZTargetType(gfxSwarmShip_TurretHitLocationType);
            }
        first = prototype->GetHitLocationTemplateCount();
    }
    // Runs last so that the health in the properties replaces the values set above, for turrets as
    // well when a record bears their name. Templates without a record keep what they have.
    if (properties != nullptr)
        for (int32_t i = 0; i < prototype->GetHitLocationTemplateCount(); ++i)
        {
            cnHitLocationTemplate* hit = prototype->GetHitLocationTemplate(i);
            if (const gfxSwarmActorShipHitLocationProperties* record = properties->FindHitLocation(hit->LocationName.c_str()))
                hit->MaxHealth = record->InitialHealth;
        }
    return prototype;
}

// ---- The actor

namespace
{
// The callback that BuildDamageTables takes, also used for the critical hit locations. Case
// matters here. A null prototype gives -1, so a ship without collision ends up with no damage
// entries instead of crashing.
int32_t FindTemplate(const void* context, const char* name)
{
    const cnCollisionModelPrototype* prototype = static_cast<const cnCollisionModelPrototype*>(context);
    for (int32_t i = 0; prototype != nullptr && i < prototype->GetHitLocationTemplateCount(); ++i)
        if (std::strcmp(prototype->GetHitLocationTemplate(i)->LocationName.c_str(), name) == 0)
            return i;
    return -1;
}
}  // namespace

gfxSwarmActorShip::gfxSwarmActorShip(uint32_t count) : gfxSwarmInstancePoolOf("gfxSwarmShipInstance", count)
{
    // -1 means that no level has been drawn, and GetDrawnLevel gives the same answer for an index
    // out of range.
    m_drawnLevels.assign(count, -1);
}

gfxSwarmActorShip::gfxSwarmActorShip(const char* kindFolder, const char* name, uint32_t count,
                                     const gfxSwarmActorShipProperties* properties)
    : gfxSwarmActorShip(count)
{
    m_properties = properties;
    // Names are cut to 63 characters, and the chunk path below is built from the cut name.
    m_name = std::string(name != nullptr ? name : "").substr(0, 63);
    m_kindFolder = std::string(kindFolder != nullptr ? kindFolder : "").substr(0, 63);
    m_lodScreenFractions = {0.55f, 0.275f, 0.125f};
    if (properties == nullptr)
    {
        crLog_Error("Ship %s has no properties record; it is not drawn\n", m_name.c_str());
        return;
    }
    UseHitAnimations = properties->UseHitAnimations;
    TakesDamageFromMachineGun = properties->TakesDamageFromMachineGun;
    const meGameState* state = meGameState::GetInstance();
    // The weapon code reads the load-out's turrets in radians.
    for (aiTurretProperties& turret : const_cast<gfxSwarmActorShipProperties*>(properties)->Turrets.Turrets)
        turret.ConvertUnits(state != nullptr && state->IsNetworkGame());
    LoadShaders();
    SetDyingEffectName(properties->DyingEffectName.c_str());
    // One mission uses a separate high resolution chunk. The null test comes first because there
    // may be no game state yet.
    const bool hires = state != nullptr && std::strcmp(state->GetCurrentMission(), "72_4_cerberus") == 0;
    m_chunkPath = "ships/" + m_name + (hires ? "_hires" : "") + ".ship.w32.chunk";
    const uint32_t size = fiAsync_GetChunkSize(m_chunkPath.c_str());
    if (size == 0)
    {
        crLog_Error("Unable to find Ship Chunk %s\n", m_chunkPath.c_str());
        return;
    }
    // The read writes straight into this buffer, so m_chunk must not be resized or freed until the
    // request has ended.
    m_chunk.assign(size, 0);
    m_request = fiAsync_RequestChunk(m_chunkPath.c_str(), m_chunk.data(), nullptr, 1);
    // A request of 0 means that the read could not be started. Marking the stream as done keeps
    // UpdateStreaming from polling a request that doesn't exist.
    m_streamDone = m_request == 0;
    if (m_streamDone)
        crLog_Error("IO Error streaming ship %s\n", m_name.c_str());
}

gfxSwarmActorShip::~gfxSwarmActorShip()
{
    // The order matters: the read must end before its buffer goes, the instances must let go of
    // the levels before those are deleted, and the shaders go last because the levels' render
    // states were set up with them.
    WaitForRead();
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        GetInstance(int32_t(i))->Detach();
    ReleaseLevels();
    ReleaseShaders();
}

namespace
{
void SetShipFloat(const char* name, float value)
{
    // Does nothing when the shader symbols are not running or the name is unknown, so a ship can
    // be built without a renderer.
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetFloat(id, value);
}
}  // namespace

void gfxSwarmActorShip::LoadShaders()
{
    // Frees what an earlier call loaded, so that loading again doesn't leak.
    ReleaseShaders();
    m_shader = pmShader_Load("DiffuseNormalSpecularDepthFX");
    m_shader2 = pmShader_Load("DiffuseNormalSpecularDepthFX");
    m_reflectionShader = pmShader_Load("LandMarks_Reflection");
    SetShipFloat("g_damageValue", 1.0f);
    m_damageTexture = pmTexture_CreateNamed("NonCityScapeDamage_D");
    SetShipFloat("g_groundHeight", 0.0f);
}

void gfxSwarmActorShip::ReleaseShaders()
{
    for (pmShader** shader : {&m_shader, &m_shader2, &m_reflectionShader})
        if (*shader != nullptr)
        {
            pmShader_Destroy(*shader);
            *shader = nullptr;
        }
    if (m_damageTexture != nullptr)
        pmTexture_Destroy(m_damageTexture);
    m_damageTexture = nullptr;
}

void gfxSwarmActorShip::ReleaseLevels()
{
    // Drops what was built from the chunk, but not the chunk buffer itself. Models are loaded in
    // place, so the levels must be deleted while that buffer still holds its data; InstallChunk
    // therefore calls this before it refills the buffer.
    SetCollisionPrototype(nullptr);
    delete[] m_levels;
    m_levels = nullptr;
    m_levelCount = 0;
    lods.clear();
    // The pose was created from the skeleton, so it goes first. The skeleton and the animations
    // came out of the chunk buffer and are only forgotten here, not deleted.
    delete m_pose;
    m_pose = nullptr;
    m_skeleton = nullptr;
    std::fill(std::begin(m_chunkAnimations), std::end(m_chunkAnimations), nullptr);
    std::fill(std::begin(m_animations), std::end(m_animations), nullptr);
    // These are indices into the collision prototype released above and mean nothing for the next
    // one.
    m_criticalHitLocations.clear();
}

uint16_t gfxSwarmActorShip::FindNode(const char* name, int32_t lod)
{
    // A valid level number searches that level alone. Any other number goes to the pool's own
    // search.
    if (lod >= 0 && lod < m_levelCount)
        return gfxSwarmLOD_FindNode(m_levels[lod], name, gfxSwarmLOD_GroundPrefixLevels);
    return gfxSwarmPool_FindGroundNode(*this, name, lod);
}

bool gfxSwarmActorShip::UpdateStreaming()
{
    // Called again and again until it returns true. True means that there is nothing more to wait
    // for, not that the ship can be drawn: failed reads and unusable chunks also end here.
    if (m_streamDone)
        return true;
    // A status of 0 means still reading, below 0 failed, and above 0 finished.
    const int32_t status = fiAsync_GetRequestStatus(m_request);
    if (status == 0)
        return false;
    m_streamDone = true;
    if (status < 0)
    {
        crLog_Error("IO Error streaming ship %s\n", m_name.c_str());
        // Swapping with an empty vector gives the memory back, whereas clear would keep the
        // capacity.
        std::vector<uint8_t>().swap(m_chunk);
        return true;
    }
    BuildFromChunk();
    return true;
}

void gfxSwarmActorShip::WaitForRead()
{
    // Blocks until the read has ended, whether it worked or not. The file system is updated in the
    // loop so that the request can make progress on this thread. m_streamDone is left alone, so
    // the result is not built here.
    if (!m_streamDone && m_request != 0)
        while (fiAsync_GetRequestStatus(m_request) == 0)
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            std::this_thread::yield();
        }
}

bool gfxSwarmActorShip::InstallChunk(const uint8_t* data, size_t size)
{
    // A read still going writes into the chunk buffer: it ends before the buffer is reused.
    WaitForRead();
    // Instances hold on to the old levels and must be detached before ReleaseLevels deletes them.
    // They are attached again only if BuildFromChunk succeeds.
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        GetInstance(int32_t(i))->Detach();
    ReleaseLevels();
    // The data is copied, so the caller keeps its own buffer. It must not point into m_chunk,
    // which is being overwritten.
    m_chunk.assign(data, data + size);
    m_streamDone = true;
    return BuildFromChunk();
}

// Turns the loaded chunk into levels, collision, damage tables and animations, and attaches the
// instances last, once everything they use is there. On a bad chunk it frees the buffer, builds
// nothing and returns false. Expects the results of an earlier build to have been released.
bool gfxSwarmActorShip::BuildFromChunk()
{
    gfxShipChunkLayout layout;
    std::string error;
    if (m_properties == nullptr || !gfxShipChunk_Check(m_chunk.data(), m_chunk.size(), &layout, &error))
    {
        crLog_Error("Ship chunk %s is unusable (%s); the ship is not drawn\n", m_chunkPath.c_str(),
                    m_properties == nullptr ? "no properties record" : error.c_str());
        std::vector<uint8_t>().swap(m_chunk);
        return false;
    }
    pmModel* models[gfxSwarmShip_MaxLODs] = {};
    for (int32_t l = 0; l < gfxSwarmShip_MaxLODs; ++l)
        if (layout.models[l].size != 0)
        {
            // In place: the model's streams stay in the chunk buffer.
            models[l] = pmModel_LoadFromMemory(m_chunk.data() + layout.models[l].offset, layout.models[l].size);
            // One bad model doesn't stop the ship: its level stays empty and the others are still
            // built.
            if (models[l] == nullptr)
                crLog_Error("Ship %s: the level %d model is unusable\n", m_name.c_str(), l);
        }
    uint8_t* base = m_chunk.data();
    const size_t size = m_chunk.size();
    m_skeleton = rgSkeletonPrototype::FixUp(base + layout.skeletonOffset, size - layout.skeletonOffset);
    for (int32_t a = 0; a < 6; ++a)
        m_chunkAnimations[a] = rgAnimation::FixUp(base + layout.animationOffsets[a], size - layout.animationOffsets[a]);

    // At least one level is made whatever NumLODs says, so m_levels[0] exists for the rest of this
    // method, even if it has no model.
    m_levelCount = std::max(1, std::min(m_properties->NumLODs, gfxSwarmShip_MaxLODs));
    m_levels = new gfxSwarmShipLOD[size_t(m_levelCount)];
    for (int32_t l = 0; l < m_levelCount; ++l)
    {
        m_levels[l].levelNumber = l;
        if (models[l] == nullptr)
            continue;
        m_levels[l].TakeModel(models[l]);
        // The level owns the model now. Clearing the entry keeps the loop over unused models below
        // from destroying it a second time.
        models[l] = nullptr;
        m_levels[l].SetShaders(m_shader, m_reflectionShader, gfxEnvironmentHandOver::GetShipShininess());
        // Needs the names and locators that TakeModel has just filled in. The level number was set
        // before, because it decides whether locators are collected and mounts are checked.
        m_levels[l].ClassifyNodes(m_name.c_str());
    }
    // The chunk may hold more models than the properties ask for: with NumLODs at 2 and four
    // models, levels 2 and 3 are destroyed here.
    for (pmModel* unused : models)
        if (unused != nullptr)
            pmModel_Destroy(unused);

    std::vector<maAlignedBox> turretBoxes;
    // One box per turret of level 0, in the same order, so that the turret index on a hit location
    // is also the index into that level's turrets.
    for (size_t t = 0; t < m_levels[0].turrets.size(); ++t)
        turretBoxes.push_back(m_levels[0].GetTurretBounds(int32_t(t)));
    const bool hasModel = m_levels[0].model != nullptr;
    cnCollisionModelPrototype* prototype =
        BuildCollisionPrototype(layout.collision.size != 0 ? base + layout.collision.offset : nullptr,
                                layout.collision.size, turretBoxes, hasModel ? &m_levels[0].bounds : nullptr,
                                m_properties);
    SetCollisionPrototype(prototype);
    // Done after the prototype exists, because the tables store its template indices. The
    // prototype may be null, in which case they stay empty.
    for (int32_t l = 0; l < m_levelCount; ++l)
        m_levels[l].BuildDamageTables(*m_properties, &FindTemplate, prototype);
    for (const crString& name : m_properties->CriticalHitLocations)
    {
        const int32_t index = FindTemplate(prototype, name.c_str());
        if (index >= 0)
            m_criticalHitLocations.push_back(index);
    }
    // Without the Animated property or a skeleton there is no pose and the animation slots stay
    // null.
    if (m_properties->Animated && m_skeleton != nullptr)
    {
        m_pose = new rgSkeletonInstance(m_skeleton);
        m_animations[0] = m_chunkAnimations[0];
        m_animations[1] = m_chunkAnimations[1];
        if (m_properties->UseHitAnimations)
        {
            // The chunk's order differs from the slot order for the hit animations: chunk entries
            // 2 and 3 go to slots 4 and 5, and entries 4 and 5 go to slots 2 and 3.
            m_animations[4] = m_chunkAnimations[2];
            m_animations[5] = m_chunkAnimations[3];
            m_animations[2] = m_chunkAnimations[4];
            m_animations[3] = m_chunkAnimations[5];
        }
        // Each level has its own node numbering, so joints are matched to nodes by name on every
        // level.
        for (int32_t l = 0; l < m_levelCount; ++l)
        {
            gfxSwarmShipLOD& level = m_levels[l];
            level.boneOfNode.assign(level.nodeNames.size(), -1);
            for (size_t n = 0; n < level.nodeNames.size(); ++n)
                level.boneOfNode[n] = m_skeleton->FindJoint(level.nodeNames[n].c_str());
        }
    }
    // Filled once the levels are complete, since assign takes their contents as they are at this
    // moment.
    lods.assign(m_levels, m_levels + m_levelCount);
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        GetInstance(int32_t(i))->Attach(m_levels, this);
    return true;
}

void gfxSwarmActorShip::SetDyingEffectName(const char* name)
{
    // A null or empty name clears the effect. The sound side is told about the effect only if it
    // was found and sound is enabled.
    DyingEffectName = name != nullptr ? name : "";
    m_dyingEffect = nullptr;
    if (DyingEffectName.empty())
        return;
    m_dyingEffect = gfxParticleEffectManager_GetEffect(DyingEffectName.c_str(), true);
    const meGameState* state = meGameState::GetInstance();
    if (m_dyingEffect != nullptr && state != nullptr && state->IsSoundEnabled())
        aiSound_RegisterEffectPrototype(m_dyingEffect);
}

const aiTurretLoadout* gfxSwarmActorShip::GetTurretLoadout() const
{
    return m_properties != nullptr ? &m_properties->Turrets : nullptr;
}

rgAnimation* gfxSwarmActorShip::GetAnimation(int32_t slot) const
{
    // The Animated flag and the slot range are checked here, so callers can pass a slot number and
    // just test for null.
    if (m_properties == nullptr || !m_properties->Animated || slot < 0 || slot >= gfxSwarmShip_AnimationSlots)
        return nullptr;
    return m_animations[slot];
}

float gfxSwarmActorShip::GetCriticalHealthFraction(const cnCollisionModel* collisionModel) const
{
    // Returns the lowest health fraction among the critical hit locations: 300 of 400 and 50 of
    // 200 give 0.25. With no critical locations or no collision model the result is 1. Templates
    // with a maximum of 0 or less are skipped, which avoids dividing by zero.
    float fraction = 1.0f;
    for (int32_t index : m_criticalHitLocations)
    {
        const cnHitLocation* hit = collisionModel != nullptr ? collisionModel->GetHitLocation(index) : nullptr;
        const cnHitLocationTemplate* hitTemplate = hit != nullptr ? hit->GetTemplate() : nullptr;
        if (hitTemplate == nullptr || hitTemplate->MaxHealth <= 0.0f)
            continue;
        fraction = std::min(fraction, hit->GetTemplateHealth() / hitTemplate->MaxHealth);
    }
    return fraction;
}

void gfxSwarmActorShip::UpdateInstances(float timeStep)
{
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
    {
        if (!IsInUse(int32_t(i)))
            continue;
        gfxSwarmShipInstance* instance = GetInstance(int32_t(i));
        instance->Update(timeStep);
        // An instance is given back to the pool once the animation in slot 1 has ended. The null
        // test is needed because GetAnimation gives null for ships without animations, and an
        // instance without one would otherwise match it.
        if (instance->animation != nullptr && instance->animation == GetAnimation(1) && instance->IsAnimationFinished())
            Free(int32_t(i));
    }
}

void gfxSwarmActorShip::TakeEntityStates()
{
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
    {
        // Slots not in use or without a transform are skipped and keep their old values.
        const gfxSwarmInstanceTransform* state = IsInUse(int32_t(i)) ? GetTransform(int32_t(i)) : nullptr;
        if (state == nullptr)
            continue;
        gfxSwarmShipInstance& instance = *GetInstance(int32_t(i));
        instance.transform = state->matrix;
        // Bounded by the smaller of the two limits, as the state and the instance have arrays of
        // their own sizes. The two angles change places on the way: what the state holds at index
        // 1 goes to index 0 of the instance. Searchlights below work the same way.
        for (int32_t k = 0; k < std::min(gfxSwarmInstance_MaxTurrets, gfxSwarmShip_MaxMounts); ++k)
        {
            instance.turretAngles[k][0] = state->turretAngles[k][1];
            instance.turretAngles[k][1] = state->turretAngles[k][0];
        }
        for (int32_t k = 0; k < std::min(gfxSwarmInstance_MaxSearchlights, gfxSwarmShip_MaxMounts); ++k)
        {
            instance.lightAngles[k][0] = state->searchlightAngles[k][1];
            instance.lightAngles[k][1] = state->searchlightAngles[k][0];
        }
    }
}

void gfxSwarmActorShip::UpdateInstanceNodes(gfxSwarmShipInstance& instance)
{
    if (m_levelCount == 0)
        return;
    // Poses the instance on level 0, whichever level was drawn last. The node states are applied
    // before the animated nodes are updated. m_pose is shared by the actor's instances and is null
    // for a ship without animation.
    instance.drawnLod = &m_levels[0];
    instance.ApplyNodeStates(m_levels[0]);
    instance.UpdateAnimatedNodes(m_pose);
}

int32_t gfxSwarmActorShip::GetDrawnLevel(int32_t instance) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return instance >= 0 && size_t(instance) < m_drawnLevels.size() ? m_drawnLevels[size_t(instance)] : -1;
}

void gfxSwarmManager_UpdateShipInstances(float timeStep)
{
    const gfxSwarmSlotRegistry* ships = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
    for (uint32_t slot = 0; ships != nullptr && slot < ships->GetCount(); ++slot)
        if (auto* ship = dynamic_cast<gfxSwarmActorShip*>(ships->GetActor(int32_t(slot))))
        {
            // States are taken first so that the update works with this frame's transforms and
            // angles.
            ship->TakeEntityStates();
            ship->UpdateInstances(timeStep);
        }
}

// Returns true while a ship is still loading. It stops at the first unfinished one, so ships in
// later slots are not polled, and so not built, until a later call gets past it. A ship that
// failed counts as finished and doesn't hold up the rest.
bool gfxSwarmManager_StreamShips()
{
    const gfxSwarmSlotRegistry* ships = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
    for (uint32_t slot = 0; ships != nullptr && slot < ships->GetCount(); ++slot)
        if (auto* ship = dynamic_cast<gfxSwarmActorShip*>(ships->GetActor(int32_t(slot))))
            if (!ship->UpdateStreaming())
                return true;
    return false;
}

namespace
{
// One texture pack for the whole program; the four functions below start, poll and release it.
pmTexturePackChunk s_commonShipTextures;
}  // namespace

bool gfxSwarmManager_LoadCommonShipTextures()
{
    // A pack that is already there makes a second call harmless: no new read is started.
    if (s_commonShipTextures.pack != nullptr)
        return true;
    if (s_commonShipTextures.Load("ships/common.texpack.w32.chunk"))
        return true;
    // Clears what the failed attempt left behind, so that a later call can try again.
    s_commonShipTextures.Release();
    return false;
}

bool gfxSwarmManager_AreCommonShipTexturesDone()
{
    return s_commonShipTextures.IsDone();
}

bool gfxSwarmManager_AreCommonShipTexturesLoaded()
{
    return s_commonShipTextures.IsLoaded();
}

void gfxSwarmManager_ReleaseCommonShipTextures()
{
    // A read still going lands in the buffers: it ends first.
    while (!s_commonShipTextures.IsDone())
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
    s_commonShipTextures.Release();
}
