#pragma once
// The identity records of the UI player's resources and frame commands. Every kind test of the
// player is utlRTTI::IsDerivedFrom on these records.

#include "Utility/UTL_RTTI.h"

namespace qlnTypeIdentity
{
extern const utlRTTI Resource;
extern const utlRTTI Sprite;
extern const utlRTTI Bitmap;
extern const utlRTTI VectorShape;
extern const utlRTTI BitmapShape;
extern const utlRTTI Command;
extern const utlRTTI Button;
extern const utlRTTI PindrelCommand;
extern const utlRTTI DxtBitmap;
extern const utlRTTI DynamicText;
extern const utlRTTI Font;
extern const utlRTTI RasterisedShape;
extern const utlRTTI PlaceShape;
extern const utlRTTI ReplaceShape;
extern const utlRTTI MoveShape;
extern const utlRTTI RemoveShape;
extern const utlRTTI ShowFrame;
extern const utlRTTI End;
extern const utlRTTI SetBackgroundColor;
extern const utlRTTI SetFrameLabel;
extern const utlRTTI StaticText;
extern const utlRTTI Bitmap_Base;
extern const utlRTTI Shape;
extern const utlRTTI TrifanShape;
}  // namespace qlnTypeIdentity

// A 2-D point of an outline (y down).
struct qlnOutlinePoint
{
    float x;
    float y;
};

// True when point lies strictly on the right-hand side of the directed edge a -> b in y-down
// coordinates; a point on the edge gives false.
bool qlnOutlineSideTest(qlnOutlinePoint point, qlnOutlinePoint a, qlnOutlinePoint b);
