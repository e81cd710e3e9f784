/*
 * Keeps the block versions of the record kinds in one table and registers kinds from it, so that a
 * registering caller passes only the type and its two functions.
 */
#include "QLN_ResourceKinds.h"

#include "QLN_TypeIdentities.h"

// A row holds the current version, then the minimum. Where both are equal, as for PindrelCommand,
// no older version is accepted. The number of rows must agree with qlnKindCount.
const qlnKindVersions qlnKinds[qlnKindCount] = {
    {&qlnTypeIdentity::Bitmap, 2, 0},
    {&qlnTypeIdentity::DxtBitmap, 1, 0},
    {&qlnTypeIdentity::BitmapShape, 2, 0},
    {&qlnTypeIdentity::RasterisedShape, 2, 2},
    {&qlnTypeIdentity::Button, 1, 0},
    {&qlnTypeIdentity::Font, 1, 0},
    {&qlnTypeIdentity::DynamicText, 6, 0},
    {&qlnTypeIdentity::StaticText, 1, 0},
    {&qlnTypeIdentity::Sprite, 1, 0},
    {&qlnTypeIdentity::Command, 1, 0},
    {&qlnTypeIdentity::PlaceShape, 3, 0},
    {&qlnTypeIdentity::ReplaceShape, 4, 0},
    {&qlnTypeIdentity::MoveShape, 2, 0},
    {&qlnTypeIdentity::RemoveShape, 1, 0},
    {&qlnTypeIdentity::ShowFrame, 1, 0},
    {&qlnTypeIdentity::End, 1, 0},
    {&qlnTypeIdentity::SetBackgroundColor, 1, 0},
    {&qlnTypeIdentity::SetFrameLabel, 1, 0},
    {&qlnTypeIdentity::PindrelCommand, 3, 3},
};

const qlnKindVersions* qlnFindKind(const utlRTTI* type)
{
    for (const qlnKindVersions& kind : qlnKinds)
        if (kind.m_type == type)
            return &kind;
    return nullptr;
}

void qlnRegisterKind(const utlRTTI* type, sfTypeRegistry::SerialiseFunction serialise,
                     sfTypeRegistry::CreateFunction create)
{
    // A new kind needs its row in the table before it is registered, because both versions come
    // from there.
    const qlnKindVersions* versions = qlnFindKind(type);
    sfTypeRegistry::Instance().Register(type, versions->m_current, versions->m_minimum, serialise, create);
}
