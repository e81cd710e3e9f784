#pragma once
// The device source over SDL2: the keyboard and mouse of the game window, joysticks that are
// not game controllers, and game controllers as pads (rumble by SDL_GameControllerRumble).
// The translation from SDL's values to the reading layouts is in free functions, so that it
// can be checked without devices.

#include <SDL2/SDL.h>

#include "Input/CTL_DeviceSource.h"

// The key code (set-1 scan code, 128 added for extended keys) of an SDL scancode, or -1.
int32_t ctlSdl_ScancodeToKeyCode(SDL_Scancode scancode);
// Fills the 256-byte key array from SDL's keyboard state array.
void ctlSdl_FillKeys(const Uint8* sdlKeys, int32_t count, uint8_t keys[256]);
// A hat value (SDL_HAT_*) in hundredths of a degree clockwise from up, or ctlHat_Centred.
uint32_t ctlSdl_HatToDegrees(Uint8 hat);
// An SDL axis value (-32768..32767) on the range -100..100.
int32_t ctlSdl_AxisToRange(Sint16 value);
// The button byte (0..7) of an SDL mouse button, or -1.
int32_t ctlSdl_MouseButtonIndex(int32_t sdlButton);
// The mouse buttons of SDL's button mask into eight bytes.
void ctlSdl_FillMouseButtons(Uint32 mask, uint8_t buttons[8]);
// The pad record from a game controller's buttons and axes (SDL's order and ranges; the
// stick Y axes point down in SDL and up in the record).
ctlPadState ctlSdl_MakePadState(const bool buttons[SDL_CONTROLLER_BUTTON_MAX], const Sint16 axes[SDL_CONTROLLER_AXIS_MAX]);
// The wheel delta of one SDL wheel event, 120 per notch.
int32_t ctlSdl_WheelDelta(const SDL_MouseWheelEvent& wheel);

// True for the window events that change the game window's activation.
bool ctlSdl_IsActivationChange(const SDL_Event& event);

// Makes the SDL source, or null without a game window (headless runs get the null device).
ctlDeviceSource* ctlSdl_MakeDeviceSource();
