/*
 * Reads structure libraries from XML, or builds a library with one fixed structure, and ties each
 * structure to model entries, render bins and a collision model. A structure id carries the
 * library's id in its upper 16 bits and the index within the library in the lower 16, and the
 * manager translates between ids and pointers. Model libraries must be loaded first, because
 * reading looks up the model entries at once. Libraries read from XML get their render bins in a
 * separate later pass, while the single library binds its own. The manager owns the libraries and,
 * while it lives, supplies two hooks to the rest of the cityscape code.
 */
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "PHY_CollisionModelPrototype.h"
#include "Tracing/CR_Log.h"
#include "UTL_ObjectFactory.h"
#include "UTL_XmlElement.h"

namespace
{
constexpr float kStructureLibDefaultBox[6] = {-5.0f, 0.0f, -10.0f, 5.0f, 20.0f, 0.0f};

int32_t StructureLibFirstIndex(const slCityScapeStructure* structure)
{
    const slCityScapeStructureManager* manager = slCityScapeStructureManager::GetInstance();
    const slCityScapeStructureLibrary* first = manager != nullptr ? manager->GetLibrary(0) : nullptr;
    // 255 stands for no index: there is no manager, no first library, or the structure belongs to
    // another library.
    if (first == nullptr)
        return 255;
    const int32_t index = first->IndexOf(structure);
    return index >= 0 ? index : 255;
}

// An exact segment query: the segment taken into the placement's frame against the structure's
// detailed collision model, its meshes and its hit boxes; the nearest hit's parameter replaces
// the box's, and a hit box's face gives the normal.
bool StructureLibExactSegment(const slCityScapePlacement& placement, const maVector3D& start, const maVector3D& end,
                              float* parameter, maVector3D* normal)
{
    // With no structure or no collision model there is nothing finer to test, so the box hit is
    // accepted with the caller's parameter and normal untouched.
    const slCityScapeStructure* structure = placement.GetStructure();
    if (structure == nullptr || structure->Collision == nullptr)
        return true;
    maVector3D localStart, localEnd;
    placement.WorldToLocal(&localStart, start);
    placement.WorldToLocal(&localEnd, end);
    float meshT = 0.0f, boxT = 0.0f;
    const bool meshHit = structure->Collision->IntersectSegment(localStart, localEnd, nullptr, nullptr, nullptr, &meshT);
    phyCollisionModelNode* node = nullptr;
    phyHitBox* box = nullptr;
    maVector3D boxNormal(0.0f, 0.0f, 0.0f);
    const bool boxHit = phyCollisionModel::IntersectHitBoxes(structure->Collision->nodes, localStart, localEnd,
                                                             maMatrix4x4_Identity, &node, &box, &boxNormal, &boxT);
    // The segment crossed the outer box but missed everything inside it, so the hit is rejected.
    if (!meshHit && !boxHit)
        return false;
    // A hit box wins a tie with the mesh. With the mesh at 0.6 and a box at 0.4 the result is 0.4
    // and the box's normal; with the mesh at 0.3 it is 0.3 and the normal stays as the caller set
    // it.
    if (boxHit && (!meshHit || boxT <= meshT))
    {
        *parameter = boxT;
        *normal = boxNormal;
    }
    else
        *parameter = meshT;
    return true;
}

// "Present" for an optional key: its value text is not empty.
bool StructureLibPresent(const utlObjectDefinition& node) { return !node.IsEmpty() && !node.GetValue().empty(); }
} // namespace

// Handles both separators by cutting at the last '/' and then at the last '\\' in what remains:
// "a/b\\c.x" becomes "b\\c.x" and then "c.x". The extension stays, and a path ending in a
// separator gives an empty name.
std::string slCityScapeStructure_CutName(const char* name)
{
    if (name == nullptr)
        return std::string();
    const char* cut = name;
    if (const char* slash = std::strrchr(cut, '/'))
        cut = slash + 1;
    if (const char* back = std::strrchr(cut, '\\'))
        cut = back + 1;
    return std::string(cut);
}

// --- structure ----------------------------------------------------------------------------

