#pragma once
// The network emulator: a bandwidth stage (the virtual modem) followed by a latency, jitter and
// loss stage (the virtual internet), with their parameters in an emulation device. The root
// transport holds one device for output and one for input; both start disabled and the kit never
// enables them itself (hosts and test harnesses do). Each device draws from its own seeded
// generator, so a run with a given seed repeats. The stages have no lock: they are used under the
// transport's core lock.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <list>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Platform.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Addresses/InetAddress.h"

namespace Ostrel
{
class EmulationDevice : public RootObject
{
public:
    EmulationDevice() { m_random.Seed(1); }
    virtual ~EmulationDevice() = default;
    EmulationDevice(const EmulationDevice&) = delete;
    EmulationDevice& operator=(const EmulationDevice&) = delete;

    // There is no operation that disables a device.
    virtual void Enable() { m_enabled.store(true); }
    bool IsEnabled() const { return m_enabled.load(); }
    // Bits per second; -1 is unlimited.
    void SetBandwidth(int32_t bitsPerSecond) { m_bandwidth.store(bitsPerSecond); }
    int32_t GetBandwidth() const { return m_bandwidth.load(); }
    void SetLatency(uint32_t milliseconds) { m_latency.store(milliseconds); }
    uint32_t GetLatency() const { return m_latency.load(); }
    // A random extra delay of 0 to jitter - 1 ms.
    void SetJitter(uint32_t milliseconds) { m_jitter.store(milliseconds); }
    uint32_t GetJitter() const { return m_jitter.load(); }
    // Probability, 0 to 1, that a packet is dropped.
    void SetLoss(float probability) { m_loss.store(probability); }
    float GetLoss() const { return m_loss.load(); }
    // The generator is drawn from under the core lock.
    void Seed(uint32_t seed)
    {
        ScopedCS hold(Core::GetCoreLock());
        m_random.Seed(seed);
    }
    // [0, 1) in steps of 1/65536.
    float DrawUnit() { return float(m_random.Next() & 0xFFFF) / 65536.0f; }
    uint32_t DrawBelow(uint32_t n) { return n == 0 ? 0 : m_random.Next() % n; }

private:
    // The parameters change at any time, from any thread; they apply to packets pushed afterwards.
    std::atomic<bool> m_enabled{false};
    std::atomic<int32_t> m_bandwidth{-1};
    std::atomic<uint32_t> m_latency{0};
    std::atomic<uint32_t> m_jitter{0};
    std::atomic<float> m_loss{0.0f};
    RandomGenerator m_random;
};

class OutputEmulationDevice : public EmulationDevice
{
};
class InputEmulationDevice : public EmulationDevice
{
};

struct NetworkEmulator
{
    // A datagram in the emulator: the queue holds one buffer reference.
    struct NetworkPacket
    {
        Buffer* buffer = nullptr;
        InetAddress address;
    };
};

template <class P>
class TimedQueue : public RootObject
{
public:
    TimedQueue() = default;
    virtual ~TimedQueue() { Clear(); }
    TimedQueue(const TimedQueue&) = delete;
    TimedQueue& operator=(const TimedQueue&) = delete;

    // Takes over the packet's buffer reference; kept in delivery-time order (equal times keep
    // their order).
    virtual void Push(const P& packet, Time time) { Insert(packet, time); }
    bool IsReady(Time now) const { return !m_entries.empty() && m_entries.front().time.GetValue() <= now.GetValue(); }
    // A copy of the first packet with a buffer reference of its own.
    P Front() const
    {
        P copy = m_entries.front().packet;
        if (copy.buffer != nullptr)
            copy.buffer->AddRef();
        return copy;
    }
    // Drops the first packet and its buffer reference.
    void Pop()
    {
        if (m_entries.empty())
            return;
        if (m_entries.front().packet.buffer != nullptr)
            m_entries.front().packet.buffer->Release();
        m_entries.pop_front();
    }
    bool IsEmpty() const { return m_entries.empty(); }
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    Time GetFrontTime() const { return m_entries.empty() ? Time() : m_entries.front().time; }
    void Clear()
    {
        while (!m_entries.empty())
            Pop();
    }

protected:
    void Insert(const P& packet, Time time)
    {
        auto at = m_entries.end();
        while (at != m_entries.begin())
        {
            auto before = std::prev(at);
            if (before->time.GetValue() <= time.GetValue())
                break;
            at = before;
        }
        m_entries.insert(at, Entry{packet, time});
    }

private:
    struct Entry
    {
        P packet;
        Time time;
    };
    std::list<Entry, KitAllocator<Entry>> m_entries;
};

// Latency, jitter and loss.
class VirtualInternet : public TimedQueue<NetworkEmulator::NetworkPacket>
{
public:
    explicit VirtualInternet(EmulationDevice* device) : m_device(device) {}
    void Push(const NetworkEmulator::NetworkPacket& packet, Time time) override;

private:
    EmulationDevice* m_device;
};

// The bandwidth stage, with the internet stage behind it: one emulated path.
class VirtualModem : public TimedQueue<NetworkEmulator::NetworkPacket>
{
public:
    explicit VirtualModem(EmulationDevice* device)
        : m_device(device), m_internet(device), m_busyUntil(Time::GetTime())
    {
    }
    void Push(const NetworkEmulator::NetworkPacket& packet, Time time) override;
    // Moves what the modem has due into the internet stage; then gives the internet stage's first
    // due packet (with a buffer reference of its own; the caller pops it after use).
    bool PopReady(Buffer** buffer, InetAddress* address, Time now);
    bool PopReady(Buffer** buffer, InetAddress* address) { return PopReady(buffer, address, Time::GetTime()); }
    VirtualInternet& GetInternet() { return m_internet; }
    EmulationDevice* GetDevice() const { return m_device; }

private:
    EmulationDevice* m_device;
    VirtualInternet m_internet;
    Time m_busyUntil;
};
}  // namespace Ostrel
