#pragma once
// Kit settings: named 32-bit integer settings in one kit-wide list, found and changed by key, and
// the kit's named statistics, all made by static initialisation before the program's entry runs.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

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

// A kit setting that holds a short text of bytes (keys), in its own kit-wide list, found and
// changed by key. A value whose length lies outside the setting's bounds is refused and the old
// one stays. Values are never logged; the storage is wiped when the setting ends.
class SystemTextSetting
{
public:
    static constexpr uint32_t MaxLength = 127;

    // The default must lie within the bounds (which are clamped to MaxLength).
    SystemTextSetting(const char* key, const char* value, uint32_t minimumLength, uint32_t maximumLength);
    ~SystemTextSetting();
    SystemTextSetting(const SystemTextSetting&) = delete;
    SystemTextSetting& operator=(const SystemTextSetting&) = delete;

    // False, nothing changed, for a text whose length is outside the bounds (or a null text).
    bool SetValue(const char* value);
    // Copies the value's bytes (no terminator) into destination, which holds MaxLength bytes;
    // returns their count.
    uint32_t GetValue(uint8_t* destination) const;
    const String& GetKey() const { return m_key; }
    uint32_t GetMinimumLength() const { return m_minimum; }
    uint32_t GetMaximumLength() const { return m_maximum; }

    // The first text setting whose key equals the text byte for byte, or null.
    static SystemTextSetting* Find(const char* key);

private:
    SystemTextSetting* m_next = nullptr;
    String m_key;
    mutable std::mutex m_lock;
    uint8_t m_value[MaxLength] = {};
    uint32_t m_length = 0;
    uint32_t m_minimum;
    uint32_t m_maximum;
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
