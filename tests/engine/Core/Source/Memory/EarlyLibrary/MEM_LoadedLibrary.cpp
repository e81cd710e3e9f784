// A library the memory tests load at run time: its static constructor allocates.
extern "C"
{
void* twLoadedLibrary_Block = nullptr;
}

namespace
{
struct twLoadedAllocation
{
    twLoadedAllocation() { twLoadedLibrary_Block = new char[200]; }
};
twLoadedAllocation s_loadedAllocation;
}  // namespace
