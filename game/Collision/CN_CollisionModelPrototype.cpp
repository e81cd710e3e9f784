// The behaviour of collision model prototypes: finding them in the database, binding them to
// their engine prototype, building them at run time, and choosing deaths. The record itself
// (fields, registration, construction) lives with the other collision records.
#include "Collision/CN_CollisionModelPrototype.h"

#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "PHY_CollisionModelPrototype.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/UTL_Random.h"

#include <vector>

namespace
{
// Deletes a template that no hit box names: a database template is first taken out of its
// folder (nothing else holds it then), a run-time one is the prototype's own.
void DropTemplate(cnHitLocationTemplate* hitTemplate, bool ownedByDatabase)
{
    // A null entry in the template list matches no box either, so it can arrive here and leaves
    // nothing to free.
    if (hitTemplate == nullptr)
        return;
    if (ownedByDatabase)
    {
        // A template without a folder needs no removal and goes straight to the delete.
        if (dbFolder* folder = static_cast<dbFolder*>(hitTemplate->GetFolder()))
            folder->RemoveObject(hitTemplate);
    }
    delete hitTemplate;
}

// A one-node engine prototype holding the bounds as its only box.
phyCollisionModelPrototype* BuildBoundsPrototype(const maAlignedBox& bounds, phyCollisionModelNode** rootOut)
{
    // The tree is handed back before Prepare has run, because CreateFromBoxes still adds a child
    // node to the root. Each caller calls Prepare itself once its tree is complete.
    phyCollisionModelPrototype* engine = new phyCollisionModelPrototype();
    phyCollisionModelNode* root = new phyCollisionModelNode();
    root->name = "root";
    phyHitBox* box = new phyHitBox();
    box->localMin = bounds.min;
    box->localMax = bounds.max;
    box->name = "Bounds";
    box->m_id = 0;
    root->boxes.push_back(box);
    engine->root = root;
    *rootOut = root;
    return engine;
}
} // namespace

cnCollisionModelPrototype* cnCollisionModelPrototype::Find(phyCollisionModelPrototype* enginePrototype,
                                                           gfxSwarmActorPlane* actor, const char* folderName,
                                                           const char* modelName, bool warn)
{
    char path[256];
    crCStr_Format(path, sizeof(path), "global/collision/%s", folderName != nullptr ? folderName : "");
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject(path) : nullptr;
    if (folder == nullptr)
    {
        // The null return matters only if the fatal error handler comes back.
        crDebug_FatalError("Failed to find %s", path);
        return nullptr;
    }

    cnCollisionModelPrototype* prototype = nullptr;
    dbFolder* modelFolder = modelName != nullptr ? folder->FindSubFolder(modelName) : nullptr;
    dbNamedObject* object = modelFolder != nullptr ? modelFolder->FindObject("CollisionModel") : nullptr;
    // The lookup goes by name alone, so the object's type is checked before the cast. An object of
    // another type under that name counts as not found and leads to the default prototype.
    if (object != nullptr && object->GetObjectType() != nullptr &&
        object->GetObjectType()->IsA(GetStaticObjectType()))
        prototype = static_cast<cnCollisionModelPrototype*>(object->GetData());

    if (prototype == nullptr)
    {
        // A null engine prototype is accepted here and gives a prototype without templates.
        prototype = CreateFromEngine(enginePrototype, 500.0f, maVector3D(4.0f, 4.0f, 8.0f));
        if (warn)
            crLog_Warning("global/collision/%s/%s is not in the database, collision will not be correct",
                          folderName != nullptr ? folderName : "", modelName != nullptr ? modelName : "");
    }
    // A default prototype has already bound its templates inside CreateFromEngine, but with a null
    // actor. This second bind gives them the real one.
    prototype->Bind(enginePrototype, actor);
    return prototype;
}

