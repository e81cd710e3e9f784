/*
 * Defines the identity records that kind tests compare by address, and the side test used for
 * outline hits. The records form a tree under two roots, Resource and Command: a BitmapShape, for
 * instance, is also a VectorShape, a Shape and a Resource.
 */
#include "QLN_TypeIdentities.h"

// Built in this order; a base may be a record defined further down (only its address is kept).
namespace qlnTypeIdentity
{
const utlRTTI Resource("qlnResource");
const utlRTTI Sprite("qlnSprite", &Shape);
const utlRTTI Bitmap("qlnBitmap", &Bitmap_Base, &Resource);
const utlRTTI VectorShape("qlnVectorShape", &Shape);
const utlRTTI BitmapShape("qlnBitmapShape", &VectorShape);
const utlRTTI Command("qlnCommand");
const utlRTTI Button("qlnButton", &Sprite);
const utlRTTI PindrelCommand("qlnPindrelCommand", &Command);
const utlRTTI DxtBitmap("qlnDxtBitmap", &Bitmap_Base, &Resource);
const utlRTTI DynamicText("qlnDynamicText", &Shape);
const utlRTTI Font("qlnFont", &Resource);
const utlRTTI RasterisedShape("qlnRasterisedShape", &VectorShape);
const utlRTTI PlaceShape("qlnPlaceShape", &Command);
const utlRTTI ReplaceShape("qlnReplaceShape", &Command);
const utlRTTI MoveShape("qlnMoveShape", &Command);
const utlRTTI RemoveShape("qlnRemoveShape", &Command);
const utlRTTI ShowFrame("qlnShowFrame", &Command);
const utlRTTI End("qlnEnd", &Command);
const utlRTTI SetBackgroundColor("qlnSetBackgroundColor", &Command);
const utlRTTI SetFrameLabel("qlnSetFrameLabel", &Command);
const utlRTTI StaticText("qlnStaticText", &Shape);
const utlRTTI Bitmap_Base("qlnBitmap_Base", &Resource);
const utlRTTI Shape("qlnShape", &Resource);
const utlRTTI TrifanShape("qlnTrifanShape", &VectorShape);
}  // namespace qlnTypeIdentity

// Compares the point with the edge's y at the point's x; the edge's direction picks the side. For
// a (0,0), b (10,0) and point (5,3), edgeY is 0 and 3 > 0 gives true; swapping a and b gives
// false.
bool qlnOutlineSideTest(qlnOutlinePoint point, qlnOutlinePoint a, qlnOutlinePoint b)
{
    if (a.x != b.x)
    {
        const float slope = (b.y - a.y) / (b.x - a.x);
        const float edgeY = a.y + slope * (point.x - a.x);
        return a.x <= b.x ? point.y > edgeY : point.y < edgeY;
    }
    // A vertical edge has no slope. Going down, its right-hand side is the smaller x.
    return b.y > a.y ? point.x < a.x : point.x > a.x;
}
