// A class registered in a library file that no test references by symbol.
#include "Database/DB_Registration.h"

class dbLibraryRegistered : public dbNamedObject
{
    DB_DECLARE_CLASS(dbLibraryRegistered);
    int Level = 3;
};

DB_REGISTER_CLASS(dbLibraryRegistered, dbNamedObject)
{
    DB_ATTRIBUTE(Level);
}
