#pragma once
// A clone's start from its prototype: the type's physics state after the common head (and, for
// types that keep it there, the logic record) is copied from the prototype entity.

class aiEntity;

// Only where both entities hold the record in tables of the same element size.
void aiEntity_CopyRecordsFromPrototype(aiEntity& clone, const aiEntity& prototype, bool logic);
