// Collision shapes: a small class tree (box, sphere, plane, cylinder), each made from a plain
// descriptor value. A shape belongs to one physics actor, which places it in the world.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "SF_Serialiser.h"

#include <cstdint>

class phyActor;
class phyShapeBox;
class phyShapePlane;
class phyShapeSphere;
class phyShapeCylinder;
class phyCollisionMesh;
class slTerrainCollisionTile;
struct phyContactBuffer;

enum phyShapeType : int32_t
{
    phyShapeType_Box = 0,
    phyShapeType_Sphere = 1,
    phyShapeType_Plane = 2,
    phyShapeType_Cylinder = 3,
    phyShapeType_Count = 4,  // also what the abstract base reports
};

class phyShape : public sfSerialisable
{
public:
    struct Descriptor
    {
        Descriptor() : transform(maMatrix4x4_Identity), type(phyShapeType_Count) {}
        Descriptor(int32_t type_, const maMatrix4x4& transform_) : transform(transform_), type(type_) {}
        Descriptor(const Descriptor&) = default;
        Descriptor& operator=(const Descriptor&) = default;
        virtual ~Descriptor() = default;

        maMatrix4x4 transform;  // relative to the owning actor
        int32_t type;
    };

    phyShape() = default;
    ~phyShape() override = default;

    const utlRTTI* GetRTTI() const override;
    const utlRTTI* GetType() const { return GetRTTI(); }
    static const utlRTTI s_rtti;

    virtual int32_t GetShapeType() const { return phyShapeType_Count; }

    // Bounding-sphere pre-test, then the pair test for the two kinds.
    bool Collide(phyShape* other, phyContactBuffer* buffer);
    bool CollideWithTerrain(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, bool allHits,
                            float* depth, int32_t* triangle);
    bool CollideWithMesh(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyContactBuffer* buffer);

    virtual phyShapeBox* AsBox() { return nullptr; }
    virtual phyShapePlane* AsPlane() { return nullptr; }
    virtual phyShapeSphere* AsSphere() { return nullptr; }
    virtual phyShapeCylinder* AsCylinder() { return nullptr; }

    virtual void UpdateBoundingRadius() {}
    // A diagonal inertia (the same value on every axis for most kinds) for the mass.
    virtual maVector3D GetInertia(float mass) const;
    virtual void GetWorldBounds(maVector3D* min, maVector3D* max) const;
    virtual void CalculateWorldBounds(maVector3D* min, maVector3D* max) const;
    // Fatal "Not implemented" on classes that keep no transform (identity should the handler return).
    virtual maMatrix4x4 GetLocalTransform() const;

    // Local transform, then the owner's world matrix (the local transform alone without an owner).
    maMatrix4x4 GetWorldTransform() const;
    // The owner's body position (the origin without an owner).
    maVector3D GetOwnerPosition() const;

    float boundingRadius = 0.0f;
    phyActor* owner = nullptr;
};

class phyShapeBox : public phyShape
{
public:
    struct Descriptor : phyShape::Descriptor
    {
        Descriptor() : phyShape::Descriptor(phyShapeType_Box, maMatrix4x4_Identity), extents(0.0f, 0.0f, 0.0f) {}
        Descriptor(const maMatrix4x4& transform_, const maVector3D& extents_)
            : phyShape::Descriptor(phyShapeType_Box, transform_), extents(extents_)
        {
        }
        maVector3D extents;  // full side lengths along local x, y, z
    };

    int32_t GetShapeType() const override { return phyShapeType_Box; }
    phyShapeBox* AsBox() override { return this; }
    void UpdateBoundingRadius() override;
    maVector3D GetInertia(float mass) const override;
    void GetWorldBounds(maVector3D* min, maVector3D* max) const override { CalculateWorldBounds(min, max); }
    void CalculateWorldBounds(maVector3D* min, maVector3D* max) const override;

    virtual Descriptor GetBoxDescriptor() const = 0;

    // Corners in the local frame: (+x,+y,+z), (+x,+y,-z), (+x,-y,+z), ... (-x,-y,-z).
    void GetCorners(maVector3D corners[8]) const;
    maVector3D GetSupportPoint(const maVector3D& direction) const;
    void ProjectOntoAxis(const maVector3D& axis, float* min, float* max) const;
    // True when the axis separates the two boxes; otherwise the overlap goes to depth.
    bool TestSeparatingAxis(const maVector3D& axis, const phyShapeBox& other, float* depth) const;
};

