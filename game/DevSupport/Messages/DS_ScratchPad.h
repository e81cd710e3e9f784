#pragma once
// The scratch pad's entry points for any game code: text lines, world labels, lines, arrows and
// boxes drawn by the "Scratch Pad" debug page while it is open. The page, on the developer
// support floor, sets the hooks; without them (or while the page is closed) every call does
// nothing. Formatted text is cut to dpScratchPad_MaxText characters.

#include <cstdint>

#include "Maths/MA_Vector.h"

constexpr uint32_t dpScratchPad_MaxText = 1024;

struct dpScratchPadHooks
{
    bool (*isOpen)();
    void (*addText)(const char* text);
    void (*addLabel)(const maVector3D& point, const char* text);
    void (*addLine)(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
    void (*addArrow)(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
    void (*addBox)(const maVector3D& centre, float halfSize, const maVector4D& colour);
    void (*setCameraTarget)(int32_t entityIndex);
};

// The page's hooks (null: none).
void dpScratchPad_SetHooks(const dpScratchPadHooks* hooks);

bool dpScratchPad_IsOpen();
// The text as it stands (no format), cut to dpScratchPad_MaxText characters.
void dpScratchPad_AddText(const char* text);
void dpScratchPad_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dpScratchPad_PrintAt(const maVector3D& point, const char* format, ...) __attribute__((format(printf, 2, 3)));
void dpScratchPad_AddLine(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
void dpScratchPad_AddArrow(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
void dpScratchPad_AddBox(const maVector3D& centre, float halfSize, const maVector4D& colour);
void dpScratchPad_SetCameraTarget(int32_t entityIndex);
