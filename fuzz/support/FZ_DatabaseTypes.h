#pragma once
// The database fuzz targets load the types the database tests use.

#include "DB_AllKindsTypes.h"

// Registers the types (once per program) and starts the file system, the registry and the
// object tree.
void fzDatabase_Start();