void cnCollisionModelPrototype::Bind(phyCollisionModelPrototype* enginePrototype, gfxSwarmActorPlane* actor)
{
    // The former pointer is overwritten, not deleted. A prototype that already holds a different
    // engine prototype has to go through cnCollisionModelPrototype_Release before it is bound
    // again.
    m_enginePrototype = enginePrototype;
    // The two lists run in parallel: nodes[b] is the node that carries boxes[b]. With a null
    // engine prototype both stay empty, so the loop below drops every template.
    std::vector<phyHitBox*> boxes;
    std::vector<phyCollisionModelNode*> nodes;
    if (enginePrototype != nullptr)
        enginePrototype->CollectBoxes(boxes, nodes);

    // Templates that name no hit box are dropped.
    for (size_t i = 0; i < HitLocationTemplates.size();)
    {
        // This pass must finish before any index is handed out, since each erase shifts the
        // templates behind it. With templates A, X, B and boxes A, B, X is erased at i = 1 and B
        // moves into slot 1; i stays put so that B is tested next.
        cnHitLocationTemplate* hitTemplate = HitLocationTemplates[i];
        bool matched = false;
        for (const phyHitBox* box : boxes)
            if (hitTemplate != nullptr && box->name == hitTemplate->LocationName)
            {
                matched = true;
                break;
            }
        if (matched)
        {
            ++i;
            continue;
        }
        // The message reads the template's name, so it has to come before the delete.
        crLog_Warning("HitLocationTemplate [%s] is not in the collision model and will be deleted from the game "
                      "data\n",
                      hitTemplate != nullptr ? hitTemplate->LocationName.c_str() : "");
        // The entry leaves the list before the template is deleted, so the list never holds a dead
        // pointer.
        HitLocationTemplates.erase(HitLocationTemplates.begin() + ptrdiff_t(i));
        DropTemplate(hitTemplate, m_ownedByDatabase);
    }

    // Each box carries the index of its template.
    for (size_t b = 0; b < boxes.size(); ++b)
    {
        phyHitBox* box = boxes[b];
        // The value -1 stays on a box without a template, and also clears an index left from an
        // earlier bind.
        box->m_id = -1;
        bool found = false;
        for (size_t i = 0; i < HitLocationTemplates.size(); ++i)
        {
            cnHitLocationTemplate* hitTemplate = HitLocationTemplates[i];
            if (hitTemplate == nullptr || !(box->name == hitTemplate->LocationName))
                continue;
            // The first template with the box's name wins. The index is a position in
            // HitLocationTemplates, so reordering or erasing entries after a bind makes the box
            // ids wrong.
            box->m_id = int32_t(i);
            hitTemplate->Bind(nodes[b], box, actor, this, int32_t(i));
            found = true;
            break;
        }
        if (!found)
            crLog_Warning("Collision box %s does not have matching game data (HitLocationTemplate)\n",
                          box->name.c_str());
    }

    for (cnPlaneChunkSpec* spec : ChunkSpecs)
        if (spec != nullptr)
            spec->Bind(actor);
}

void cnCollisionModelPrototype_Release(cnCollisionModelPrototype* prototype)
{
    if (prototype == nullptr)
        return;
    if (!prototype->IsOwnedByDatabase())
    {
        // The destructor deletes the templates and the engine prototype, so no separate release of
        // the bindings is needed on this path.
        delete prototype;
        return;
    }
    // What binding made (allocated in the level's pools) goes with the level.
    for (cnHitLocationTemplate* hitTemplate : prototype->HitLocationTemplates)
        if (hitTemplate != nullptr)
            hitTemplate->ReleaseBinding();
    for (cnPlaneChunkSpec* spec : prototype->ChunkSpecs)
        if (spec != nullptr)
            spec->ReleaseBinding();
    // Templates point at nodes and boxes inside the engine prototype, so their bindings are
    // cleared before it is deleted.
    delete prototype->GetEnginePrototype();
    // The prototype lives on in the database and its destructor deletes this pointer too. Left
    // set, the engine prototype would be deleted twice.
    prototype->SetEnginePrototype(nullptr);
}

cnCollisionModelPrototype* cnCollisionModelPrototype::CreateFromEngine(phyCollisionModelPrototype* enginePrototype,
                                                                       float mass,
                                                                       const maVector3D& maxAngularVelocity)
{
    cnCollisionModelPrototype* prototype = new cnCollisionModelPrototype();
    // The new prototype takes ownership: its destructor deletes the engine prototype, so the
    // caller must not.
    prototype->m_enginePrototype = enginePrototype;
    prototype->Mass = mass;
    prototype->MaxAngularVelocity = maxAngularVelocity;
    prototype->m_ownedByDatabase = false;
    // PickDeath and FindDeathIndex both fall back to index 0, and this entry makes that a valid
    // index even for a model without deaths of its own.
    prototype->HitLocationDeaths.push_back(cnHitLocationDeath());  // "Unknown", weight 0
    if (enginePrototype == nullptr)
        return prototype;
    std::vector<phyHitBox*> boxes;
    std::vector<phyCollisionModelNode*> nodes;
    enginePrototype->CollectBoxes(boxes, nodes);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        cnHitLocationTemplate* hitTemplate = new cnHitLocationTemplate();
        hitTemplate->SetName(boxes[i]->name.c_str());
        hitTemplate->LocationName = boxes[i]->name;
        prototype->HitLocationTemplates.push_back(hitTemplate);
        // One template is made for each box in collection order, so box and template share the
        // index i. This replaces the ids that the builders below wrote.
        boxes[i]->m_id = int32_t(i);
        hitTemplate->Bind(nodes[i], boxes[i], nullptr, prototype, int32_t(i));
    }
    return prototype;
}

cnCollisionModelPrototype* cnCollisionModelPrototype::CreateFromBounds(const maAlignedBox& bounds, float mass,
                                                                       const maVector3D& maxAngularVelocity)
{
    phyCollisionModelNode* root = nullptr;
    phyCollisionModelPrototype* engine = BuildBoundsPrototype(bounds, &root);
    // Prepare comes after the tree is built and before CreateFromEngine walks its boxes.
    engine->Prepare();
    return CreateFromEngine(engine, mass, maxAngularVelocity);
}

