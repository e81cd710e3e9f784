#pragma once
// The sound record a weapon record names: which projectile sounds its shots make. Least form
// until the sound code comes: a named database record without fields.

#include "Database/DB_NamedObject.h"

class soWeaponType : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    soWeaponType() = default;
    ~soWeaponType() override;
};
