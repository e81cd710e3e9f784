/*
 * Registers the test structs, enum and classes with the database type system, so that their
 * members can be reached by name.
 */
#include "DB_AllKindsTypes.h"

DB_REGISTER_STRUCT(tdbPoint)
{
    DB_ATTRIBUTE(x);
    DB_ATTRIBUTE(y);
}

DB_REGISTER_STRUCT(tdbLeg)
{
    DB_ATTRIBUTE(From);
    DB_ATTRIBUTE(Points);
    DB_ATTRIBUTE(Speed);
}

// Names pair with the enumerators by position, so Red is 0 and Blue is 2; keep both in the same
// order.
DB_REGISTER_ENUM(tdbColour, "Red", "Green", "Blue");

DB_REGISTER_CLASS(tdbAllKinds, dbNamedObject)
{
    DB_ATTRIBUTE(Flag);
    DB_ATTRIBUTE(Colour);
    DB_ATTRIBUTE(Letter);
    DB_ATTRIBUTE(Byte);
    DB_ATTRIBUTE(Short);
    DB_ATTRIBUTE(Word);
    DB_ATTRIBUTE(Count);
    DB_ATTRIBUTE(Mask);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(Precise);
    DB_ATTRIBUTE(Position);
    DB_ATTRIBUTE(Link);
    DB_ATTRIBUTE(Numbers);
    DB_ATTRIBUTE(Route);
    DB_ATTRIBUTE(Links);
    DB_ATTRIBUTE(Words);
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Text);
}

DB_REGISTER_CLASS(tdbDerived, tdbAllKinds)
{
    DB_ATTRIBUTE(Extra);
}

DB_REGISTER_CLASS(tdbRoutePlan, dbNamedObject)
{
    DB_ATTRIBUTE(Legs);
    DB_ATTRIBUTE(Reserve);
}

// Calls and LastArgument stay unregistered; they are plain members that Poke updates.
DB_REGISTER_CLASS(tdbOther, dbNamedObject)
{
    DB_ATTRIBUTE(Value);
    DB_METHOD(Poke);
}

DB_REGISTER_CLASS(tdbInvalid, dbNamedObject)
{
    DB_ATTRIBUTE(Value);
}
