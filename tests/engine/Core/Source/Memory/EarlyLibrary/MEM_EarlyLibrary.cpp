// A library linked into the memory tests: its static constructor allocates
// before the program's own static objects (the root pools among them) are made.
extern "C"
{
void* twEarlyLibrary_Block = nullptr;
}

namespace
{
struct twEarlyAllocation
{
    twEarlyAllocation() { twEarlyLibrary_Block = new char[100]; }
};
twEarlyAllocation s_earlyAllocation;
}  // namespace
