#pragma once
// The start-up adjustment of the input configuration, made before the input manager reads it.

class ctlInputConfig;

// In the first signal set: every filter signal that lists more than one source gets a new logical
// Add signal, inserted in front of it, that takes those sources and becomes the filter's only
// source (a filter filters and sends each source value on its own). Answers the signals added.
int coGame_AdjustInputMapping(ctlInputConfig* config);
// The record "global/input/Win32InputMapping" adjusted; -1 when there is no such record.
int coGame_AdjustInputMappingRecord();
