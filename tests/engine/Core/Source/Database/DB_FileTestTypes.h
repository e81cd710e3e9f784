#pragma once
// The fixture shared by the folder, binder, object-manager and file tests, with the types they load.

#include "DB_AllKindsTypes.h"
#include "Database/DB_TreeFixture.h"
