/*
 * Builds placements from XML elements, declares their fields for hunk writing and registers two of
 * the classes with the database. Constructors and layout functions work from the base class
 * outwards, each level adding its own fields. A database edit of a position or orientation passes
 * through a callback here to a virtual hook on the object.
 */
#include "AI/Mission/AI_Placement.h"

#include <cstring>
#include <strings.h>

#include "Database/DB_Registration.h"
#include "SF_HunkMaths.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
// A null element, a missing child and empty text all end as active. "Default" is matched with its
// case and "True" without, so "TRUE" gives active but "default" gives inactive.
aiPlacementStatus aiPlacement_ReadStatus(const utlXmlElement* element)
{
    const utlXmlElement* child = element != nullptr ? element->FindChild("Active") : nullptr;
    const char* text = child != nullptr ? child->GetText() : "";
    if (text[0] == '\0' || std::strcmp(text, "Default") == 0)
        return aiPlacementStatus_Active;
    return aiPlacement::IsTrueText(text) ? aiPlacementStatus_Active : aiPlacementStatus_Inactive;
}

// The database hands the object's data address; placements are named objects at offset 0.
aiPositionablePlacement* aiPlacement_FromChange(const dbAttributeChangeInfo* info)
{
    // The address must first become the base it was taken as; only then can the downcast find the
    // full object. Nothing checks the real type, so register these callbacks only on
    // aiPositionablePlacement or classes derived from it.
    return static_cast<aiPositionablePlacement*>(static_cast<dbNamedObject*>(info->GetObject()));
}

void aiPlacement_PositionChanged(const dbAttributeChangeInfo* info)
{
    aiPlacement_FromChange(info)->OnPlacementPositionChanged();
}

void aiPlacement_OrientationChanged(const dbAttributeChangeInfo* info)
{
    aiPlacement_FromChange(info)->OnPlacementOrientationChanged();
}
}  // namespace

// ---------------------------------------------------------------------------
aiPlacement::aiPlacement() = default;

aiPlacement::aiPlacement(int32_t placementID, aiPlacementStatus status) : m_placementID(placementID), m_status(status)
{
}

// An element without "Active" gives an active placement, while the default constructor gives an
// inactive one.
aiPlacement::aiPlacement(const utlXmlElement* element)
    : m_placementID(utlReadAttributeInt(element, "PlacementID", -1)), m_status(aiPlacement_ReadStatus(element))
{
}

// Not virtual: a call through a base reference declares the base's fields only, so call it on the
// concrete type.
void aiPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    sfHunk_SwapWords(ref, &m_placementID, 1);
    // Swapped as one word, which relies on the enum taking 4 bytes.
    sfHunk_SwapWords(ref, &m_status, 1);
}

bool aiPlacement::IsTrueText(const char* text)
{
    return text != nullptr && strcasecmp(text, "True") == 0;
}

// ---------------------------------------------------------------------------
aiPositionablePlacement::aiPositionablePlacement() = default;

aiPositionablePlacement::aiPositionablePlacement(int32_t placementID, aiPlacementStatus status,
                                                 const maVector3D& position_, const maQuaternion& orientation_)
    : aiPlacement(placementID, status), position(position_), orientation(orientation_)
{
}

aiPositionablePlacement::aiPositionablePlacement(const utlXmlElement* element)
    : aiPlacement(element),
      position(utlReadAttributeVector3(element, "Position", maVector3D(0.0f, 0.0f, 0.0f))),
      orientation(utlReadAttributeQuaternion(element, "Orientation", maQuaternion(1.0f, 0.0f, 0.0f, 0.0f)))
{
}

void aiPositionablePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    // The base's fields must be declared here too, or they would keep the wrong byte order.
    aiPlacement::DeclareHunkLayout(ref);
    sfHunk_Serialise(ref, position);
    sfHunk_Serialise(ref, orientation);
}

// ---------------------------------------------------------------------------
aiRelativePlacement::aiRelativePlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element), m_entityID(utlReadAttributeInt(element, "EntityID", -1))
{
}

void aiRelativePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    sfHunk_SwapWords(ref, &m_entityID, 1);
}

// ---------------------------------------------------------------------------
DB_REGISTER_CLASS(aiPlacement, dbNamedObject)
{
    DB_ATTRIBUTE(m_placementID);
    DB_ATTRIBUTE(m_status);
}

DB_REGISTER_CLASS(aiPositionablePlacement, aiPlacement)
{
    // Unlike the id and status above, edits to these two fields notify the object, so a derived
    // class can react by overriding the hook.
    DB_ATTRIBUTE_NOTIFY(position, &aiPlacement_PositionChanged);
    DB_ATTRIBUTE_NOTIFY(orientation, &aiPlacement_OrientationChanged);
}

dbObjectType* aiPlacement::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlacement>::Get();
}

dbObjectType* aiPositionablePlacement::GetStaticObjectType()
{
    return dbClassTypeCache<aiPositionablePlacement>::Get();
}
