#pragma once
// The network's pool and a mission's pool side by side in memory of the test's own (the real
// pools on), for the tests of what the network services grow while a mission's pool is current.

#include "../../Core/Source/Memory/MEM_TestSupport.h"
#include "Memory/MEM_Pool.h"

#include <cstddef>
#include <memory>

struct ngTestPools
{
    memTestRealPools realPools;
    memTestRegion region{size_t(8) << 20};
    memPool network{"network", region.Base(), size_t(4) << 20, -1};
    memPool mission{"mission", region.Base() + (size_t(4) << 20), size_t(4) << 20, -1};

    // A service made while the network's pool is current, as the network system makes them.
    template <class T>
    std::unique_ptr<T> MakeInNetwork()
    {
        network.Push();
        auto made = std::make_unique<T>();
        network.Pop();
        return made;
    }
    // The two pools' commits now, for the checks below.
    void Mark()
    {
        missionMark = mission.GetTotalCommit();
        networkMark = network.GetTotalCommit();
    }
    // Nothing of the mission's pool is held since the mark.
    bool MissionAsMarked() const { return mission.GetTotalCommit() == missionMark; }
    bool NetworkGrew() const { return network.GetTotalCommit() > networkMark; }

    size_t missionMark = 0;
    size_t networkMark = 0;
};
