#pragma once
// The sound module's start-up settings: a database record ("Configuration") and the fields the
// caller fills in before start-up.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"

namespace SNV
{
class Configuration : public dbNamedObject
{
    DB_DECLARE_CLASS(SNV::Configuration);

public:
    bool NetworkEnabled = false;        // start the network side; init flags 0x2B
    uint32_t MemoryPoolSize = 0;        // megabytes of the mixer's single block
    uint32_t MaxSamples = 0;
    uint32_t MaxStreams = 0;
    uint32_t MaxEffects = 0;            // a power of two
    uint32_t MaxFilters = 0;
    uint32_t MaxVirtualChannels = 0;    // channel count of the event system
    uint32_t MaxSoftwareChannels = 0;   // mixed voices
    uint32_t StreamBufferSize = 0;      // bytes of each pooled stream
    // Run-time fields, filled in by the caller.
    uint32_t m_loadLimit = 0;                 // sample files loading at once; not 0
    float m_virtualisationThreshold = 0.0f;   // volume under which a channel goes virtual; >= 0
    float m_audibilityThreshold = 0.0f;       // relative volume counted inaudible; > 0
    char m_mediaPath[128] = {};               // prefix of every file name, e.g. "sound/"
};
}  // namespace SNV