class phyShapeBoxSimple : public phyShapeBox
{
public:
    explicit phyShapeBoxSimple(const phyShapeBox::Descriptor& descriptor) : m_descriptor(descriptor) {}
    const utlRTTI* GetRTTI() const override;
    static const utlRTTI s_rtti;
    Descriptor GetBoxDescriptor() const override { return m_descriptor; }
    maMatrix4x4 GetLocalTransform() const override { return m_descriptor.transform; }
    const Descriptor& GetDescriptor() const { return m_descriptor; }

private:
    Descriptor m_descriptor;
};

class phyShapeSphere : public phyShape
{
public:
    struct Descriptor : phyShape::Descriptor
    {
        Descriptor() : phyShape::Descriptor(phyShapeType_Sphere, maMatrix4x4_Identity) {}
        float radius = 0.0f;
    };
    explicit phyShapeSphere(const Descriptor& descriptor) : m_descriptor(descriptor) {}
    const utlRTTI* GetRTTI() const override;
    static const utlRTTI s_rtti;
    int32_t GetShapeType() const override { return m_descriptor.type; }
    phyShapeSphere* AsSphere() override { return this; }
    void UpdateBoundingRadius() override { boundingRadius = m_descriptor.radius; }
    maVector3D GetInertia(float mass) const override;
    void GetWorldBounds(maVector3D* min, maVector3D* max) const override { CalculateWorldBounds(min, max); }
    void CalculateWorldBounds(maVector3D* min, maVector3D* max) const override;
    maMatrix4x4 GetLocalTransform() const override { return m_descriptor.transform; }
    const Descriptor& GetDescriptor() const { return m_descriptor; }

private:
    Descriptor m_descriptor;
};

class phyShapePlane : public phyShape
{
public:
    struct Descriptor : phyShape::Descriptor
    {
        Descriptor() : phyShape::Descriptor(phyShapeType_Plane, maMatrix4x4_Identity), normal(0.0f, 0.0f, 0.0f) {}
        maVector3D normal;
        float offset = 0.0f;  // normal . p + offset = 0 on the plane
    };
    explicit phyShapePlane(const Descriptor& descriptor) : m_descriptor(descriptor) {}
    const utlRTTI* GetRTTI() const override;
    static const utlRTTI s_rtti;
    int32_t GetShapeType() const override { return m_descriptor.type; }
    phyShapePlane* AsPlane() override { return this; }
    void UpdateBoundingRadius() override { boundingRadius = 10000000.0f; }
    void GetWorldBounds(maVector3D* min, maVector3D* max) const override { CalculateWorldBounds(min, max); }
    void CalculateWorldBounds(maVector3D* min, maVector3D* max) const override;
    maMatrix4x4 GetLocalTransform() const override { return m_descriptor.transform; }
    const Descriptor& GetDescriptor() const { return m_descriptor; }
    float Distance(const maVector3D& p) const { return maVector3D::Dot(m_descriptor.normal, p) + m_descriptor.offset; }

private:
    Descriptor m_descriptor;
};

class phyShapeCylinder : public phyShape
{
public:
    struct Descriptor : phyShape::Descriptor
    {
        Descriptor() : phyShape::Descriptor(phyShapeType_Cylinder, maMatrix4x4_Identity) {}
        float radius = 0.0f;
        float height = 0.0f;
    };
    explicit phyShapeCylinder(const Descriptor& descriptor) : m_descriptor(descriptor) {}
    const utlRTTI* GetRTTI() const override;
    static const utlRTTI s_rtti;
    int32_t GetShapeType() const override { return m_descriptor.type; }
    phyShapeCylinder* AsCylinder() override { return this; }
    // The radius is included so that the bound encloses the capsule the pair tests use.
    void UpdateBoundingRadius() override { boundingRadius = m_descriptor.height * 0.5f + m_descriptor.radius; }
    maVector3D GetInertia(float mass) const override;
    void GetWorldBounds(maVector3D* min, maVector3D* max) const override { CalculateWorldBounds(min, max); }
    void CalculateWorldBounds(maVector3D* min, maVector3D* max) const override;
    maMatrix4x4 GetLocalTransform() const override { return m_descriptor.transform; }
    const Descriptor& GetDescriptor() const { return m_descriptor; }
    // The axis segment: the owner's x axis through its position, height long.
    void GetSegment(maVector3D* start, maVector3D* end) const;

private:
    Descriptor m_descriptor;
};

// A new shape of the descriptor's type (0..3), or null for any other type.
phyShape* phyShape_CreateFromDescriptor(const phyShape::Descriptor& descriptor);

// Box helpers over an already computed world matrix and half extents (used by the pair tests).
maVector3D phyBox_SupportPoint(const maMatrix4x4& world, const maVector3D& half, const maVector3D& direction);
void phyBox_Project(const maMatrix4x4& world, const maVector3D& half, const maVector3D& axis, float* min, float* max);
