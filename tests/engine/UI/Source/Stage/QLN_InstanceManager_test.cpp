/*
 * Checks the manager that hands out instance ids and keeps what belongs to each id in separate
 * aspects, such as transform, name, script object and stage. Creating an instance fills the
 * aspects its resource calls for and gives it one reference; the release of the last reference
 * empties them and sends the stage back to a fixed pool. That pool is then checked by itself
 * through qlnStageAspect. The worlds here start with 16 free stages, so a stage that is not given
 * back shows up as a wrong free count.
 */
#include "QLN_StageTestWorld.h"

namespace uiInstanceManagerTest
{
using namespace qlnStageTest;

// Ids 0, 1 and 2 are made, 1 is released and the next is 3; then 3, the highest, is released and
// the next is 4. Because a number is not handed out twice, an old id cannot come to mean another
// instance. Ids 0, 2 and 4 remain, hence the count of 3.
TEST(UIInstanceManager, IdsGrowAndAreNeverReused)
{
    World world;
    qlnShape shape;
    qlnInstanceManager& manager = world.Manager();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(manager.CreateInstance(&shape, qlnRenderParameters(), nullptr, 0));
    manager.ReleaseInstance(ids[1]);
    ids.push_back(manager.CreateInstance(&shape, qlnRenderParameters(), nullptr, 0));
    manager.ReleaseInstance(ids[3]);
    ids.push_back(manager.CreateInstance(&shape, qlnRenderParameters(), nullptr, 0));
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(manager.GetInstanceCount(), 3u);
}

// What each kind of resource gets: a stage, a script object, a build-scene entry, a name, a mask.
TEST(UIInstanceManager, AspectsByKind)
{
    struct Case
    {
        const char* what;
        qlnResource* resource;
        const char* name;
        uint32_t clipDepth;
        bool stage;
        bool scriptObject;
    };
    qlnShape shape;
    qlnSprite sprite;
    qlnButton button;
    TextResource text;
    // The stage and scriptObject flags are separate because dynamic text gets a script object
    // without a stage. A shape gets neither, even with a name and a clip depth.
    const Case cases[] = {
        {"shape", &shape, nullptr, 0, false, false},
        {"named mask", &shape, "mask", 7, false, false},
        {"sprite", &sprite, "clip", 0, true, true},
        {"button", &button, nullptr, 0, true, true},
        {"dynamic text", &text, "field", 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new World per case starts with a full pool, so the free count of 16 at the end speaks
        // for this case alone.
        World world;
        qlnInstanceManager& manager = world.Manager();
        qlnRenderParameters transform;
        transform.m_translateX = 3.0f;
        const uint32_t id = manager.CreateInstance(c.resource, transform, c.name, c.clipDepth);
        EXPECT_TRUE(manager.Exists(id));
        EXPECT_EQ(manager.GetResource(id), c.resource);
        EXPECT_EQ(manager.GetTransform(id), transform);
        EXPECT_EQ(manager.GetName(id), c.name);
        EXPECT_EQ(manager.GetClipDepth(id), c.clipDepth);
        EXPECT_EQ(manager.GetStage(id) != nullptr, c.stage);
        const pdrOperand object = manager.GetScriptObject(id);
        EXPECT_EQ(object.GetScriptObject() != nullptr, c.scriptObject);
        if (c.scriptObject)
        {
            EXPECT_EQ(object.GetScriptObject()->GetProperty("instanceId").GetUInt(), id);
        }
        if (c.stage)
        {
            EXPECT_EQ(manager.GetStage(id)->GetInstanceId(), id);
        }

        // The instance has just its first reference, so this release is the last one. From here
        // each lookup must answer as it does for an id that was not created.
        manager.ReleaseInstance(id);
        EXPECT_FALSE(manager.Exists(id));
        EXPECT_EQ(manager.GetStage(id), nullptr);
        EXPECT_TRUE(manager.GetScriptObject(id).IsNull());
        EXPECT_EQ(manager.GetResource(id), nullptr);
        EXPECT_EQ(manager.GetName(id), nullptr);
        EXPECT_EQ(manager.GetClipDepth(id), 0u);
        EXPECT_EQ(manager.GetStageAspect().GetPool().GetFreeCount(), 16u);
    }
}

TEST(UIInstanceManager, ReferencesAndReleases)
{
    World world;
    qlnInstanceManager& manager = world.Manager();
    qlnShape shape;
    const uint32_t id = manager.CreateInstance(&shape, qlnRenderParameters(), nullptr, 0);
    // The count goes from 1 to 2, so the first release leaves the instance alive and the second
    // removes it.
    manager.AddRef(id);
    manager.AddRef(99);  // not an instance: ignored
    manager.ReleaseInstance(id);
    EXPECT_TRUE(manager.Exists(id));
    manager.ReleaseInstance(id);
    EXPECT_FALSE(manager.Exists(id));
    manager.ReleaseInstance(id);  // again: ignored

    // Counts stop at 255 with a fatal report instead of wrapping.
    const uint32_t held = manager.CreateInstance(&shape, qlnRenderParameters(), nullptr, 0);
    // From 1, 254 of the 300 calls count up to 255 and the other 46 are refused with a report.
    // Refused references leave no trace, so 254 releases lead back to 1 and one more removes the
    // instance.
    for (int i = 0; i < 300; ++i)
        manager.AddRef(held);
    EXPECT_EQ(manager.GetRefCount(held), 255u);
    EXPECT_EQ(LogCount("Too many references (over 255) on quillane instance"), 46);  // 254 taken from 1
    for (int i = 0; i < 254; ++i)
        manager.ReleaseInstance(held);
    EXPECT_TRUE(manager.Exists(held));
    manager.ReleaseInstance(held);
    EXPECT_FALSE(manager.Exists(held));
}

// Releasing a clip releases every clip inside it; their stages go back to the pool.
TEST(UIInstanceManager, ReleasingAClipReleasesItsSubtree)
{
    World world;
    world.movie.m_resources[1] = Box(1);
    world.movie.m_resources[2] = Sprite({Place(1, 1), Show()});
    // The second argument of Place is the key in m_resources: clip 3 holds clip 2 twice, and each
    // of those holds box 1. Boxes get no stage, so six instances use four stages.
    world.movie.m_resources[3] = Sprite({Place(1, 2, "inner"), Place(2, 2), Show()});
    world.movie.m_commands = {Place(1, 3, "outer"), Show(), Finish()};
    qlnStage* root = world.Root();
    root->Update();
    root->Update();
    qlnInstanceManager& manager = world.Manager();
    // Root, outer, two inner clips and their boxes.
    EXPECT_EQ(manager.GetInstanceCount(), 6u);
    EXPECT_EQ(manager.GetStageAspect().GetPool().GetFreeCount(), 16u - 4u);
    // Only the root is released by hand; the five instances below it have to go as a consequence.
    root->Release();
    EXPECT_EQ(manager.GetInstanceCount(), 0u);
    EXPECT_EQ(manager.GetStageAspect().GetPool().GetFreeCount(), 16u);
    EXPECT_EQ(manager.GetStageAspect().GetCount(), 0u);
    EXPECT_EQ(manager.GetScriptObjectAspect().GetCount(), 0u);
}

TEST(UIInstanceManager, SwapInstanceState)
{
    World world;
    qlnInstanceManager& manager = world.Manager();
    qlnSprite sprite;
    TextResource text;
    const uint32_t clip = manager.CreateInstance(&sprite, qlnRenderParameters(), nullptr, 0);
    const uint32_t field = manager.CreateInstance(&text, qlnRenderParameters(), nullptr, 0);
    qlnStage* stage = manager.GetStage(clip);
    pdrScriptObject* clipObject = manager.GetScriptObject(clip).GetScriptObject();
    pdrScriptObject* fieldObject = manager.GetScriptObject(field).GetScriptObject();
    // The script objects change places even though field has no stage. The stage stays with clip
    // and keeps its id, as moving it would give the text a stage and leave the sprite without one.
    manager.SwapInstanceState(clip, field);
    EXPECT_EQ(manager.GetScriptObject(clip).GetScriptObject(), fieldObject);
    EXPECT_EQ(manager.GetScriptObject(field).GetScriptObject(), clipObject);
    EXPECT_EQ(manager.GetStage(clip), stage);  // the text has no stage to exchange
    EXPECT_EQ(manager.GetStage(field), nullptr);
    EXPECT_EQ(stage->GetInstanceId(), clip);

    const uint32_t other = manager.CreateInstance(&sprite, qlnRenderParameters(), nullptr, 0);
    qlnStage* otherStage = manager.GetStage(other);
    // With a stage on both sides the stages change places too, and each takes the id it now
    // serves. A stage that kept its old id would act for the wrong instance.
    manager.SwapInstanceState(clip, other);
    EXPECT_EQ(manager.GetStage(clip), otherStage);
    EXPECT_EQ(otherStage->GetInstanceId(), clip);
    EXPECT_EQ(stage->GetInstanceId(), other);
    for (uint32_t id : {clip, field, other})
        manager.ReleaseInstance(id);
    EXPECT_EQ(manager.GetStageAspect().GetPool().GetFreeCount(), 16u);
}

// Lookups and changes of absent ids do nothing.
TEST(UIInstanceManager, AbsentIdsAreHarmless)
{
    World world;
    qlnInstanceManager& manager = world.Manager();
    qlnRenderParameters moved;
    moved.m_translateX = 9.0f;
    // Nothing has been created in this world, so 0 is as absent as the other two, although it is
    // the first id a manager gives out.
    for (uint32_t id : {0u, 5u, qlnInstanceManager::InvalidId})
    {
        EXPECT_EQ(manager.GetResource(id), nullptr);
        // Read before SetTransform in each round: from the second id on, a translateX of 9 would
        // show that the earlier call had written into a shared default.
        EXPECT_EQ(manager.GetTransform(id), qlnRenderParameters());
        manager.SetTransform(id, moved);
        manager.SetScriptObject(id, pdrOperand(uint32_t(1)));
        manager.BuildScene(id, nullptr);
        manager.ReplaceResource(id, nullptr, true, moved, "x");
        EXPECT_TRUE(manager.GetScriptObject(id).IsNull());
        EXPECT_FALSE(manager.Exists(id));
    }
    EXPECT_EQ(manager.GetInstanceCount(), 0u);
}

TEST(UIInstanceManager, LoadMovie)
{
    struct Case
    {
        const char* what;
        bool resource;
        bool sprite;
        bool reference;
        bool created;
        bool loadReference;  // the script object holds "loadMovieReference"
    };
    // The reference changes the outcome for a shape alone: it has no script object, so one is made
    // to hold the reference. The sprite already has an object, and the reference is not stored
    // there.
    const Case cases[] = {
        {"no resource", false, false, true, false, false},
        {"a shape with a reference", true, false, true, true, true},
        {"a shape without a reference", true, false, false, true, false},
        {"a sprite with a reference keeps its own object", true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World world;
        qlnInstanceManager& manager = world.Manager();
        // The callback is a lambda without captures, so the case and the resources reach it
        // through statics. s_case has to be set before LoadMovie runs in each round, and the
        // resources must outlive the callback, which returns their addresses.
        static const Case* s_case;
        static qlnShape s_shape;
        static qlnSprite s_sprite;
        s_case = &c;
        int user = 0;
        manager.SetLoadCallback(&user, [](void* data, const char* name) {
            ++*static_cast<int*>(data);
            qlnLoadResult result;
            if (s_case->resource)
                result.m_resource = s_case->sprite ? static_cast<qlnResource*>(&s_sprite) : &s_shape;
            // 7 comes back only if the name reached the callback unchanged; another name gives 0,
            // and the property check below fails.
            if (s_case->reference)
                result.m_reference = pdrOperand(std::string(name) == "menu" ? uint32_t(7) : uint32_t(0));
            return result;
        }, nullptr);
        const uint32_t id = manager.LoadMovie("menu");
        EXPECT_EQ(user, 1);
        EXPECT_EQ(id != qlnInstanceManager::InvalidId, c.created);
        EXPECT_EQ(manager.GetInstanceCount(), c.created ? 1u : 0u);
        if (!c.created)
            continue;
        const pdrOperand object = manager.GetScriptObject(id);
        pdrScriptObject* target = object.GetScriptObject();
        EXPECT_EQ(target != nullptr && target->HasProperty("loadMovieReference"), c.loadReference);
        if (c.loadReference)
        {
            EXPECT_EQ(target->GetProperty("loadMovieReference").GetUInt(), 7u);
        }
        // The shape without a reference is the one created case with no script object, hence 0
        // there and 1 for the others.
        EXPECT_EQ(manager.GetScriptObjectAspect().GetCount(), (c.sprite || c.reference) ? 1u : 0u);
        manager.ReleaseInstance(id);
        manager.ClearLoadCallback();
        EXPECT_EQ(manager.LoadMovie("menu"), qlnInstanceManager::InvalidId);
    }
}

TEST(UIInstanceManager, UsageReport)
{
    World world;
    qlnInstanceManager& manager = world.Manager();
    qlnSprite sprite;
    const uint32_t id = manager.CreateInstance(&sprite, qlnRenderParameters(), "clip", 0);
    s_log.clear();
    manager.ReportUsage();
    // Whole lines are compared in order. One named sprite takes a row in six of the aspects; a
    // clip depth of 0 and the lack of clip actions take none, so those two report 0.
    const std::vector<std::string> expected = {
        "ui|Currently allocated 1 of 64 instances.\n",
        "ui|m_buildSceneAspect is using 1 of 64 allocated objects.\n",
        "ui|m_clipActionsAspect is using 0 of 16 allocated objects.\n",
        "ui|m_clipDepthAspect is using 0 of 64 allocated objects.\n",
        "ui|m_scriptObjectAspect is using 1 of 24 allocated objects.\n",
        "ui|m_shapeAspect is using 1 of 64 allocated objects.\n",
        "ui|m_stageAspect is using 1 of 16 allocated objects.\n",
        "ui|m_targetNameAspect is using 1 of 24 allocated objects.\n",
        "ui|m_transformAspect is using 1 of 64 allocated objects.\n",
    };
    EXPECT_EQ(s_log, expected);
    manager.ReleaseInstance(id);
}

// The stage pool: the last stage first, exhaustion reported with the pool's name, a released
// stage handed out again clean.
TEST(UIStageAspect, AcquireReleaseAndSwap)
{
    World world;
    qlnStageAspect aspect(4);
    std::vector<qlnStage*> stages;
    for (uint32_t id = 10; id < 14; ++id)
        stages.push_back(aspect.AcquireStage(id));
    EXPECT_EQ(aspect.GetPool().GetFreeCount(), 0u);
    EXPECT_EQ(aspect.GetPool().GetLowWaterMark(), 0u);
    EXPECT_EQ(aspect.AcquireStage(14), nullptr);
    EXPECT_EQ(LogCount("Ran out of objects while allocating from an object pool (quillane stage pool)."), 1);
    // The failed call must not leave a row for id 14 that has no stage behind it.
    EXPECT_EQ(aspect.Find(14), -1);

    qlnStage* used = aspect.FindStage(11);
    // These calls leave a label, a stray shader property and two flags turned off, so a stage that
    // was not reset can be told from a fresh one.
    used->AddFrameLabel("label");
    used->GetShaders().SetProperty("stray", pdrOperand(true));
    used->SetStateFlag(false);
    used->SetPlaying(false);
    aspect.ReleaseStage(11);
    // Putting the stage back twice would let the pool hand it to two ids.
    aspect.ReleaseStage(11);  // absent: nothing
    EXPECT_EQ(aspect.FindStage(11), nullptr);
    // The stage of id 11 was the one free stage, so id 20 must receive that same object, with the
    // marks above gone.
    qlnStage* again = aspect.AcquireStage(20);
    EXPECT_EQ(again, used);
    EXPECT_EQ(again->GetInstanceId(), 20u);
    EXPECT_EQ(again->GetFrameLabelCount(), 0u);
    EXPECT_EQ(again->GetShaders().GetPropertyCount(), 2u);  // only its two methods
    EXPECT_TRUE(again->GetStateFlag());
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_EQ(again->GetCurrentFrame(), 0u);

    qlnStage* a = aspect.FindStage(10);
    qlnStage* b = aspect.FindStage(20);
    aspect.SwapStages(10, 20);
    EXPECT_EQ(aspect.FindStage(10), b);
    EXPECT_EQ(aspect.FindStage(20), a);
    EXPECT_EQ(a->GetInstanceId(), 20u);
    EXPECT_EQ(b->GetInstanceId(), 10u);
    aspect.SwapStages(10, 99);  // one absent: nothing
    EXPECT_EQ(aspect.FindStage(10), b);
    // Id 11 was released earlier and id 14 got no stage, so these four hold the whole pool.
    for (uint32_t id : {10u, 12u, 13u, 20u})
        aspect.ReleaseStage(id);
    EXPECT_EQ(aspect.GetPool().GetFreeCount(), 4u);
}

// The full-size pool of the UI host: the 1025th stage fails.
TEST(UIStageAspect, TheHostsPoolHolds1024Stages)
{
    World world;
    qlnStageAspect aspect(1024);
    for (uint32_t id = 0; id < 1024; ++id)
        ASSERT_NE(aspect.AcquireStage(id), nullptr);
    // Ids 0 to 1023 use up the pool and the failed id 1024 adds no row. After 500 goes and 1025
    // takes its stage, the count is 1024 again.
    EXPECT_EQ(aspect.AcquireStage(1024), nullptr);
    qlnStage* released = aspect.FindStage(500);
    aspect.ReleaseStage(500);
    EXPECT_EQ(aspect.AcquireStage(1025), released);
    EXPECT_EQ(aspect.GetCount(), 1024u);
}
}  // namespace uiInstanceManagerTest
