#pragma once
// Names the animated-landmark cutscene sequences of a level; a new list is empty.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class aiLandMarkSequenceList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiLandMarkSequenceList() = default;
    ~aiLandMarkSequenceList() override {}

    dbVector<crString> sequenceNames;
};
