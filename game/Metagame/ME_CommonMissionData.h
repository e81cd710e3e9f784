#pragma once
// What every mission shares: the common mission wad "wads/mdata.wad.w32". Created by the
// mission loader, which waits for its wad, closes it again and waits for its loads.

#include <cstdint>

#include "Metagame/ME_MissionFile.h"
#include "Utility/CR_Singleton.h"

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
    // The common texture loads (none yet: the data has no common texture pack).
    bool IsLoading() const { return false; }
    bool IsWadOpen() const { return m_wadOpen; }

private:
    bool m_wadOpen = false;
};
