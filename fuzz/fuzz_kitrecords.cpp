// The service records' readers: the first byte picks the record type, the rest is read as one
// record. Reads stay within the bytes and never throw, list counts beyond the bytes set the flag
// with nothing kept, and a record read whole writes bytes that read back to the same bytes.

#include <cstdint>
#include <cstdlib>

#include "kit/Core/Buffer.h"
#include "kit/Core/ByteStream.h"
#include "kit/Core/EventLog.h"
#include "kit/Records/DeletionEntry.h"
#include "kit/Records/DetailedFriendInformation.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Records/FriendData.h"
#include "kit/Records/GatheringStats.h"
#include "kit/Records/GatheringURLs.h"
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
    switch (kind % 11)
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
    default: fzRecordRead<Ostrel::FriendData>(data, size); break;
    }
    return 0;
}
