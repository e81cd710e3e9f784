#pragma once
// Voice capture on SDL2: the default capture device at 8000 Hz, mono, 16-bit, its audio thread
// writing into the capture ring that the voice manager reads from its update. A program that
// captures voice registers it at start; with no capture device (SDL_AUDIODRIVER=dummy), opening
// fails and the manager runs without capture.

#include "Network/Voice/NG_VoiceInput.h"

#include <memory>

std::unique_ptr<ngVoiceCaptureDevice> ngSdlVoiceCapture_Make();
// Makes SDL2 capture the voice manager's device maker.
void ngSdlVoiceCapture_Register();
