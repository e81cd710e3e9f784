// The service records' readers: the first byte picks the record type, the rest is read as one
// record. Reads stay within the bytes and never throw, list counts beyond the bytes set the flag
// with nothing kept, and a record read whole writes bytes that read back to the same bytes. Holders
// of data records are read the same way, with and without the dynamic record for unknown types.

#include <cstdint>
#include <cstdlib>

#include "kit/Calls/Core/DynamicData.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"
#include "kit/Records/DeletionEntry.h"
#include "kit/Records/DetailedFriendInformation.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Records/FriendData.h"
#include "kit/Records/Gathering.h"
#include "kit/Records/GatheringStats.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/NotificationEvent.h"
#include "kit/Records/ParticipantDetails.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Records/ResultRange.h"

namespace
{
void fzRecordCheck(bool condition)
{
    if (!condition)
        abort();
}

bool fzRecordNoResolver(const char*, uint32_t*)
{
    return false;
}

Ostrel::Buffer* fzRecordBytes(const auto& record)
{
    Ostrel::ByteStream out;
    Ostrel::WriteRecord(out, record);
    return Ostrel::Buffer::Buffer_Copy(*out.GetContentBuffer());
}

template <class Record>
void fzRecordRead(const uint8_t* data, size_t size)
{
    Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(size));
    bytes->WriteAt(data, uint32_t(size), -1);
    Ostrel::ByteStream stream(bytes);
    bytes->Release();
    Record record;
    Ostrel::ReadRecord(stream, record);
    fzRecordCheck(stream.GetPosition() <= stream.GetLength());
    if (stream.HasError())
        return;
    // Twice through writing and reading: the bytes settle after the first (flags become 0 or 1,
    // texts end at their first zero).
    Ostrel::Buffer* first = fzRecordBytes(record);
    Ostrel::ByteStream again(first);
    Record copy;
    Ostrel::ReadRecord(again, copy);
    fzRecordCheck(!again.HasError() && again.GetRemaining() == 0);
    Ostrel::Buffer* second = fzRecordBytes(copy);
    fzRecordCheck(first->IsEqual(*second));
    second->Release();
    first->Release();
}
// Gatherings with fields of their own, one derived from the other.
class fzSortie : public Ostrel::DataRecord<fzSortie, Ostrel::Gathering>
{
public:
    static const char* const TypeName;
    auto Fields() const { return std::tie(slots, open, urls); }
    auto Fields() { return std::tie(slots, open, urls); }
    uint32_t slots = 0;
    bool open = false;
    Ostrel::StationURLList urls;
};
const char* const fzSortie::TypeName = "Sortie";

class fzNightSortie : public Ostrel::DataRecord<fzNightSortie, fzSortie>
{
public:
    static const char* const TypeName;
    auto Fields() const { return std::tie(moon, ranges); }
    auto Fields() { return std::tie(moon, ranges); }
    Ostrel::String moon;
    std::list<Ostrel::ResultRange, Ostrel::KitAllocator<Ostrel::ResultRange>> ranges;
};
const char* const fzNightSortie::TypeName = "NightSortie";

class fzPrototypes : public Ostrel::AnyDataAdapter
{
public:
    explicit fzPrototypes(bool dynamic)
    {
        RegisterPrototype(new fzSortie());
        RegisterPrototype(new fzNightSortie());
        RegisterPrototype(new Ostrel::AccountInfoPublicData());
        RegisterPrototype(new Ostrel::AccountInfoPrivateData());
        if (dynamic)
            RegisterPrototype(new Ostrel::DynamicData());
    }
    ~fzPrototypes() override { UnregisterAll(); }
};

Ostrel::Buffer* fzHolderBytes(const Ostrel::DataHolder& holder, fzPrototypes& adapter)
{
    Ostrel::ByteStream out;
    fzRecordCheck(holder.Write(out, adapter) && !out.HasError());
    return Ostrel::Buffer::Buffer_Copy(*out.GetContentBuffer());
}

