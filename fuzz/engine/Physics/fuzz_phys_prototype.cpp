// Feeds each input to the collision prototype loader. An accepted file must save and load again
// to the same bytes, and its meshes must answer walks and queries.

#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "PHY_ShapeTests.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression sets the log sink while the static is initialised, so it happens once
    // per process and before the first load.
    static bool started = (crLog_SetOutputSink(Quiet), true);
    (void)started;
    std::unique_ptr<phyCollisionModelPrototype> prototype(phyCollisionModelPrototype::LoadFromMemory(data, size, "fuzz"));
    if (prototype == nullptr)
        return 0;
    std::vector<uint8_t> first, second;
    prototype->SaveToMemory(&first);
    std::unique_ptr<phyCollisionModelPrototype> again(
        phyCollisionModelPrototype::LoadFromMemory(first.data(), first.size(), "fuzz again"));
    if (again == nullptr)
        std::abort();
    again->SaveToMemory(&second);
    // The two saves are compared with each other, not with the input, so a file may load and be
    // written back in a different form.
    if (first != second)
        std::abort();

    for (phyMeshBoxGroup* group : prototype->meshGroups)
    {
        const phyCollisionMesh* mesh = group->mesh;
        const maAlignedBox& b = mesh->bounds;
        TriangleIndexVector128 listed;
        mesh->WalkQuadTreeDown(b, &listed, nullptr);
        TriangleIndexList list(16);
        // The point is the middle of the bounds in x and z: min.x -2 and max.x 6 give 2.
        mesh->WalkQuadTree((b.min.x + b.max.x) * 0.5f, (b.min.z + b.max.z) * 0.5f, &list, nullptr);
        // Emptied by hand so the line walk can reuse the list without the point walk's entries.
        list.count = 0;
        // The line is the box's diagonal, from its lowest to its highest corner.
        mesh->WalkQuadTreeDownForLineIntersection(b.min, b.max, &list, nullptr);
        float height;
        mesh->GetHeightAt(b.min.x, b.max.z, &height, nullptr, nullptr);
        maVector3D hit;
        mesh->IntersectLine(b.min, b.max, &hit, nullptr, nullptr);
    }
    // Created before the scale changes, so SetScale and Validate run with an instance outstanding.
    // It is released while the prototype still exists, as the unique_ptr destroys that on return.
    phyCollisionModelInstance* instance = prototype->CreateInstance();
    prototype->SetScale(1.5f);
    prototype->Validate();
    prototype->ReleaseInstance(instance);
    phyDrops_EndStep();
    return 0;
}
