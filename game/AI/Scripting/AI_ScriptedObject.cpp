/*
 * Implements the shared base of scripted objects, their script and list helpers, and the
 * checkpoint cursor. Activation goes through SetActive, which calls the hook only on a change to
 * active. The writer appends raw field bytes, and the reader must take them back in the same order
 * and widths because no tags are stored.
 */
#include "AI/Scripting/AI_ScriptedObject.h"

#include <cstdio>
#include <cstring>

#include "AI/Mission/AI_Placement.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Team.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

aiScriptedObject::~aiScriptedObject() = default;

void aiScriptedObject::OnActivated()
{
}

void aiScriptedObject::InitFromPlacement(const aiPlacement& placement)
{
    // Set before SetActive so that an OnActivated override can already use the id.
    placementId = placement.GetPlacementID();
    SetActive(placement.IsActive());
}

void aiScriptedObject::SetActive(bool active)
{
    const int32_t before = state;
    // The new state is stored before the hook runs. Activating an object that is already active
    // does not call the hook again.
    state = active ? 1 : 0;
    if (state == 1 && before != 1)
        OnActivated();
}

int32_t aiScriptedObject_StateOf(const aiPlacement& placement)
{
    return placement.IsActive() ? 1 : 0;
}

int32_t aiScriptedObject_AddScript(aiScriptManager& scripts, const crString& text, const char* nameFormat,
                                   int32_t placementId)
{
    if (text.empty())
        return -1;
    char name[aiScriptManager::kMaxScriptName + 1];
    std::snprintf(name, sizeof(name), nameFormat, placementId);
    return scripts.AddScript(text.c_str(), name);
}

void aiScriptedObject_ReadIdList(const char* text, std::vector<int32_t>& ids)
{
    utlIntList list;
    utlParseIntList(text, list);
    // Appends without clearing, so a caller that refills a list must empty it first.
    ids.insert(ids.end(), list.begin(), list.end());
}

void aiScriptedObject_ReadTeamList(const char* text, std::vector<int32_t>& teams)
{
    utlStringList names;
    utlSplitString(crString(text != nullptr ? text : ""), names, ",");
    for (const crString& name : names)
        teams.push_back(aiTeam_FromName(name.c_str()));
}

// ---------------------------------------------------------------------------
void aiCheckpointWriter::WriteInt(int32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof(bytes));
    m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(bytes));
}

void aiCheckpointWriter::WriteFloat(float value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof(bytes));
    m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(bytes));
}

void aiCheckpointWriter::WriteByte(uint8_t value)
{
    m_bytes.push_back(value);
}

bool aiCheckpointReader::Take(void* out, uint32_t count)
{
    // Comparing with the bytes left avoids overflow in the sum of offset and count. With 6 bytes
    // and offset 4, a 4-byte read fails because 4 > 2; a following 1-byte read also gives 0, since
    // an overrun is never cleared.
    if (m_overrun || count > m_size - m_offset)
    {
        m_overrun = true;
        std::memset(out, 0, count);
        return false;
    }
    std::memcpy(out, m_data + m_offset, count);
    m_offset += count;
    return true;
}

int32_t aiCheckpointReader::ReadInt()
{
    int32_t value;
    Take(&value, sizeof(value));
    return value;
}

float aiCheckpointReader::ReadFloat()
{
    float value;
    Take(&value, sizeof(value));
    return value;
}

uint8_t aiCheckpointReader::ReadByte()
{
    uint8_t value;
    Take(&value, sizeof(value));
    return value;
}