cnCollisionModelPrototype* cnCollisionModelPrototype::CreateFromBoxes(const maAlignedBox& bounds, float mass,
                                                                      const maVector3D& maxAngularVelocity,
                                                                      const maAlignedBox* boxes, int32_t boxCount)
{
    phyCollisionModelNode* root = nullptr;
    phyCollisionModelPrototype* engine = BuildBoundsPrototype(bounds, &root);
    phyCollisionModelNode* child = new phyCollisionModelNode();
    child->name = "boxes";
    for (int32_t i = 0; boxes != nullptr && i < boxCount; ++i)
    {
        const maAlignedBox& source = boxes[i];
        // Each box is stored as a translation to its centre plus symmetric local extents. A source
        // running from 2 to 6 in x gets centre 4 and local extents -2 to 2.
        const maVector3D half((source.max.x - source.min.x) * 0.5f, (source.max.y - source.min.y) * 0.5f,
                              (source.max.z - source.min.z) * 0.5f);
        phyHitBox* box = new phyHitBox();
        maMatrix4x4_SetAxis(&box->transform, 3, maAlignedBox_Centre(source), 1.0f);
        box->localMin = maVector3D(-half.x, -half.y, -half.z);
        box->localMax = half;
        char name[32];
        // The number makes each name distinct (COL_0, COL_1), which matters because Bind pairs
        // boxes with templates by name.
        crCStr_Format(name, sizeof(name), "%s%d", "COL_", int(i));
        box->name = name;
        // Id 0 is already taken by the "Bounds" box on the root.
        box->m_id = i + 1;
        child->boxes.push_back(box);
    }
    // The child joins the root before Prepare; a null box array simply leaves it without boxes.
    root->AddChild(child);
    engine->Prepare();
    return CreateFromEngine(engine, mass, maxAngularVelocity);
}

cnHitLocationDeath* cnCollisionModelPrototype::GetDeath(int32_t index)
{
    if (index < 0 || index >= GetDeathCount())
        return nullptr;
    // The pointer goes straight into the list, so it must not be kept across a change that adds or
    // removes deaths.
    return &HitLocationDeaths[size_t(index)];
}

int32_t cnCollisionModelPrototype::FindDeathIndex(const char* name) const
{
    const char* text = name != nullptr ? name : "";
    for (int32_t i = 0; i < GetDeathCount(); ++i)
        if (crCStr_EqualNoCase(HitLocationDeaths[size_t(i)].Name.c_str(), text))
            return i;
    if (text[0] != '\0')
        crLog_Info("Warning: Couldn't resolve death behaviour name '%s' for hit location\n", text);
    // A result of 0 can also mean that entry 0 matched. If the list is empty, 0 is no valid index
    // and GetDeath answers null.
    return 0;
}

int32_t cnCollisionModelPrototype::PickDeath() const
{
    // Zero and negative weights are left out here and in the loop below; both passes must skip the
    // same entries or the ranges would not add up to the total.
    float total = 0.0f;
    for (const cnHitLocationDeath& death : HitLocationDeaths)
        if (death.FrequencyWeight > 0.0f)
            total += death.FrequencyWeight;
    if (!(total > 0.0f))
        return 0;
    // The 32-bit random number is scaled to a fraction of the total. With weights 1, 0, 3 the
    // total is 4, and a fraction of 0.5 gives r = 2: the first range, 0 to 1, misses, the zero
    // weight is skipped, and the range 1 to 4 returns index 2.
    const float r = float(double(utlRandom_UInt32(utlRandom_GetCurrent())) * 0x1p-32) * total;
    float sum = 0.0f;
    int32_t last = 0;
    for (int32_t i = 0; i < GetDeathCount(); ++i)
    {
        const float weight = HitLocationDeaths[size_t(i)].FrequencyWeight;
        if (!(weight > 0.0f))
            continue;
        // Both ends are inclusive because the conversion to float can round the fraction up to 1,
        // which makes r equal the total. An r exactly on a shared edge goes to the earlier death.
        if (r >= sum && r <= sum + weight)
            return i;
        sum += weight;
        // Only entries with a positive weight are remembered, so the fallback cannot return a
        // death that is switched off.
        last = i;
    }
    // Rounding left r past the last range.
    return last;
}

void cnCollisionModelPrototype::ResolveDeathCutscenes()
{
    for (cnHitLocationDeath& death : HitLocationDeaths)
    {
        // A name without a cutscene leaves null, so users of m_cutscene must test it. Deaths added
        // or renamed afterwards need another call.
        death.m_cutscene = aiDeathCutscene_Find(death.Name.c_str());
        if (death.m_cutscene == nullptr)
            crLog_Warning("Failed to resolve death cutscene [%s]", death.Name.c_str());
    }
}
