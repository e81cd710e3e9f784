#pragma once
// On-screen error reports from code below the game: the game's developer support installs
// the hook while its message list exists; without it reports are dropped.

typedef void (*utlErrorReportHook)(const char* channel, const char* text);

void utlErrorReport_SetHook(utlErrorReportHook hook);
utlErrorReportHook utlErrorReport_GetHook();
// Prints the message (at most 1023 characters) and hands it to the hook.
void utlReportError(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
