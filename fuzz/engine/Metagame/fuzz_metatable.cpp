// Feeds each input to the record-table XML reader as a database text (the root element's name
// selects it), reads every field of what it built, writes the database out and reads it back.

#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FileIO/FI_FileSystem.h"
#include "FZ_Support.h"
#include "UTL_XmlElement.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Every result is discarded: the calls matter only for the memory they touch, so a bad offset or
// text pointer shows up as a faulty read. Runs on the loaded database and again on the reloaded
// one.
void ReadEverything(fwDatabase& database)
{
    for (uint32_t t = 0; t < database.GetTableCount(); ++t)
    {
        fwTable* table = database.GetEntry(t).m_table;
        const uint32_t fields = table->GetDataDefinition().GetFieldCount();
        for (uint32_t r = 0; r < table->GetRecordCount(); ++r)
        {
            const fwRecordItem item = table->GetRecordAt(r);
            for (uint32_t f = 0; f < fields; ++f)
            {
                (void)item.GetFieldAsText(f);
                (void)item.GetText(f);
                (void)item.GetStringField(f);
            }
            (void)item.WriteXmlText();
        }
        // Record 0 supplies the search key, so an empty table has to be skipped.
        if (table->GetRecordCount() > 0)
        {
            fwRecordSet set;
            table->FindRecords(table->GetRecordAt(0).GetText(0u), set);
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up once per process, before the first database is made; the path is joined to file names
    // as it stands, so it must end in a separator.
    static const std::string directory = [] {
        const std::string made = fzMakeWorkDirectory("metatable", {"out.xml", "defs.xml"});
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        return made;
    }();
    // The input has no terminator, and the loader below takes a C string. A zero byte inside the
    // input therefore ends the text there, while the parse for the name gets the full size.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Stays "D" when the text does not parse, has no root or the root has no name.
    std::string name = "D";
    if (utlXmlElement* document = utlXmlElement::CreateFromBuffer(text.data(), text.size()))
    {
        if (const utlXmlElement* root = document->GetFirstChild())
        {
            if (const char* own = root->GetAttribute("name"))
                name = own;
        }
        // The name was copied into the string above, so it outlives the document.
        document->Destroy();
        delete document;
    }
    // The same text also serves as a definition file for tables that name one.
    fzWriteFile(directory + "defs.xml", data, size);

    // Made and destroyed for each input, so no tables carry over to the next.
    fwDatabaseSet::CreateInstance();
    fwDatabaseSet& set = *fwDatabaseSet::GetInstance();
    set.LoadIntoFirstFromText(text.c_str(), name.c_str());
    ReadEverything(set.GetFirstDatabase());
    const std::string out = directory + "out.xml";
    // Saving must succeed even when the load built no tables.
    if (!set.GetFirstDatabase().SaveToFile(out.c_str(), name.c_str()))
        std::abort();
    // Loaded beside the first database, which stays intact; the two are read but not compared.
    set.LoadIntoState(out.c_str(), name.c_str());
    ReadEverything(set.GetStateDatabase());
    fwDatabaseSet::DestroyInstance();
    return 0;
}
