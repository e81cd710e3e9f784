// Feeds each input to the XML element reader and reads every child of the root element (and the
// root itself) as each kind of mission placement; the records are copied and released as the
// mission loader does.
#include "AI/Mission/AI_PlacementRecords.h"
#include "UTL_XmlElement.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Takes one record type through construction from XML, assignment, destruction of the source and
// release of the array. T therefore needs a constructor from an element and a working copy
// assignment.
template <class T>
void ReadInto(const utlXmlElement* element)
{
    T* records = aiPlacementArray_Create<T>(2);
    {
        // The temporary dies at the end of this block, before its copy is read again, so a record
        // that only borrowed the temporary's memory would be left dangling.
        T temporary(element);
        records[0] = temporary;
    }
    // Both records now hold equal values and are released together, so anything they own must have
    // been duplicated.
    records[1] = records[0];
    aiPlacementArray_Release(records);
}

// The element's tag is not looked at: each type is read from elements meant for another, with
// fields missing or of the wrong form.
void ReadAll(const utlXmlElement* element)
{
    ReadInto<aiPlacement>(element);
    ReadInto<aiRelativePlacement>(element);
    ReadInto<aiSquadPlacement>(element);
    ReadInto<aiRecyclePool>(element);
    ReadInto<aiLinearBattleConductorPlacement>(element);
    ReadInto<aiTurnaroundZonePlacement>(element);
    ReadInto<aiScripterPlacement>(element);
    ReadInto<aiSpawnerPlacement>(element);
    ReadInto<aiTimerPlacement>(element);
    ReadInto<aiCounterPlacement>(element);
    ReadInto<aiEntityListPlacement>(element);
    ReadInto<aiPlayerObjectivePlacement>(element);
    ReadInto<aiProximityDetectorPlacement>(element);
    ReadInto<aiFlakBatteryPlacement>(element);
    ReadInto<aiFlakZonePlacement>(element);
    ReadInto<aiFireZonePlacement>(element);
    const aiSquadPlacement squad(element);
    if (squad.MemberCount > aiSquadPlacement::kMaxMembers)
        std::abort();
    // This type skips the array and is assigned to a default-constructed object instead.
    const aiRecyclerPlacement recycler(element);
    aiRecyclerPlacement copy;
    copy = recycler;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(reinterpret_cast<const char*>(data), size);
    if (document == nullptr)
        return 0;
    if (const utlXmlElement* root = document->GetFirstChild())
    {
        ReadAll(root);
        uint32_t read = 0;
        // The cap of 64 children bounds the work per input, as each child is read as 17 record
        // types, squads twice.
        for (const utlXmlElement* child = root->GetFirstChild(); child != nullptr && read < 64;
             child = child->GetNextSibling(), ++read)
            ReadAll(child);
    }
    document->Destroy();
    delete document;
    return 0;
}