void slCityScapeStructure::BindRenderBins(const char* name)
{
    const pmRasteriserState* state =
        BackFaceCulling != 0 ? &slCityScapeRasteriserState_Culling : &slCityScapeRasteriserState_NoCulling;
    for (int32_t lod = 0; lod < LodCount; ++lod)
        for (int32_t damage = 0; damage < DamageCount; ++damage)
        {
            slCityScapeModelEntry* entry = GetModelEntry(lod, damage);
            slCityScapeRenderBin* bin = entry != nullptr ? entry->GetRenderBin(0) : nullptr;
            if (bin == nullptr)
            {
                // The counter is shared by all structures and slots, so the log call sees one
                // running total of missing bins.
                static int32_t s_occurrence = 0;
                crLog_ErrorRepeated(++s_occurrence, "Structure missing render bin for lod %i, damage %i, name %s", lod,
                                    damage, entry != nullptr ? entry->GetName() : "");
            }
            else
                bin->SetRasteriserState(state);
            // A null is stored too, so a rebind clears a slot whose bin has gone.
            RenderBins[lod * DamageCount + damage] = bin;
            // A structure has one shadow bin, so the last entry in lod and damage order that has
            // one decides it.
            if (entry != nullptr && entry->m_shadowBin != nullptr)
            {
                ShadowRenderBin = entry->m_shadowBin;
                ShadowRenderBin->SetRasteriserState(state);
            }
        }
    // The collision model is replaced only when one is found, so an earlier one survives a failed
    // lookup.
    if (slCityScapeModelManager* models = slCityScapeModelManager::GetInstance())
        if (phyCollisionModel* collision = models->FindChunkCollision(name))
            Collision = collision;
}

// Reaches every bin of an entry, unlike BindRenderBins, which uses bin 0. An entry that fills
// several damage slots is visited once per slot and gets the same settings each time.
void slCityScapeStructure::SetRenderSettings(slCityScapeRenderBin_RenderSettings* settings)
{
    for (slCityScapeModelEntry* entry : ModelEntries)
        if (entry != nullptr)
            for (uint32_t i = 0; i < entry->GetRenderBinCount(); ++i)
                entry->GetRenderBin(i)->SetRenderSettings(settings);
}

// --- library ------------------------------------------------------------------------------