void fzHolderRead(const uint8_t* data, size_t size, bool dynamic)
{
    static fzPrototypes withDynamic(true);
    static fzPrototypes withoutDynamic(false);
    fzPrototypes& adapter = dynamic ? withDynamic : withoutDynamic;
    Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(size));
    bytes->WriteAt(data, uint32_t(size), -1);
    Ostrel::ByteStream stream(bytes);
    bytes->Release();
    Ostrel::DataHolder holder;
    const bool read = holder.Read(stream, adapter);
    fzRecordCheck(stream.GetPosition() <= stream.GetLength());
    fzRecordCheck(read != stream.HasError());
    if (!read)
        return;
    fzRecordCheck(!holder.IsEmpty());
    // A holder read whole settles after one pass through writing and reading.
    Ostrel::Buffer* first = fzHolderBytes(holder, adapter);
    Ostrel::ByteStream again(first);
    Ostrel::DataHolder copy;
    fzRecordCheck(copy.Read(again, adapter) && again.GetRemaining() == 0);
    fzRecordCheck(copy->GetDataType() == holder->GetDataType());
    Ostrel::Buffer* second = fzHolderBytes(copy, adapter);
    Ostrel::ByteStream third(second);
    Ostrel::DataHolder last;
    fzRecordCheck(last.Read(third, adapter));
    Ostrel::Buffer* fourth = fzHolderBytes(last, adapter);
    fzRecordCheck(second->IsEqual(*fourth));
    fourth->Release();
    second->Release();
    first->Release();
}
// An account's custom-record holder takes only its own kind: anything else, or bytes that do not
// read whole, leave the held record as it was.
template <class Kind>
void fzAccountHolderRead(const uint8_t* data, size_t size)
{
    static fzPrototypes adapter(true);
    Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(size));
    bytes->WriteAt(data, uint32_t(size), -1);
    Ostrel::ByteStream stream(bytes);
    bytes->Release();
    Ostrel::AccountInfo info;
    Ostrel::CustomDataHolder<Kind>& holder = [&]() -> Ostrel::CustomDataHolder<Kind>& {
        if constexpr (std::is_same_v<Kind, Ostrel::PublicData>)
            return info.publicData;
        else
            return info.privateData;
    }();
    const Ostrel::Data* before = holder.Get();
    const bool read = holder.Read(stream, adapter);
    fzRecordCheck(stream.GetPosition() <= stream.GetLength());
    fzRecordCheck(read != stream.HasError());
    fzRecordCheck(read ? holder.Get() != nullptr && holder.Get()->IsAKindOf(Kind::TypeName) : holder.Get() == before);
    // The getters always find a record to edit.
    info.GetCustom(2) = "x";
    info.GetAnswer() = "y";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 8192)
        return 0;
    static bool quiet = [] {
        // Station URLs from the bytes never resolve a name outside the process.
        Ostrel::InetAddress::SetResolver(&fzRecordNoResolver);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)quiet;
    const uint8_t kind = data[0];
    ++data;
    --size;
    switch (kind % 18)
    {
    case 0: fzRecordRead<Ostrel::ResultRange>(data, size); break;
    case 1: fzRecordRead<Ostrel::GatheringURLs>(data, size); break;
    case 2: fzRecordRead<Ostrel::PlayerStatus>(data, size); break;
    case 3: fzRecordRead<Ostrel::EmbrinGameSearch>(data, size); break;
    case 4: fzRecordRead<Ostrel::Invitation>(data, size); break;
    case 5: fzRecordRead<Ostrel::DetailedInvitation>(data, size); break;
    case 6: fzRecordRead<Ostrel::DetailedFriendInformation>(data, size); break;
    case 7: fzRecordRead<Ostrel::ParticipantDetails>(data, size); break;
    case 8: fzRecordRead<Ostrel::GatheringStats>(data, size); break;
    case 9: fzRecordRead<Ostrel::DeletionEntry>(data, size); break;
    case 10: fzRecordRead<Ostrel::FriendData>(data, size); break;
    case 11: fzHolderRead(data, size, true); break;
    case 12: fzRecordRead<Ostrel::NotificationEvent>(data, size); break;
    case 13: fzRecordRead<Ostrel::AccountData>(data, size); break;
    case 14: fzRecordRead<Ostrel::BasicAccountInfo>(data, size); break;
    case 15: fzAccountHolderRead<Ostrel::PublicData>(data, size); break;
    case 16: fzAccountHolderRead<Ostrel::PrivateData>(data, size); break;
    default: fzHolderRead(data, size, false); break;
    }
    return 0;
}
