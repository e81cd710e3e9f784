#pragma once
// Types the database tests and fuzz targets load: one attribute of every kind, pointers and
// vectors. Free of the test framework, so that the fuzz targets can link it too.

#include "Database/DB_Registration.h"

#include <string>

struct tdbPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// A held object that holds a vector of held objects.
struct tdbLeg
{
    tdbPoint From;
    dbVector<tdbPoint> Points;
    int Speed = 0;
};

enum tdbColour
{
    tdbColour_Red,
    tdbColour_Green,
    tdbColour_Blue
};

// One attribute of every kind.
class tdbAllKinds : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbAllKinds);

    bool Flag = false;
    tdbColour Colour = tdbColour_Red;
    char Letter = 0;
    unsigned char Byte = 0;
    short Short = 0;
    unsigned short Word = 0;
    int Count = 0;
    unsigned int Mask = 0;
    float Speed = 0.0f;
    double Precise = 0.0;
    tdbPoint Position;
    tdbAllKinds* Link = nullptr;
    dbVector<int> Numbers;
    dbVector<tdbPoint> Route;
    dbVector<tdbAllKinds*> Links;
    dbVector<crString> Words;
    crString Label;
    std::string Text;
};

class tdbDerived : public tdbAllKinds
{
    DB_DECLARE_CLASS(tdbDerived);
    int Extra = 0;
};

// Vectors of held objects nested in each other.
class tdbRoutePlan : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbRoutePlan);
    dbVector<tdbLeg> Legs;
    tdbLeg Reserve;
};

class tdbOther : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbOther);
    int Value = 0;
    int Calls = 0;
    int LastArgument = 0;
    void Poke(int amount)
    {
        ++Calls;
        LastArgument = amount;
    }
};

// An object that the writers leave out.
class tdbInvalid : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbInvalid);
    int Value = 0;
    bool IsValid() const override { return false; }
};
