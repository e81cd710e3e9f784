// Records read by the data adapter with its prototypes registered (a record of two fields, the
// dynamic record for every other name): reads never leave the bytes, each record read whole
// writes back to bytes that read again to the same bytes, and a bad record stops the reading with
// the stream's flag set.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/Calls/Core/DynamicData.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"

namespace
{
void fzAdapterCheck(bool condition)
{
    if (!condition)
        abort();
}

class fzScoreData : public Ostrel::Data
{
public:
    Ostrel::Data* CreateInstance() const override { return new fzScoreData(); }
    Ostrel::String GetDataType() const override { return "ScoreData"; }
    void WriteTo(Ostrel::Message& message) const override
    {
        message.Write(score);
        message.WriteString(name);
    }
    void ExtractFrom(Ostrel::Message& message) override
    {
        message.Read(score);
        message.ReadString(name);
    }
    uint32_t score = 0;
    Ostrel::String name;
};

// The record written by the adapter, as bytes.
Ostrel::Buffer* fzWritten(Ostrel::AnyDataAdapter& adapter, const Ostrel::Data& record)
{
    Ostrel::ByteStream out;
    adapter.Write(out, record);
    return Ostrel::Buffer::Buffer_Copy(*out.GetContentBuffer());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    static Ostrel::AnyDataAdapter* adapter = [] {
        Ostrel::EventLog::SetLevel(7);
        Ostrel::AnyDataAdapter* made = new Ostrel::AnyDataAdapter();
        fzAdapterCheck(made->RegisterPrototype(new fzScoreData()));
        fzAdapterCheck(made->RegisterPrototype(new Ostrel::DynamicData()));
        return made;
    }();

    Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(size));
    bytes->WriteAt(data, uint32_t(size), -1);
    Ostrel::ByteStream stream(bytes);
    bytes->Release();
    for (int records = 0; records < 64 && stream.GetRemaining() > 0; ++records)
    {
        const uint32_t before = stream.GetPosition();
        Ostrel::Data* record = nullptr;
        const bool read = adapter->Read(stream, record);
        fzAdapterCheck(stream.GetPosition() <= stream.GetLength());
        fzAdapterCheck(read || record == nullptr || stream.HasError() || stream.GetPosition() > before);
        if (read)
        {
            // Written again and read back, the record writes the same bytes.
            fzAdapterCheck(record != nullptr);
            Ostrel::Buffer* first = fzWritten(*adapter, *record);
            Ostrel::ByteStream again(first);
            Ostrel::Data* copy = nullptr;
            fzAdapterCheck(adapter->Read(again, copy));
            fzAdapterCheck(again.GetRemaining() == 0);
            Ostrel::Buffer* second = fzWritten(*adapter, *copy);
            fzAdapterCheck(first->IsEqual(*second));
            second->Release();
            first->Release();
            delete copy;
        }
        delete record;
        if (stream.HasError() || stream.GetPosition() == before)
            break;
    }
    return 0;
}
