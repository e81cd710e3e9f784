// Reading a 5 MB XML text into an element tree (parse, then free) against
// expat alone with callbacks that only count what they are handed: the ratio
// is the cost of building the tree on top of the parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>


#include "bench_expat.h"
#include "Memory/MEM_PoolTable.h"
#include "UTL_XmlElement.h"

namespace
{
// Mission-like data: objects with attributes, nested waypoints with text, comments
// of whitespace between the elements.
const std::string& Document()
{
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\"?>\n<mission name=\"bench\" version=\"3\">\n";
        char line[512];
        for (int object = 0; xml.size() < 5 * 1024 * 1024; ++object)
        {
            std::snprintf(line, sizeof(line),
                          "  <object type=\"plane\" name=\"spitfire_%d\" side=\"allied\" x=\"%d.5\" y=\"120.25\" "
                          "z=\"-%d.75\" skill=\"veteran\">\n",
                          object, object * 7, object * 3);
            xml += line;
            for (int waypoint = 0; waypoint < 4; ++waypoint)
            {
                std::snprintf(line, sizeof(line),
                              "    <waypoint index=\"%d\" speed=\"%d\" altitude=\"1500\">Patrol leg %d &amp; climb"
                              "</waypoint>\n",
                              waypoint, 180 + waypoint * 10, waypoint);
                xml += line;
            }
            xml += "    <loadout><gun rounds=\"350\"/><gun rounds=\"350\"/><bomb kind=\"250lb\"/></loadout>\n";
            xml += "  </object>\n";
        }
        xml += "</mission>\n";
        return xml;
    }();
    return text;
}

void BM_XmlTreeParse(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state)
    {
        utlXmlElement* tree = utlXmlElement::CreateFromBuffer(xml.data(), xml.size());
        if (tree == nullptr)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(tree->GetFirstChild());
        tree->Destroy();
        delete tree;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_XmlTreeParse)->Unit(benchmark::kMillisecond);

// A pool of its own for the trees, made once so that every repetition finds
// its memory already touched.
int32_t TemporaryPool()
{
    static const int32_t pool = [] {
        const size_t poolBytes = size_t(256) << 20;
        void* memory = std::aligned_alloc(64, poolBytes);
        return memory != nullptr ? mem_CreateDlmallocPool("bench xml", memory, poolBytes, -1) : -1;
    }();
    return pool;
}

// The same in that pool, as the game reads with a temporary pool set.
void BM_XmlTreeParseInTemporaryPool(benchmark::State& state)
{
    const std::string& xml = Document();
    const int32_t pool = TemporaryPool();
    if (pool < 0)
    {
        state.SkipWithError("no pool");
        return;
    }
    const int32_t saved = utlXml_TemporaryPool;
    utlXml_TemporaryPool = pool;
    for (auto _ : state)
    {
        utlXmlElement* tree = utlXmlElement::CreateFromBuffer(xml.data(), xml.size());
        if (tree == nullptr)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(tree->GetFirstChild());
        tree->Destroy();
        delete tree;
    }
    utlXml_TemporaryPool = saved;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_XmlTreeParseInTemporaryPool)->Unit(benchmark::kMillisecond);

void BM_ExpatCallbacksOnly(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state)
    {
        BenchExpatCounts counts;
        if (!BenchExpat_CountOnly(xml, &counts))
            state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(counts.elements + counts.attributes + counts.textBytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_ExpatCallbacksOnly)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
