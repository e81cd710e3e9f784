#pragma once
// Stream types and their settings: one record per value of the 4-bit stream type, each a
// per-kit-instance setting, tuning every packet and end point of the type (checksum seed,
// payload compression and encryption, bundling, resend and keep-alive parameters, tracing). The
// access key that seeds the checksum is a kit text setting ("AccessKey", at most 127 characters)
// with a key number ("AccessKeyNumber", 0 for none): both ends of a connection must hold the same.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
class CompressionAlgorithm;
class EncryptionAlgorithm;

struct StreamType
{
    enum : uint32_t
    {
        DO = 1,
        CV = 2,
        CVSec = 3,
        SBMGMT = 4,
        NAT = 5,
        SessionDiscovery = 6,
        NATEcho = 7,
        Routing = 8
    };
    static constexpr uint32_t Highest = 8;
    static constexpr uint32_t Count = 16;
    // "Unknown!" outside the table.
    static const char* GetName(uint32_t type);
};

// A packet queued at time t may leave once the flush mark is at or after t; the mark jumps to
// "now" only when more than the delay has passed since its last jump. Moves under the core lock.
class StreamBundling : public RootObject
{
public:
    StreamBundling() = default;
    StreamBundling(const StreamBundling& other);
    StreamBundling& operator=(const StreamBundling& other);
    virtual ~StreamBundling() = default;

    void Enable(uint32_t delay);
    void ResetMark();
    void AdvanceMark();
    Time GetFlushMark();
    bool IsEnabled() const { return m_enabled; }
    uint32_t GetDelay() const { return m_delay; }
    Time GetMark() const { return m_mark; }

private:
    bool m_enabled = false;
    uint32_t m_delay = 0;
    Time m_mark;
};

class StreamSettings : public RootObject
{
public:
    StreamSettings() = default;
    StreamSettings(const StreamSettings& other) = default;
    StreamSettings& operator=(const StreamSettings& other) = default;

    // The 8-bit sum of the text's bytes, or of the number's four bytes.
    Result SetChecksumKey(const char* key);
    Result SetChecksumKey(uint32_t key);
    uint8_t GetChecksumSeed() const { return ChecksumSeed; }

    uint32_t GetWindowSize() const { return WindowSize; }
    Result SetWindowSize(uint32_t value) { return Store(WindowSize, value); }
    uint32_t GetMaxSendCount() const { return MaxSendCount; }
    Result SetMaxSendCount(uint32_t value) { return Store(MaxSendCount, value); }
    uint32_t GetKeepAliveTimeout() const { return KeepAliveTimeout; }
    Result SetKeepAliveTimeout(uint32_t value) { return Store(KeepAliveTimeout, value); }
    uint32_t GetIdleTimeout() const { return IdleTimeout; }
    Result SetIdleTimeout(uint32_t value) { return Store(IdleTimeout, value); }
    float GetEarlyResendFactor() const { return EarlyResendFactor; }
    Result SetEarlyResendFactor(float value) { return Store(EarlyResendFactor, value); }
    float GetLateResendFactor() const { return LateResendFactor; }
    Result SetLateResendFactor(float value) { return Store(LateResendFactor, value); }
    uint32_t GetResendFactorThreshold() const { return ResendFactorThreshold; }
    Result SetResendFactorThreshold(uint32_t value) { return Store(ResendFactorThreshold, value); }
    uint32_t GetInitialRTT() const { return InitialRTT; }
    Result SetInitialRTT(uint32_t value) { return Store(InitialRTT, value); }
    uint32_t GetRTTSampleMaxSendCount() const { return RTTSampleMaxSendCount; }
    Result SetRTTSampleMaxSendCount(uint32_t value) { return Store(RTTSampleMaxSendCount, value); }
    bool GetSendKeepAlive() const { return SendKeepAlive; }
    void SetSendKeepAlive(bool value) { SendKeepAlive = value; }

    // The record of the type for the calling kit instance (the type's low 4 bits).
    static StreamSettings& Get(uint32_t type);
    // Every record back to its defaults (tests).
    static void ResetAll();

    uint8_t ChecksumSeed = 0;
    CompressionAlgorithm* Compression = nullptr;
    EncryptionAlgorithm* Encryption = nullptr;
    StreamBundling Bundling;
    uint32_t MaxSendCount = 20;
    uint32_t KeepAliveTimeout = 1000;
    uint32_t IdleTimeout = 5000;
    uint32_t WindowSize = 8;
    float EarlyResendFactor = 1.25f;
    float LateResendFactor = 1.0f;
    uint32_t ResendFactorThreshold = 50;
    uint32_t InitialRTT = 250;
    uint32_t RTTSampleMaxSendCount = 50;
    bool SendKeepAlive = true;
    bool TracePackets = false;

private:
    template <class T>
    static Result Store(T& field, T value)
    {
        field = value;
        return Result(Result::Success, "StreamSettings", __LINE__);
    }
};

// The access key shared by both ends of a connection.
class AccessKey
{
public:
    static constexpr uint32_t MaxLength = 127;
    // False, with a message and the key unchanged, for a text over 127 characters (or null). The
    // key itself is never logged.
    static bool Set(const char* text);
    static String Get();
    static void SetNumber(int32_t number) { Number.SetValue(number); }
    static int32_t GetNumber() { return Number.GetValue(); }
    // The key alone when the number is 0, else the key followed by the number in decimal.
    static String GetChecksumText();
    // Seeds the checksum of the stream type from the key.
    static void ApplyTo(uint32_t streamType);

    static SystemTextSetting Text;
    static SystemSetting Number;
};
}  // namespace Ostrel