bool slCityScapeStructureLibrary::Read(const utlXmlElement* document)
{
    // A false return can leave the library partly filled, so the caller must discard it, as
    // LoadLibraryFromDocument does.
    const utlObjectDefinition node = utlObjectDefinition::FindByName(document, "StructureLibrary");
    if (node.IsEmpty())
    {
        crLog_Error("Structure library has no node named \"StructureLibrary\".");
        return false;
    }
    const int32_t version = node.GetMember("Version").GetInt();
    // Comparing as unsigned also refuses negative versions, since -1 turns into 4294967295. Older
    // versions pass.
    if (uint32_t(version) > uint32_t(slCityScapeStructureLibrary_Version))
    {
        crLog_Error("Incorrect version number. Found (%d) expected (%d).", version, slCityScapeStructureLibrary_Version);
        return false;
    }
    // GetStructure compares this with the upper 16 bits of a structure id, so an id outside 0 to
    // 65535 would never be found.
    m_id = node.GetMember("ID").GetInt();

    const utlObjectDefinition effects = node.GetMember("EffectStrings");
    const int32_t effectCount = effects.IsEmpty() ? 0 : effects.GetMemberCount();
    // Strings are stored in pairs: structure i has its damage text at 2i and its death text at 2i
    // + 1.
    m_effectStrings.assign(size_t(effectCount) * 2, std::string());
    for (int32_t i = 0; i < effectCount; ++i)
    {
        const utlObjectDefinition item = effects.GetMemberByIndex(i);
        m_effectStrings[size_t(i) * 2] = item.GetMember("Damage").GetValue().c_str();
        m_effectStrings[size_t(i) * 2 + 1] = item.GetMember("Death").GetValue().c_str();
    }

    const utlObjectDefinition list = node.GetMember("StructureList");
    const int32_t count = list.IsEmpty() ? 0 : list.GetMemberCount();
    if (count > 0xFFFF)
    {
        crLog_Error("Structure library %d lists %d structures, more than an id can address.", m_id, count);
        return false;
    }
    // A file with no effect strings gets blank pairs. If it has some, it needs at least one pair
    // per structure, because the loop below indexes them by structure; extra pairs are ignored.
    if (m_effectStrings.empty())
        m_effectStrings.assign(size_t(count) * 2, std::string());
    else if (effectCount < count)
    {
        crLog_Error("Structure library %d has %d EffectStrings for %d structures.", m_id, effectCount, count);
        return false;
    }
    // Sized once, before anything points into it. FindStructureByName returns addresses inside
    // this array, so growing it later would leave callers with dangling pointers.
    m_structures.assign(size_t(count), slCityScapeStructure{});
    m_names.assign(size_t(count), std::string());
    m_hasName.assign(size_t(count), 0);
    slCityScapeModelManager* models = slCityScapeModelManager::GetInstance();

    for (int32_t i = 0; i < count; ++i)
    {
        const utlObjectDefinition item = list.GetMemberByIndex(i);
        slCityScapeStructure& structure = m_structures[size_t(i)];
        const std::string cut = slCityScapeStructure_CutName(item.GetMember("Name").GetValue().c_str());
        m_names[size_t(i)] = cut;
        // An unnamed structure is marked here so that name lookups skip it and GetStructureName
        // gives null instead of an empty string.
        m_hasName[size_t(i)] = cut.empty() ? 0 : 1;

        float box[6];
        std::memcpy(box, kStructureLibDefaultBox, sizeof(box));
        const utlObjectDefinition boxNode = item.GetMember("BoundingBox");
        // The box is taken only with exactly six members; otherwise the default box stays whole.
        // The values are fetched by key, so their order in the file does not matter.
        if (!boxNode.IsEmpty() && boxNode.GetMemberCount() == 6)
        {
            static const char* const kKeys[6] = {"minX", "minY", "minZ", "maxX", "maxY", "maxZ"};
            for (int32_t k = 0; k < 6; ++k)
                box[k] = boxNode.GetMember(kKeys[k]).GetFloat();
        }
        const utlObjectDefinition health = item.GetMember("TotalHealth");
        const utlObjectDefinition raze = item.GetMember("CanRaze");
        const utlObjectDefinition culling = item.GetMember("BackFaceCullingOn");
        // A key with empty text counts as absent, but a written zero counts as present: a
        // TotalHealth of "" gives 1000 and "0" gives 0. Culling is read from version 3 files
        // alone; for other versions it is on whatever the key says.
        const int32_t totalHealth = StructureLibPresent(health) ? health.GetInt() : 1000;
        const bool canRaze = StructureLibPresent(raze) ? raze.GetInt() > 0 : true;
        const bool backFace = (version == 3 && StructureLibPresent(culling)) ? culling.GetInt() > 0 : true;
        structure.Initialise(totalHealth, canRaze, backFace, box);

        const utlObjectDefinition minor = item.GetMember("MinorDamageThreshold");
        const utlObjectDefinition major = item.GetMember("MajorDamageThreshold");
        structure.MinorDamageThreshold = StructureLibPresent(minor) ? minor.GetFloat() : 0.667f;
        structure.MajorDamageThreshold = StructureLibPresent(major) ? major.GetFloat() : 0.333f;

        const utlObjectDefinition lods = item.GetMember("LodDistances");
        if (!lods.IsEmpty() && lods.GetMemberCount() == 4)
            structure.SetLodDistances(lods.GetMemberByIndex(0).GetFloat(), lods.GetMemberByIndex(1).GetFloat(),
                                      lods.GetMemberByIndex(2).GetFloat(), lods.GetMemberByIndex(3).GetFloat());

        structure.DamageEffectString = m_effectStrings[size_t(i) * 2].c_str();
        structure.DeathEffectString = m_effectStrings[size_t(i) * 2 + 1].c_str();

        const utlObjectDefinition references = item.GetMember("ModelReferences");
        const int32_t lodCount = references.IsEmpty() ? 0 : references.GetMemberCount();
        // Refused before the loop below, which uses the position in the list directly as the lod.
        if (lodCount > slCityScapeStructure::LodCount)
        {
            crLog_Error("Structure %d (%s) of library %d has %d ModelReferences, at most %d.", i, cut.c_str(), m_id,
                        lodCount, slCityScapeStructure::LodCount);
            return false;
        }
        for (int32_t lod = 0; lod < lodCount; ++lod)
        {
            const utlObjectDefinition refs = references.GetMemberByIndex(lod);
            const int32_t n = refs.GetMemberCount();
            if (n > slCityScapeStructure::DamageCount)
            {
                crLog_Error("Structure %d (%s) of library %d has %d model references for lod %d, at most %d.", i,
                            cut.c_str(), m_id, n, lod, slCityScapeStructure::DamageCount);
                return false;
            }
            // Must have room for DamageCount entries, as the check above limits n by that constant
            // and not by this array's size.
            slCityScapeModelEntry* entries[4] = {};
            for (int32_t k = 0; k < n; ++k)
            {
                const uint32_t id = uint32_t(refs.GetMemberByIndex(k).GetMember("ModelId").GetInt());
                // Without a model manager every reference comes back null, so any structure that
                // names a model makes the whole library fail.
                entries[k] = models != nullptr ? models->GetModelEntry(id) : nullptr;
                if (entries[k] == nullptr)
                {
                    crLog_Error("Structure %d (%s) of library %d names model entry 0x%08X, which no loaded model "
                                "library holds.",
                                i, cut.c_str(), m_id, id);
                    return false;
                }
            }
            // Two references are a short form: the first model serves damage 0 to 2 and the second
            // damage 3, and only the second is marked. With any other count, reference k goes to
            // damage k, so three references leave slot 3 unset.
            if (n == 2)
            {
                for (int32_t damage = 0; damage < 3; ++damage)
                    structure.SetModelEntry(lod, damage, entries[0]);
                structure.SetModelEntry(lod, 3, entries[1]);
                entries[1]->SetDamageMark(1, 3);
            }
            else
                for (int32_t k = 0; k < n; ++k)
                {
                    structure.SetModelEntry(lod, k, entries[k]);
                    entries[k]->SetDamageMark(1, uint8_t(k));
                }
        }
    }
    return true;
}

