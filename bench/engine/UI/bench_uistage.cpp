// One frame of a movie of 500 nested clips (20 clips of 24 looping clips each; 250 with 10) through
// qlnStage::Update (key replay, frame advance, children collected and updated, the frame's
// context), against a plain recursive walk of a tree of the same shape that advances a frame
// counter per node. Then the same frame's update and render commands (qlnStage::BuildRootScene
// into the per-frame linear allocator) against a plain walk that advances the counters and writes
// the same commands (headers, stage header, begin and end of every clip) into a byte array.
// Items are frames; the time per iteration is one frame. BM_StageUpdate/5, /10, /20 and /40 (125
// to 1,000 clips) show how the update grows with the clips; "heap_entries" counts the script
// heap's blocks.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_ScriptObject.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>

namespace
{
constexpr uint32_t kOuter = 20;
constexpr uint32_t kInner = 24;

qlnSprite* MakeSprite(uint32_t children, uint32_t character, uint32_t frames)
{
    auto* sprite = new qlnSprite;
    for (uint32_t i = 0; i < children; ++i)
    {
        auto* place = new qlnPlaceShape;
        place->m_depth = i + 1;
        place->m_characterId = character;
        sprite->m_commands.push_back(place);
    }
    for (uint32_t i = 0; i < frames; ++i)
        sprite->m_commands.push_back(new qlnShowFrame);
    sprite->m_commands.push_back(new qlnEnd);
    return sprite;
}

struct StageWorld
{
    explicit StageWorld(uint32_t outer = kOuter)
    {
        pdrScriptObjectPropertyPool::CreateInstance(8192);
        qlnShaderCollectionLinkerPool::CreateInstance(128);
        heap = std::make_unique<memGarbageCollectedPool>(buffer.data(), uint32_t(buffer.size() * 8), 4096);
        crSingleton<qlnInstanceManager>::CreateInstance(2048, 1024, 128, heap.get());
        movie.m_resources[2] = MakeSprite(kInner, 3, 1);
        movie.m_resources[3] = MakeSprite(0, 0, 2);
        for (uint32_t i = 0; i < outer; ++i)
        {
            auto* place = new qlnPlaceShape;
            place->m_depth = i + 1;
            place->m_characterId = 2;
            movie.m_commands.push_back(place);
        }
        movie.m_commands.push_back(new qlnShowFrame);
        movie.m_commands.push_back(new qlnEnd);
        root = qlnInstanceManager::GetInstance()->CreateStage(&movie, qlnRenderParameters());
        root->SetStateFlag(false);
        root->Update();
    }
    ~StageWorld()
    {
        root->Release();
        qlnInstanceManager::DestroyInstance();
        heap.reset();
        qlnShaderCollectionLinkerPool::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    std::vector<uint64_t> buffer = std::vector<uint64_t>(1024 * 1024 / 8);
    std::unique_ptr<memGarbageCollectedPool> heap;
    qlnAnimation movie;
    qlnStage* root = nullptr;
};

struct Node
{
    uint32_t frame = 0;
    uint32_t frames = 1;
    std::vector<Node> children;
};

void Walk(Node& node)
{
    node.frame = node.frame >= node.frames ? 1 : node.frame + 1;
    for (Node& child : node.children)
        Walk(child);
}

void BM_StageUpdate(benchmark::State& state)
{
    StageWorld world(uint32_t(state.range(0)));
    for (auto _ : state)
        world.root->Update();
    benchmark::DoNotOptimize(world.root->GetCurrentFrame());
    state.SetItemsProcessed(state.iterations());
    state.counters["clips"] = double(qlnInstanceManager::GetInstance()->GetStageAspect().GetCount() - 1);
    state.counters["heap_entries"] = double(world.heap->GetEntryCount());
}
BENCHMARK(BM_StageUpdate)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// The plain side's tree: the same clips, nested as the movie nests them.
Node PlainTree()
{
    Node root;
    root.children.resize(kOuter);
    for (Node& outer : root.children)
    {
        outer.children.resize(kInner);
        for (Node& inner : outer.children)
            inner.frames = 2;
    }
    return root;
}

void BM_PlainTreeWalk(benchmark::State& state)
{
    Node root = PlainTree();
    for (auto _ : state)
    {
        Walk(root);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(root.frame);
    state.SetItemsProcessed(state.iterations());
    state.counters["clips"] = double(kOuter + kOuter * kInner);
}
BENCHMARK(BM_PlainTreeWalk)->Unit(benchmark::kMicrosecond);

void BM_StageUpdateAndScene(benchmark::State& state)
{
    StageWorld world;
    utlLinearAllocator buffer;
    buffer.Init(128 * 1024);
    for (auto _ : state)
    {
        world.root->Update();
        buffer.Reset();
        world.root->BuildRootScene(&buffer, 1280.0f, 720.0f);
    }
    benchmark::DoNotOptimize(buffer.GetUsed());
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(buffer.GetUsed());
}
BENCHMARK(BM_StageUpdateAndScene)->Unit(benchmark::kMicrosecond);

struct PlainWriter
{
    uint8_t* at;
    void Command(uint32_t type, const void* payload, uint32_t size)
    {
        const qlnRenderCommandHeader header{type, size};
        std::memcpy(at, &header, sizeof(header));
        if (size > 0)
            std::memcpy(at + sizeof(header), payload, size);
        at += sizeof(header) + size;
    }
};

void WalkAndWrite(Node& node, uint32_t depth, PlainWriter& writer)
{
    node.frame = node.frame >= node.frames ? 1 : node.frame + 1;
    writer.Command(qlnRenderCommand_BeginInstance, &depth, 4);
    for (uint32_t i = 0; i < node.children.size(); ++i)
        WalkAndWrite(node.children[i], i + 1, writer);
    writer.Command(qlnRenderCommand_EndInstance, nullptr, 0);
}

void BM_PlainSceneWalk(benchmark::State& state)
{
    Node root = PlainTree();
    std::vector<uint8_t> bytes(128 * 1024);
    PlainWriter writer{bytes.data()};
    for (auto _ : state)
    {
        writer.at = bytes.data();
        const float sizes[4] = {1280.0f, 720.0f, 1280.0f, 720.0f};
        std::memcpy(writer.at, sizes, sizeof(sizes));
        writer.at += sizeof(sizes);
        const qlnStageHeaderCommand header{0xFF, 0.0f, 0.0f, 1.0f, 1.0f};
        writer.Command(qlnRenderCommand_StageHeader, &header, sizeof(header));
        root.frame = root.frame >= root.frames ? 1 : root.frame + 1;
        for (uint32_t i = 0; i < root.children.size(); ++i)
            WalkAndWrite(root.children[i], i + 1, writer);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(writer.at);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(writer.at - bytes.data());
}
BENCHMARK(BM_PlainSceneWalk)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
