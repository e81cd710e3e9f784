#pragma once
// Types the database fuzz targets load: one attribute of every kind, pointers and vectors.

#include "Database/DB_Registration.h"

struct fzPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

enum fzMode
{
    fzMode_A,
    fzMode_B
};

class fzRecord : public dbNamedObject
{
    DB_DECLARE_CLASS(fzRecord);
    bool Flag = false;
    fzMode Mode = fzMode_A;
    char Letter = 0;
    unsigned char Byte = 0;
    short Short = 0;
    unsigned short Word = 0;
    int Count = 0;
    unsigned int Mask = 0;
    float Speed = 0.0f;
    double Precise = 0.0;
    fzPoint Position;
    fzRecord* Link = nullptr;
    dbVector<int> Numbers;
    dbVector<fzPoint> Route;
    dbVector<fzRecord*> Links;
    crString Label;
    std::string Text;
};

// Registers the types (once per program) and starts the file system, the registry and the
// object tree.
void fzDatabase_Start();
