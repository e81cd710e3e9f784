#pragma once
// Kit settings: named 32-bit integer settings in one kit-wide list, found and changed by key, and
// the kit's named statistics, all made by static initialisation before the program's entry runs.

#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/String.h"

namespace Ostrel
{
class PerfCounter;
class WaterMark;

typedef std::vector<String, KitAllocator<String>> StringList;

class SystemSetting
{
public:
    SystemSetting(const char* key, int32_t value);
    ~SystemSetting();
    SystemSetting(const SystemSetting&) = delete;
    SystemSetting& operator=(const SystemSetting&) = delete;

    // False, with a warning, for an immutable setting.
    bool SetValue(int32_t value);
    int32_t GetValue() const { return m_value.load(std::memory_order_relaxed); }
    const String& GetKey() const { return m_key; }
    void SetImmutable(bool immutable) { m_immutable = immutable ? 1 : 0; }
    bool IsImmutable() const { return m_immutable != 0; }

    // The first setting whose key equals the text byte for byte, or null.
    static SystemSetting* Find(const char* key);
    // The keys of every setting, in list order.
    static void GetKeys(StringList& out);
    static bool SetConnectionEncoding(int32_t value);

private:
    SystemSetting* m_next = nullptr;
    SystemSetting* m_previous = nullptr;
    String m_key;
    std::atomic<int32_t> m_value;
    int32_t m_immutable = 0;
};

// The kit's settings keys.
struct KitSettings
{
    // Text carried by marshalled strings: 1 UTF-8, 0 Latin-1.
    static SystemSetting ConnectionEncoding;
    // Period in ms of the register of outstanding calls' expiry check.
    static SystemSetting CallContextRegisterCheckExpiredCalls;
    // Non-zero: a stream manager takes a UDP port of its own.
    static SystemSetting UseDistinctPortForStreamManager;
    // Non-zero: the remote-call broker counts bytes per protocol.
    static SystemSetting EnableBandwidthCounters;
};

// The kit's named statistics (never destroyed).
struct KitStatistics
{
    static PerfCounter* WarningEvents();
    static PerfCounter* ErrorEvents();
    static PerfCounter* FatalEvents();
    static PerfCounter* NonBlockingRequests();
    static PerfCounter* BlockingRequests();
    static PerfCounter* SlowRequestsTotal();
    static PerfCounter* SlowRequestsExecution();
    static WaterMark* PacketQuantity();
    static WaterMark* ProtocolMessagesInProgress();
    static WaterMark* SlidingWindowPackets();
    static WaterMark* DispatchQueueEntries();
};
}  // namespace Ostrel
