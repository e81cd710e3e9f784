// Reads each input as an event project through the mixer's file callbacks. A refused project
// says why and leaves nothing in the mixer's block; an accepted one is walked (groups, events,
// parameters, properties), its data loaded (banks it names are missing) and released, again
// leaving the block as it was.
#include "Sound/SNV_Mixer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using namespace SNV::Mixer;

// One input at a time is served as the file: LLVMFuzzerTestOneInput sets the data and size before
// any load, and the pointer is good only until that call returns. There is a single read position,
// shared by whatever handles are open.
const uint8_t* s_data = nullptr;
uint32_t s_size = 0;
uint32_t s_position = 0;

// Only the exact name "project" opens, so the load of "missing" gets FileNotFound from here.
Result FuzzOpen(const char* name, uint32_t* size, void** handle, void**)
{
    if (std::strcmp(name, "project") != 0)
        return Result::FileNotFound;
    // Each open starts again at the first byte. The handle is just a non-null token, which the
    // other callbacks ignore.
    s_position = 0;
    *size = s_size;
    *handle = &s_position;
    return Result::Ok;
}

Result FuzzClose(void*, void*)
{
    return Result::Ok;
}

Result FuzzRead(void*, void* buffer, uint32_t bytes, uint32_t* read, void*)
{
    // The subtraction cannot wrap, since FuzzSeek refuses positions past s_size and a read
    // advances by no more than what is left. With 10 bytes and the position at 8, a read of 4
    // copies 2, moves to 10 and returns FileEof.
    const uint32_t take = bytes < s_size - s_position ? bytes : s_size - s_position;
    if (take > 0)
        std::memcpy(buffer, s_data + s_position, take);
    s_position += take;
    *read = take;
    return take == bytes ? Result::Ok : Result::FileEof;
}

Result FuzzSeek(void*, uint32_t position, void*)
{
    if (position > s_size)
        return Result::FileCouldNotSeek;
    s_position = position;
    return Result::Ok;
}

void Walk(EventGroup* group, int32_t depth)
{
    // Top groups are depth 0, so 65 nested levels pass; a group tree that loops back on itself
    // ends here instead of exhausting the stack.
    if (depth > 64)
        std::abort();
    int32_t events = 0, groups = 0;
    group->getNumEvents(&events);
    group->getNumGroups(&groups);
    for (int32_t i = 0; i < events; ++i)
    {
        Event* event = nullptr;
        if (group->getEventByIndex(i, EventMode_InfoOnly, &event) != Result::Ok || event == nullptr)
            std::abort();
        int32_t count = 0;
        event->getNumParameters(&count);
        if (count < 0 || count > MaxEventParameters)
            std::abort();
        for (int32_t p = 0; p < count; ++p)
        {
            EventParameter* parameter = nullptr;
            float minimum = 0.0f, maximum = 0.0f;
            if (event->getParameterByIndex(p, &parameter) != Result::Ok || parameter->getRange(&minimum, &maximum) != Result::Ok ||
                maximum < minimum)
                std::abort();
        }
        // Starting from 0 makes a property call that fails without writing a value abort as well.
        int32_t value = 0;
        event->getPropertyByIndex(EventProperty_MaxPlaybacks, &value, false);
        if (value < 1)
            std::abort();
    }
    for (int32_t i = 0; i < groups; ++i)
    {
        EventGroup* sub = nullptr;
        if (group->getGroupByIndex(i, false, &sub) != Result::Ok || sub == nullptr)
            std::abort();
        Walk(sub, depth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> block(8u << 20);
    std::vector<uint8_t> input(data, data + size);
    s_data = input.data();
    s_size = uint32_t(size);
    Memory_Initialize(block.data(), uint32_t(block.size()), 0);
    EventSystem* events = nullptr;
    System* system = nullptr;
    if (EventSystem_Create(&events) != Result::Ok || events->getSystemObject(&system) != Result::Ok)
        std::abort();
    system->setOutput(OutputType::Offline);
    events->init(32, Init_Normal, nullptr, 0);
    system->setFileSystem(FuzzOpen, FuzzClose, FuzzRead, FuzzSeek, 2048);
    // The event layer's own record comes with the first load.
    EventProject* none = nullptr;
    if (events->load("missing", nullptr, &none) != Result::FileNotFound || none != nullptr)
        std::abort();
    // The baseline follows the failed load on purpose: taken earlier, the record made by that load
    // would look like a leak.
    int32_t before = 0;
    Memory_GetStats(&before, nullptr);

    EventProject* project = nullptr;
    const Result result = events->load("project", nullptr, &project);
    if (result != Result::Ok)
    {
        if (project != nullptr || events->getLastError()[0] == '\0')
            std::abort();
    }
    else
    {
        int32_t groups = 0;
        project->getNumGroups(&groups);
        for (int32_t i = 0; i < groups; ++i)
        {
            EventGroup* group = nullptr;
            project->getGroupByIndex(i, false, &group);
            Walk(group, 0);
            // The result is ignored because missing banks may make the load fail; freeing must
            // cope with whatever was loaded.
            group->loadEventData(0, 0);
            group->freeEventData(nullptr, true);
        }
        project->release();
    }
    int32_t after = 0;
    Memory_GetStats(&after, nullptr);
    if (after != before)
        std::abort();
    events->release();
    // The block is taken back only after the event system, which lives in it, is released.
    Memory_Initialize(nullptr, 0, 0);
    return 0;
}
