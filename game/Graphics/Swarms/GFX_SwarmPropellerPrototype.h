#pragma once
// A plane's propeller description, named by its plane record. Least form until the propellers
// are drawn: a named database record without fields.

#include "Database/DB_NamedObject.h"

class gfxSwarmActorPropellerPrototype : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorPropellerPrototype() = default;
    ~gfxSwarmActorPropellerPrototype() override;
};