// Lays out one structure by fixed model indices instead of a file. Its models must already be
// loaded, because the bins are bound at the end. A missing model is not refused here as it is in
// Read: the slot stays null and BindRenderBins logs it. The name is kept as given, without cutting
// its path.
void slCityScapeStructureLibrary::BuildSingle(const char* name)
{
    m_id = slCityScapeStructureLibrary_SingleId;
    m_effectStrings.assign(2, std::string());
    m_names.assign(1, name != nullptr ? std::string(name) : std::string());
    m_hasName.assign(1, name != nullptr && name[0] != 0 ? 1 : 0);
    m_structures.assign(1, slCityScapeStructure{});
    slCityScapeStructure& structure = m_structures[0];
    structure.Initialise(100, true, false, kStructureLibDefaultBox);
    structure.MinorDamageThreshold = 0.667f;
    structure.MajorDamageThreshold = 0.333f;
    structure.SetLodDistances(100.0f, 250.0f, 1000.0f, 10000.0f);
    structure.DamageEffectString = m_effectStrings[0].c_str();
    structure.DeathEffectString = m_effectStrings[1].c_str();
    slCityScapeModelManager* models = slCityScapeModelManager::GetInstance();
    const uint32_t base = uint32_t(slCityScapeStructureLibrary_SingleId) << 16;
    auto entry = [&](uint32_t index) { return models != nullptr ? models->GetModelEntry(base | index) : nullptr; };
    for (int32_t lod = 0; lod < 3; ++lod)
    {
        // Models 1 to 3 are the undamaged ones for lods 0 to 2, and models 4 to 6 cover damage 1
        // to 3 of the same lods. Lod 1, for example, uses model 2 at damage 0 and model 5 for the
        // rest.
        structure.SetModelEntry(lod, 0, entry(uint32_t(lod) + 1));
        for (int32_t damage = 1; damage < 4; ++damage)
            structure.SetModelEntry(lod, damage, entry(uint32_t(lod) + 4));
    }
    // The last lod has models of its own, with model 9 shared by damage 2 and 3.
    structure.SetModelEntry(3, 0, entry(7));
    structure.SetModelEntry(3, 1, entry(8));
    structure.SetModelEntry(3, 2, entry(9));
    structure.SetModelEntry(3, 3, entry(9));
    BindRenderBins();
}

// Can be run again, for instance after more models have loaded, since it looks up all bins afresh.
// Unnamed structures pass null as the name.
void slCityScapeStructureLibrary::BindRenderBins()
{
    for (size_t i = 0; i < m_structures.size(); ++i)
        m_structures[i].BindRenderBins(m_hasName[i] != 0 ? m_names[i].c_str() : nullptr);
}

