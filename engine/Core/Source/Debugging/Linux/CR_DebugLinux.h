#pragma once
// System calls of the fatal path.

// Blocks the calling thread until the process ends.
[[noreturn]] void crDebug_WaitForProcessEnd();
