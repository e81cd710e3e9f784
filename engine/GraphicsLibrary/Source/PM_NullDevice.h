#pragma once
// The recording null device: it draws nothing and keeps a log of every device call the
// library makes (one line per call, "Name arguments"), so that tests can check what
// reached the device and in which order. A script makes it report what a real device
// would: lost devices, failed resets, desktop format changes, video memory.

#include <cstdint>

struct pmNullDeviceScript
{
    int32_t createLostCount;       // creations that report a lost device before one succeeds
    int32_t presentLost;           // non-zero: the next present reports a lost device (then clears)
    int32_t lostFrames;            // begins that still find the device lost before it can be reset
    int32_t resetFailures;         // resets that fail (without loss) before one succeeds
    uint32_t desktopFormat;        // 0 = the settings' adapter format
    uint32_t videoMemory[10];      // per display driver, bytes; 0 = the driver does not answer
    const char* driverNames[10];   // per display driver
    const char* deviceName;        // the adapter's device name (driver picked by name)
    int32_t driverCount;
    int32_t shaderModel;           // 2: the device offers shader model 2 only; otherwise 3
    int32_t queryPending;          // non-zero: query results are not available yet
    uint32_t queryResult;          // the samples a query reports once available
};

pmNullDeviceScript* pmNullDevice_GetScript();
// Empties the log and the script.
void pmNullDevice_Reset();
void pmNullDevice_ClearLog();
// Appends one call to the log (printf-style).
void pmNullDevice_Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The log, one call a line.
const char* pmNullDevice_GetLog();
// Lines of the log that start with the text.
int32_t pmNullDevice_CountOf(const char* prefix);
// Whether the calls of the library go to the null device's log now (while a null device
// exists; the log keeps the latest megabyte of calls and is emptied with the device).
bool pmNullDevice_IsRecording();
void pmNullDevice_SetRecording(bool recording);
