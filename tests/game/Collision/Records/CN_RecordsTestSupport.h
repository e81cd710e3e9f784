#pragma once
// The fixture of the collision record tests: the database test fixture (file system, resolved
// types and an empty object tree for every test).

#include "Database/DB_TreeFixture.h"

using cnRecordsFixture = tdbFixture;
