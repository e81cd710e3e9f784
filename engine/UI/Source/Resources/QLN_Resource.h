#pragma once
// The bases of everything a UI movie holds: resources (the movie's characters) and frame
// commands (the entries of its timelines), each read from a typed record of the movie file.

#include "QLN_TypeIdentities.h"
#include "SF_Serialiser.h"

class qlnAnimation;
class qlnOperand;
class qlnSprite;

class qlnResource : public sfSerialisable
{
public:
    ~qlnResource() override = default;
    virtual const utlRTTI* GetType() const { return &qlnTypeIdentity::Resource; }
    // Called once after the whole movie is read, with the animation that owns the resource.
    virtual void Link(qlnAnimation* animation) { (void)animation; }
    const utlRTTI* GetRTTI() const final { return GetType(); }
    // The resource as a sprite or a movie, null for every other kind (a virtual call where a
    // stage's frame asked the run-time type for each clip).
    virtual qlnSprite* AsSprite() { return nullptr; }
    virtual qlnAnimation* AsAnimation() { return nullptr; }
};

class qlnCommand : public sfSerialisable
{
public:
    ~qlnCommand() override = default;
    virtual const utlRTTI* GetType() const { return &qlnTypeIdentity::Command; }
    // Hands the command to the executor (the operation that matches the command).
    virtual void Accept(qlnOperand& executor) const { (void)executor; }
    const utlRTTI* GetRTTI() const final { return GetType(); }
};
