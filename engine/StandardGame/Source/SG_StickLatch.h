#pragma once
// The menu screens' analog-stick latch: one deflection of a stick gives one key. A value outside
// the centre band [-threshold, threshold] closes the latch and is a deflection the first time;
// later values outside the band are held until one inside the band opens the latch again.

enum sgStickLatchStep
{
    sgStickLatch_Centred,   // inside the band: the latch is open
    sgStickLatch_Deflected, // the first value outside the band: send the key
    sgStickLatch_Held,      // outside the band with the latch closed: no key
};

constexpr float sgStickLatch_DefaultThreshold = 0.9f;

inline sgStickLatchStep sgStickLatch_Update(bool& latch, float value, float threshold = sgStickLatch_DefaultThreshold)
{
    if (value >= -threshold && value <= threshold)
    {
        latch = false;
        return sgStickLatch_Centred;
    }
    if (latch)
        return sgStickLatch_Held;
    latch = true;
    return sgStickLatch_Deflected;
}
