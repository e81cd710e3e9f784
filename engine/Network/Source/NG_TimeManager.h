#pragma once
// The session-wide network clock in seconds. Least form until the network time service exists:
// a value the owner sets; it runs outside network games too.

class ngTimeManager
{
public:
    static float GetNetworkTime();
    static void SetNetworkTime(float seconds);
};
