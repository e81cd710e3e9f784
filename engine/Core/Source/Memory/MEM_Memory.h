#pragma once
// The memory module: the pool table and current pools, pool objects, root
// pools and the pool-bound standard-library allocator.

#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
