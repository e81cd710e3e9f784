#pragma once
// The sound record a plane record names: its engine and flyby sounds. Least form until the
// sound code comes: a named database record without fields.

#include "Database/DB_NamedObject.h"

class soPlaneType : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    soPlaneType() = default;
    ~soPlaneType() override;
};
