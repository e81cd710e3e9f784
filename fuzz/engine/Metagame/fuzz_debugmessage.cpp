// Reads each input as the byte stream a remote debug tool sends: frames are cut off one by
// one and handed to a session (which listens nowhere here) with a node, a page and streams
// registered and a table view with record tweakers, as the owner's update would. Cut-short frames, runaway integers and messages
// to any id must be refused or ignored without reading past the input.
#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "DebugTweaker/FW_DebugElement.h"
#include "DebugTweaker/FW_DebugTableView.h"
#include "DebugTweaker/FW_RemoteDebugSession.h"

#include <cstdint>

namespace
{
struct Fixture
{
    fwRemoteDebugSession session{true, 0};
    fwDebugNode* node = nullptr;
    fwDebugPage* page = nullptr;
    fwDebugTextStream* stream = nullptr;
    fwDebugTextStream* buffered = nullptr;
    fwDebugConnection idle; // never connected: sends go nowhere

    Fixture()
    {
        fwDatabaseSet::CreateInstance();
        fwDataDefinition fields;
        fields.AddField(crString("Name"), fwFieldType(fwFieldType_String), 8, true, true, crString());
        fields.AddField(crString("Count"), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
        fields.AddField(crString("Ratio"), fwFieldType(fwFieldType_Float), 4, false, false, crString());
        fields.AddField(crString("Note"), fwFieldType(fwFieldType_VariableString), 8, false, false, crString());
        // Records of 32 bytes keep the text pointers aligned, where the leak checker looks for them.
        fields.AddField(crString("Raw"), fwFieldType(fwFieldType_Variant), 4, false, false, crString("BBBB"));
        fields.AddField(crString("Self"), fwFieldType(fwFieldType_Enumeration), 4, false, false, crString("Things"));
        fwTable* table = fwDatabaseSet::GetInstance()->GetFirstDatabase().CreateTable(crString("Things"), fields);
        table->AddRecord().SetFieldFromString(0u, "one");
        table->AddRecord().SetFieldFromString(0u, "two");
        fwRemoteDebugSession_SetCurrent(&session);
        session.AddTableView(crString("Things"));
        node = new fwDebugNode(crString("node"));
        page = new fwDebugPage(crString("page"));
        stream = new fwDebugTextStream(crString("stream"), true, 0);
        buffered = new fwDebugTextStream(crString("buffered"), 64, false, 2);
        session.AddChildNode(node);
        node->AddPage(page);
        page->AddLink(stream, 6, crString("plugin"));
        session.RegisterPlugin(crString("plugin"));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* s_fixture = new Fixture;
    size_t position = 0;
    fwDebugMessage message;
    size_t used = 0;
    while (position < size && message.Parse(data + position, size - position, &used))
    {
        position += used;
        s_fixture->session.HandleMessage(message.GetId(), message.GetType(), message.GetLength(),
                                         message.GetPayload());
    }
    s_fixture->buffered->Write(uint32_t(size), data);
    s_fixture->buffered->SendState(s_fixture->idle);
    return 0;
}
