#pragma once
// The front end's file services for a screen benchmark whose movie is in memory at once (read from
// the data build's movies folder): every request is cached at once, the clock stands still and the
// caller is the main thread.
#include "FrontEnd/System/FE_QuillaneSystem.h"

namespace benchFrontEnd
{
inline uint32_t Request(const char*, uint8_t)
{
    return 1;
}
inline int32_t Status(const char*)
{
    return 1;
}
inline bool Known(const char*)
{
    return true;
}
inline void Nothing(const char*) {}
inline void Update() {}
inline uint32_t ChunkSize(const char*)
{
    return 0;
}
inline double Now()
{
    return 0.0;
}
inline bool MainThread()
{
    return true;
}
inline const muloQuillaneSystemServices kInMemoryServices = {&Request, &Status,    &Known, &Nothing,
                                                             &Update,  &ChunkSize, &Now,   &MainThread};
} // namespace benchFrontEnd
