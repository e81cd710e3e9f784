#pragma once
// The base classes of everything a mission places: a placement (a named database object with
// a placement id and a status), a positionable placement (with a position and orientation) and
// a relative placement (placed relative to an entity).

#include <cstdint>

#include "AI/Mission/AI_Enumerations.h"
#include "Database/DB_NamedObject.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "SF_Hunk.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"

class utlXmlElement;

class aiPlacement : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Placement id -1, inactive.
    aiPlacement();
    aiPlacement(int32_t placementID, aiPlacementStatus status);
    // Reads "PlacementID" (default -1) and "Active" (absent, empty or "Default" reads as "True").
    explicit aiPlacement(const utlXmlElement* element);
    aiPlacement(const aiPlacement&) = default;
    aiPlacement& operator=(const aiPlacement&) = default;
    ~aiPlacement() override {}

    virtual void SetStatus(aiPlacementStatus status) { m_status = status; }
    // Called once on every object of the mission when the entity manager is made.
    virtual void PrepareObject() {}

    int32_t GetPlacementID() const { return m_placementID; }
    aiPlacementStatus GetStatus() const { return m_status; }
    bool IsActive() const { return m_status == aiPlacementStatus_Active; }

    // Declares the placement's 4-byte fields for writing into a hunk of the other byte order.
    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    // True when the text equals "True" without regard to case (null is false).
    static bool IsTrueText(const char* text);

    int32_t m_placementID = -1;
    aiPlacementStatus m_status = aiPlacementStatus_Inactive;
};

class aiPositionablePlacement : public aiPlacement, public utlPositionable
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // At the origin with the identity orientation.
    aiPositionablePlacement();
    aiPositionablePlacement(int32_t placementID, aiPlacementStatus status, const maVector3D& position,
                            const maQuaternion& orientation);
    // The placement's fields, then "Position" (origin) and "Orientation" (identity).
    explicit aiPositionablePlacement(const utlXmlElement* element);
    aiPositionablePlacement(const aiPositionablePlacement&) = default;
    aiPositionablePlacement& operator=(const aiPositionablePlacement&) = default;
    ~aiPositionablePlacement() override {}

    // Run when the database edits the field; nothing to do for a stored placement.
    virtual void OnPlacementPositionChanged() {}
    virtual void OnPlacementOrientationChanged() {}

    maVector3D GetPosition() const override { return position; }
    maQuaternion GetOrientation() const override { return orientation; }
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maQuaternion orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
};

// No database type of its own: it answers the positionable placement's type.
class aiRelativePlacement : public aiPositionablePlacement
{
public:
    aiRelativePlacement() = default;
    // The positionable fields, then "EntityID" (default -1).
    explicit aiRelativePlacement(const utlXmlElement* element);
    aiRelativePlacement(const aiRelativePlacement&) = default;
    aiRelativePlacement& operator=(const aiRelativePlacement&) = default;
    ~aiRelativePlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    int32_t m_entityID = -1;
};