// Ignores case and returns the first match. Names from a file were cut to their last path part, so
// a full path finds nothing there. The pointer is valid as long as the library.
slCityScapeStructure* slCityScapeStructureLibrary::FindStructureByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_structures.size(); ++i)
        if (m_hasName[i] != 0 && strcasecmp(m_names[i].c_str(), name) == 0)
            return &m_structures[i];
    return nullptr;
}

// The text belongs to the library, so copy it if it has to outlive the library.
const char* slCityScapeStructureLibrary::GetStructureName(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_names.size() || m_hasName[size_t(index)] == 0)
        return nullptr;
    return m_names[size_t(index)].c_str();
}

int32_t slCityScapeStructureLibrary::IndexOf(const slCityScapeStructure* structure) const
{
    // Tests whether the pointer lies inside this library's array, so it can be asked about
    // structures of other libraries, and null gives -1.
    if (m_structures.empty() || structure < m_structures.data() || structure >= m_structures.data() + m_structures.size())
        return -1;
    return int32_t(structure - m_structures.data());
}

// --- manager ------------------------------------------------------------------------------

slCityScapeStructureManager::slCityScapeStructureManager()
{
    // Both hooks point at functions that know this module, so the destructor has to withdraw them
    // before other code can call them without a manager.
    slCityScapeStructure_FirstLibraryIndexHook = &StructureLibFirstIndex;
    slCityScape_ExactSegmentHook = &StructureLibExactSegment;
}

slCityScapeStructureManager::~slCityScapeStructureManager()
{
    DestroyAllLibraries();
    slCityScapeStructure_FirstLibraryIndexHook = nullptr;
    slCityScape_ExactSegmentHook = nullptr;
}

bool slCityScapeStructureManager::LoadLibrary(const char* path)
{
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(path != nullptr ? path : ""));
    if (document == nullptr)
    {
        crLog_Error("Could not read structure library %s", path != nullptr ? path : "");
        return false;
    }
    const bool ok = LoadLibraryFromDocument(document, path);
    // The document can go whether or not the read succeeded, since names and effect texts were
    // copied into the library's own strings.
    document->Destroy();
    delete document;
    return ok;
}

bool slCityScapeStructureManager::LoadLibraryFromDocument(const utlXmlElement* document, const char* source)
{
    auto* library = new slCityScapeStructureLibrary();
    // The library is in the list while it is being read. On failure pop_back removes it again,
    // which holds as long as Read adds no library of its own.
    m_libraries.push_back(library);
    if (document == nullptr || !library->Read(document))
    {
        crLog_Error("Structure library %s refused", source != nullptr ? source : "");
        m_libraries.pop_back();
        delete library;
        return false;
    }
    return true;
}

void slCityScapeStructureManager::CreateSingleStructureLibrary(const char* name)
{
    auto* library = new slCityScapeStructureLibrary();
    m_libraries.push_back(library);
    library->BuildSingle(name);
}

// Id 0x00020005 means index 5 in library 2. The first library with a matching id decides alone; a
// later one with the same id is never asked.
slCityScapeStructure* slCityScapeStructureManager::GetStructure(uint32_t structureId) const
{
    for (slCityScapeStructureLibrary* library : m_libraries)
        if (uint32_t(library->GetId()) == (structureId >> 16))
            return library->GetStructureByIndex(int32_t(structureId & 0xFFFFu));
    return nullptr;
}

uint32_t slCityScapeStructureManager::GetStructureId(const slCityScapeStructure* structure) const
{
    for (const slCityScapeStructureLibrary* library : m_libraries)
    {
        const int32_t index = library->IndexOf(structure);
        if (index >= 0)
            return (uint32_t(library->GetId()) << 16) | uint32_t(index);
    }
    // A structure found nowhere gives 0, which is also the id of the first structure in a library
    // whose id is 0.
    return 0;
}

// Needed after loading from XML, because Read sets model entries but leaves the render bins
// unbound.
void slCityScapeStructureManager::BindAllRenderBins()
{
    for (slCityScapeStructureLibrary* library : m_libraries)
        library->BindRenderBins();
}

// All structure pointers handed out earlier become invalid here, so placements must not use them
// afterwards.
void slCityScapeStructureManager::DestroyAllLibraries()
{
    for (slCityScapeStructureLibrary* library : m_libraries)
        delete library;
    m_libraries.clear();
    // The LOD table was built from the first library.
    slCityScape_FreeStructureLodTable();
}
