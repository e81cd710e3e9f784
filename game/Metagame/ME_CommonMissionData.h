#pragma once
// What every mission shares: the common mission wad "wads/mdata.wad.w32". Created by the
// mission loader, which waits for its wad, closes it again and waits for its loads.

#include <cstdint>

#include "Utility/CR_Singleton.h"

// Files the mission load waits for: a chunk of the table of contents is fetched as a cached
// file; a file outside it (loose data) is read from the file system when opened.
void meMissionFile_Request(const char* path);
// 0 pending, -1 failed (or missing), 1 available.
int32_t meMissionFile_GetStatus(const char* path);
// Releases a cached file; nothing for a loose one or one never requested.
void meMissionFile_Release(const char* path);

class meCommonMissionData : public crSingleton<meCommonMissionData>
{
public:
    // Requests the common wad in pool "SwarmsPlanes".
    meCommonMissionData();
    // Closes and releases the wad as EndWadStep does (harmless when already done).
    ~meCommonMissionData() override;

    // True while the wad is pending; otherwise opens it (or logs the IO error) and begins the
    // file block "mdata".
    bool PollWad();
    // Closes the wad, releases the cached file and checks the "SwarmsPlanes" pool.
    void EndWadStep();
    // The common texture loads (none without a renderer).
    bool IsLoading() const { return false; }
    bool IsWadOpen() const { return m_wadOpen; }

private:
    bool m_wadOpen = false;
};
