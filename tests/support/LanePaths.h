#pragma once

#include "engine/EngineMath.h"

#include <vector>

namespace testsupport
{
// One of the engine's lane paths, with both of its switches: the four-lane baseline, the eight-lane
// paths alone (what every processor with AVX2 but no AVX-512 runs) and the sixteen-lane ones.
struct LanePath
{
    const char* name;
    bool wide, sixteen;

    // Sets both switches, so a path is never picked by what the CPU happens to have.
    template <typename SignalPath>
    void useIn (SignalPath& path) const
    {
        path.wideLanes = wide;
        path.sixteenLanes = sixteen;
    }
};

// Every lane path this build can take on this CPU, the four-lane baseline first.
inline std::vector<LanePath> lanePaths()
{
    std::vector<LanePath> paths { { "four lanes", false, false } };
    if (dravmok::cpuHasEightLanes())
    {
        paths.push_back ({ "eight lanes", true, false });
        if (dravmok::cpuHasSixteenLanes())
            paths.push_back ({ "sixteen lanes", true, true });
    }
    return paths;
}
} // namespace testsupport
