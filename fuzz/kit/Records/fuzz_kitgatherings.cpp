// Gathering holders and lists of them as the matchmaking and game protocol replies carry them: the
// first byte picks the adapter's prototypes (with or without the dynamic gathering; the game's own
// kind always) and one holder or a list, the rest is read. Reads stay within the bytes and never
// throw; a holder read whole writes bytes that read back to the same bytes, its kind kept.

#include <cstdint>
#include <cstdlib>
#include <list>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace
{
void fzGatheringCheck(bool condition)
{
    if (!condition)
        abort();
}

Ostrel::AnyGatheringAdapter& fzGatheringAdapter(bool dynamic)
{
    static Ostrel::AnyGatheringAdapter withDynamic;
    static Ostrel::AnyGatheringAdapter withoutDynamic;
    static bool made = [] {
        for (Ostrel::AnyGatheringAdapter* adapter : {&withDynamic, &withoutDynamic})
        {
            adapter->RegisterPrototype(new Ostrel::Gathering());
            adapter->RegisterPrototype(new Ostrel::GameSession());
            adapter->RegisterPrototype(new Ostrel::EmbrinGame());
        }
        withDynamic.RegisterPrototype(new Ostrel::DynamicGathering());
        return true;
    }();
    (void)made;
    return dynamic ? withDynamic : withoutDynamic;
}

Ostrel::Buffer* fzGatheringBytes(const Ostrel::GatheringHolder& holder, Ostrel::AnyGatheringAdapter& adapter)
{
    Ostrel::ByteStream out;
    fzGatheringCheck(holder.Write(out, adapter) && !out.HasError());
    return Ostrel::Buffer::Buffer_Copy(*out.GetContentBuffer());
}

void fzGatheringRoundTrip(const Ostrel::GatheringHolder& holder, Ostrel::AnyGatheringAdapter& adapter)
{
    Ostrel::Buffer* first = fzGatheringBytes(holder, adapter);
    Ostrel::ByteStream again(first);
    Ostrel::GatheringHolder copy;
    fzGatheringCheck(copy.Read(again, adapter) && again.GetRemaining() == 0 && !copy.IsEmpty());
    fzGatheringCheck(copy->GetTypeName() == holder->GetTypeName());
    Ostrel::Buffer* second = fzGatheringBytes(copy, adapter);
    fzGatheringCheck(first->IsEqual(*second));
    second->Release();
    first->Release();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 8192)
        return 0;
    static bool quiet = [] {
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)quiet;
    Ostrel::AnyGatheringAdapter& adapter = fzGatheringAdapter((data[0] & 1) != 0);
    const bool list = (data[0] & 2) != 0;
    Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(size - 1));
    bytes->WriteAt(data + 1, uint32_t(size - 1), -1);
    Ostrel::ByteStream stream(bytes);
    bytes->Release();
    if (!list)
    {
        Ostrel::GatheringHolder holder;
        const bool read = holder.Read(stream, adapter);
        fzGatheringCheck(stream.GetPosition() <= stream.GetLength());
        fzGatheringCheck(read != stream.HasError());
        if (read && !holder.IsEmpty())
            fzGatheringRoundTrip(holder, adapter);
        return 0;
    }
    // A list: a count, then holders, the count never trusted beyond the bytes.
    uint32_t count = 0;
    if (!stream.ReadCount(count, 6))
        return 0;
    std::list<Ostrel::GatheringHolder> holders;
    for (uint32_t i = 0; i < count && !stream.HasError(); ++i)
    {
        Ostrel::GatheringHolder holder;
        if (holder.Read(stream, adapter))
            holders.push_back(std::move(holder));
        fzGatheringCheck(stream.GetPosition() <= stream.GetLength());
    }
    for (const Ostrel::GatheringHolder& holder : holders)
        if (!holder.IsEmpty())
            fzGatheringRoundTrip(holder, adapter);
    return 0;
}
