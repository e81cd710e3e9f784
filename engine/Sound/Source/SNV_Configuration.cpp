// The "Configuration" database type.
#include "Sound/SNV_Configuration.h"

// Registers the record as a type the database can create and destroy, with its settings as
// attributes; the m_ fields are left out, so the caller must set them.
DB_REGISTRATION_BODY(SNV::Configuration, "Configuration", dbCreateOf<SNV::Configuration>(),
                     &dbClass_Destroy<SNV::Configuration>, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(MemoryPoolSize);
    DB_ATTRIBUTE(MaxEffects);
    DB_ATTRIBUTE(MaxFilters);
    DB_ATTRIBUTE(MaxSamples);
    DB_ATTRIBUTE(MaxStreams);
    DB_ATTRIBUTE(MaxVirtualChannels);
    DB_ATTRIBUTE(MaxSoftwareChannels);
    DB_ATTRIBUTE(StreamBufferSize);
    DB_ATTRIBUTE(NetworkEnabled);
}
