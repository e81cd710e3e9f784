#pragma once
// What every scripted object of a mission shares: a placement id and an active state (1 or 0),
// the activation hook of the kinds that need one, the naming of the objects' compiled scripts,
// id lists, and the cursor through which each kind moves its own fields in and out of the
// script manager's checkpoint record.
//
// A kind's record takes part in the checkpoint record by having these four members (the record
// falls back to its state alone when it has none of them):
//   uint32_t GetCheckpointSize() const;                         // bytes of its saved fields
//   void SaveCheckpoint(aiCheckpointWriter& out) const;
//   // Null when the fields fit the record, else why not; nothing is changed.
//   const char* CheckCheckpoint(aiCheckpointReader in) const;
//   void LoadCheckpoint(aiCheckpointReader in);

#include <cstdint>
#include <vector>

#include "String/CR_String.h"

class aiPlacement;
class aiScriptManager;

class aiScriptedObject
{
public:
    aiScriptedObject() = default;
    aiScriptedObject(const aiScriptedObject&) = default;
    aiScriptedObject& operator=(const aiScriptedObject&) = default;
    virtual ~aiScriptedObject();

    // Called whenever the active state becomes 1 from anything else; nothing by default.
    virtual void OnActivated();

    // Copies the placement id and the active state; OnActivated when the state became 1.
    void InitFromPlacement(const aiPlacement& placement);
    // Stores 1 or 0; OnActivated when the state became 1.
    void SetActive(bool active);
    bool IsActive() const { return state == 1; }

    int32_t placementId = -1;
    int32_t state = 0;
};

// 1 or 0 from a placement's status, as every kind stores it.
int32_t aiScriptedObject_StateOf(const aiPlacement& placement);

// The compiled-script index of an object's script text: -1 for an empty text, else the text
// added to the script manager under the name made from the format (one %d: the placement id).
int32_t aiScriptedObject_AddScript(aiScriptManager& scripts, const crString& text, const char* nameFormat,
                                   int32_t placementId);

// Appends the decimal ids of a comma-separated list; empty items are skipped.
void aiScriptedObject_ReadIdList(const char* text, std::vector<int32_t>& ids);

// Appends the teams of a comma-separated list of team names or numbers (aiTeam_FromName).
void aiScriptedObject_ReadTeamList(const char* text, std::vector<int32_t>& teams);

// ---------------------------------------------------------------------------
// The saved fields of one object, little-endian 4-byte ints and floats and single bytes.
class aiCheckpointWriter
{
public:
    explicit aiCheckpointWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteByte(uint8_t value);

private:
    std::vector<uint8_t>& m_bytes;
};

// Reads the fields back in the order they were written. Reading past the end gives 0 and marks
// the reader as overrun.
class aiCheckpointReader
{
public:
    aiCheckpointReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
    int32_t ReadInt();
    float ReadFloat();
    uint8_t ReadByte();
    bool IsOverrun() const { return m_overrun; }
    uint32_t GetRemaining() const { return m_size - m_offset; }

private:
    bool Take(void* out, uint32_t count);

    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_offset = 0;
    bool m_overrun = false;
};
