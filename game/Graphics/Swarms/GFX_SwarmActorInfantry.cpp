#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"

#include <algorithm>
#include <string>

#include "Character/RG_SkeletonPrototype.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Swarms/GFX_SwarmInfantry.h"
#include "Interpolation/RG_Animation.h"
#include "PM_Model.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

void gfxSwarmInfantryLOD::Load(pmModel* source, int32_t lodNumber, const std::vector<std::string>& helmetNodeNames,
                               const rgSkeletonPrototype* skeleton, int32_t textureVariants)
{
    number = lodNumber;
    textureVariantCount = textureVariants;
    if (source != nullptr)
        TakeModel(source);
    gunNode = FindNodeByName("gun");
    helmetNodes.clear();
    for (const std::string& helmet : helmetNodeNames)
        helmetNodes.push_back(FindNodeByName(helmet.c_str()));
    weaponPoint = gfxSwarmInfantryWeaponPoint();
    if (locators.empty())
        return;
    // The locators lie in node order: the last one is the last item of the last node with items.
    const uint16_t node = locators.back().node;
    int32_t item = 0;
    for (const gfxSwarmShipLocator& locator : locators)
        if (locator.node == node)
            ++item;
    const int32_t bone = skeleton != nullptr ? skeleton->FindJoint(nodeNames[node].c_str()) : -1;
    weaponPoint = {node, item - 1, bone >= 0 ? bone : 0};
}

gfxSwarmInfantryModels::gfxSwarmInfantryModels(const char* prefix, const char* name,
                                               const gfxSwarmActorLittlePersonProperties* properties,
                                               gfxSwarmInfantryStore& store)
{
    const gfxSwarmActorLittlePersonProperties defaults;
    const gfxSwarmActorLittlePersonProperties& record = properties != nullptr ? *properties : defaults;
    const std::string actor = std::string(prefix != nullptr ? prefix : "") + (name != nullptr ? name : "");

    textures.push_back(nullptr);
    for (const crString& variant : record.TextureVariantNames)
        textures.push_back(pmTexture_Load((std::string(variant.c_str()) + "_D").c_str()));

    rig = std::make_unique<gfxSkeletonRig>((actor + ".rgs.w32").c_str());

    std::vector<std::string> helmets;
    for (const crString& helmet : record.HelmetNodes)
        helmets.emplace_back(helmet.c_str());
    for (int32_t i = 0; i < std::max(record.NumLODs, 0); ++i)
    {
        auto lod = std::make_unique<gfxSwarmInfantryLOD>();
        lod->Load(pmModel_Load((actor + "_" + std::to_string(i) + ".msf.w32").c_str(), false), i, helmets, rig->m_skeleton,
                  int32_t(textures.size()));
        lods.push_back(std::move(lod));
    }

    animations.assign(size_t(gfxSwarmInfantry_AnimationSetCount), nullptr);
    for (int32_t set = 0; set + 1 < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        const std::string file = actor + "_" + gfxSwarmInfantry_GetAnimationDescription(set)->name + ".rga.w32";
        animations[size_t(set)] = rgAnimation::Load(file.c_str());
        if (animations[size_t(set)] == nullptr)
            crLog_Error("Failed to read animation %s\n", file.c_str());
    }

    for (int32_t i = 0; i < ParachuteCount; ++i)
        parachutes[i] = pmModel_Load((std::string(prefix != nullptr ? prefix : "") + "parachute_" + std::to_string(i) +
                                      ".msf.w32").c_str(),
                                     false);

    store.lodCount = GetLodCount();
    store.lodThresholds.assign(record.LodThresholds.begin(), record.LodThresholds.end());
    store.SetVariantCount(int32_t(textures.size()));
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
        if (animations[size_t(set)] != nullptr)
            store.SetAnimationDuration(set, animations[size_t(set)]->GetDuration());
}

gfxSwarmInfantryModels::~gfxSwarmInfantryModels()
{
    for (rgAnimation* animation : animations)
        if (animation != nullptr)
            rgAnimation::ReleaseAndDestroy(animation);
    lods.clear();
    rig.reset();
    for (pmTexture* texture : textures)
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    for (pmModel*& parachute : parachutes)
        if (parachute != nullptr)
            pmModel_Destroy(parachute);
}

rgAnimation* gfxSwarmInfantryModels::GetAnimation(int32_t set) const
{
    return set >= 0 && set < int32_t(animations.size()) ? animations[size_t(set)] : nullptr;
}

void gfxSwarmInfantryModels_InstallLoader()
{
    gfxSwarmInfantry_SetLoader([](const char* name, const gfxSwarmActorLittlePersonProperties* properties,
                                  gfxSwarmInfantryStore& store) -> std::unique_ptr<gfxSwarmInfantryFiles> {
        return std::make_unique<gfxSwarmInfantryModels>("", name, properties, store);
    });
}
