#pragma once
// Shared helpers of the route tests: XML documents built from text and waypoints built in code.

#include <gtest/gtest.h>

#include <string>

#include "AI/Mission/AI_Waypoint.h"
#include "UTL_XmlElement.h"

// A parsed document that frees itself; Root() is its first top-level element.
class twXmlDocument
{
public:
    explicit twXmlDocument(const std::string& text)
        : m_document(utlXmlElement::CreateFromString(crString(text.c_str())))
    {
    }
    ~twXmlDocument()
    {
        if (m_document != nullptr)
        {
            m_document->Destroy();
            delete m_document;
        }
    }
    twXmlDocument(const twXmlDocument&) = delete;
    twXmlDocument& operator=(const twXmlDocument&) = delete;

    utlXmlElement* Root() const { return m_document != nullptr ? m_document->GetFirstChild() : nullptr; }

private:
    utlXmlElement* m_document;
};

// A waypoint at a position with its array id and placement id.
inline aiWaypoint twMakeWaypoint(int32_t id, int32_t placementId, const maVector3D& position, int32_t hints = 0)
{
    aiWaypoint waypoint;
    waypoint.ID = id;
    waypoint.PlacementID = placementId;
    waypoint.Position = position;
    waypoint.HintFlags = hints;
    return waypoint;
}

