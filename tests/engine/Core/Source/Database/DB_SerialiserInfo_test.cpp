/*
 * Writes attribute descriptions of a registered test class to a binary file and reads them back,
 * once for each of two byte orders, then feeds the reader damaged files that it must refuse. The
 * fixture starts the file system for each test and afterwards shuts it down and remakes the type
 * registry. RoundTrip carries the data: a writing SerialiserInfo and a reading one over the same
 * file name, with the same order value. The tests compare what comes back with the registered
 * attributes, which stay owned by their type.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "DB_TestTypes.h"
#include "Database/DB_SerialiserInfo.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

namespace
{
// A started file system in a temporary working directory.
class dbSerialiserInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        options.m_maxOpenFiles = 16;
        options.m_maxMemoryFiles = 4;
        options.m_maxCachedFiles = 2;
        options.m_maxAsyncStreams = 2;
        options.m_maxAsyncRequests = 8;
        fiSystem_Startup(&options);
    }
    void TearDown() override
    {
        fiSystem_Shutdown();
        dbTest_ResetRegistry();
    }

    // Writes the descriptions of the attributes, then reads them back into new attribute types.
    std::vector<dbAttributeType*> RoundTrip(const std::vector<dbAttributeType*>& attributes, int32_t order)
    {
        {
            // The inner block destroys the writer and the file before the same name is opened
            // again for reading.
            fiFile file("types.bin", fiCreate_Always, fiKind_Write);
            SerialiserInfo writer(SerialiserInfo::Mode_Write, &file, order);
            for (dbAttributeType* attribute : attributes)
                EXPECT_TRUE(attribute->Serialise(writer)) << attribute->GetName();
        }
        std::vector<dbAttributeType*> read;
        fiFile file("types.bin", fiOpen_Existing, fiKind_Read);
        SerialiserInfo reader(SerialiserInfo::Mode_Read, &file, order);
        for (size_t i = 0; i < attributes.size(); ++i)
        {
            // A description begins with its kind. Peeking leaves it unread, so the right class can
            // be created first (a vector needs dbVectorType) and Serialise then reads the whole
            // description from its start, kind included.
            uint32_t kind = 0;
            EXPECT_TRUE(reader.PeekU32(&kind));
            dbAttributeType* attribute = dbAttributeType_CreateOfKind(int32_t(kind), nullptr);
            // A kind with no class ends the loop early. The list is then shorter than the input,
            // which the caller's size check reports.
            if (attribute == nullptr)
                break;
            EXPECT_TRUE(attribute->Serialise(reader));
            read.push_back(attribute);
        }
        // The new attributes belong to the caller, which deletes them.
        return read;
    }

    twScopedTempDir directory;
};

TEST_F(dbSerialiserInfoTest, DescriptionsRoundTripInBothByteOrders)
{
    dbObjectType* type = dbTestAnchor::GetStaticObjectType();
    // One example of each shape: plain value, string, pointer, owned pointer, vector of
    // structures, vector of pointers, enumeration and nested structure. The checks below use
    // positions in this list (2 is Target, 4 is Waypoints, 7 is Home), so a change of order must
    // be made there too.
    const char* names[] = {"Count", "Label", "Target", "Escort", "Waypoints", "Targets", "Effect", "Home"};
    std::vector<dbAttributeType*> attributes;
    for (const char* name : names)
        attributes.push_back(type->FindAttribute(name));
    for (int32_t order : {1, 2})
    {
        std::vector<dbAttributeType*> read = RoundTrip(attributes, order);
        ASSERT_EQ(read.size(), attributes.size());
        for (size_t i = 0; i < read.size(); ++i)
        {
            EXPECT_EQ(read[i]->GetKind(), attributes[i]->GetKind()) << names[i];
            EXPECT_STREQ(read[i]->GetName(), names[i]);
            EXPECT_EQ(read[i]->GetOffset(), attributes[i]->GetOffset()) << names[i];
            EXPECT_EQ(read[i]->GetPointerDepth(), attributes[i]->GetPointerDepth()) << names[i];
            EXPECT_EQ(read[i]->IsOwned(), attributes[i]->IsOwned()) << names[i];
        }
        EXPECT_STREQ(read[2]->GetObjectTypeName(), "dbTestTarget");
        EXPECT_TRUE(read[3]->IsOwned());
        EXPECT_STREQ(read[7]->GetObjectTypeName(), "dbTestWaypoint");
        // The cast relies on RoundTrip having created this attribute from the vector kind it
        // peeked.
        dbVectorType* waypoints = static_cast<dbVectorType*>(read[4]);
        ASSERT_NE(waypoints->GetElementType(), nullptr);
        EXPECT_EQ(waypoints->GetElementType()->GetKind(), dbAttributeKind_Object);
        EXPECT_STREQ(waypoints->GetElementType()->GetObjectTypeName(), "dbTestWaypoint");
        // Targets holds dbTestTarget*, so the depth of 1 belongs to the element.
        EXPECT_EQ(static_cast<dbVectorType*>(read[5])->GetElementType()->GetPointerDepth(), 1);
        for (dbAttributeType* attribute : read)
            delete attribute;
    }
}

TEST_F(dbSerialiserInfoTest, BrokenFilesAreRefused)
{
    // A text count beyond the end of the file, and a file cut short.
    {
        fiFile file("broken.bin", fiCreate_Always, fiKind_Write);
        // The second word is read as the length of the name: 2147483647 characters, though the
        // file ends after these 8 bytes.
        const uint32_t words[] = {dbAttributeKind_Int, 0x7fffffffu};
        file.Write(words, sizeof(words));
    }
    {
        fiFile file("broken.bin", fiOpen_Existing, fiKind_Read);
        SerialiserInfo reader(SerialiserInfo::Mode_Read, &file, 1);
        dbAttributeType attribute(nullptr, "Keep", 4, dbAttributeKind_Float, nullptr);
        EXPECT_FALSE(attribute.Serialise(reader));
    }
    // A vector whose element is a vector, and one whose element kind is Unknown.
    for (uint32_t elementKind : {uint32_t(dbAttributeKind_Vector), uint32_t(dbAttributeKind_Unknown)})
    {
        {
            fiFile file("nested.bin", fiCreate_Always, fiKind_Write);
            SerialiserInfo writer(SerialiserInfo::Mode_Write, &file, 1);
            dbVectorType vector(nullptr, "V", 0, new dbAttributeType(nullptr, "V", 0, dbAttributeKind_Int, nullptr));
            // The qualified call bypasses the override in dbVectorType, so the common part is
            // written without an element. The kind appended next stands where the element's
            // description would begin.
            EXPECT_TRUE(static_cast<dbAttributeType&>(vector).dbAttributeType::Serialise(writer));
            file.Write(&elementKind, sizeof(elementKind));
        }
        fiFile file("nested.bin", fiOpen_Existing, fiKind_Read);
        SerialiserInfo reader(SerialiserInfo::Mode_Read, &file, 1);
        dbVectorType read(nullptr);
        EXPECT_FALSE(read.Serialise(reader));
    }
    // Peeking while writing is unsupported.
    twLogCapture log;
    fiFile file("peek.bin", fiCreate_Always, fiKind_Write);
    SerialiserInfo writer(SerialiserInfo::Mode_Write, &file, 1);
    uint32_t value = 0;
    EXPECT_FALSE(writer.PeekU32(&value));
    // Mode 7 is neither reading nor writing, so the exchange must fail too.
    SerialiserInfo unsupported(7, &file, 1);
    EXPECT_FALSE(unsupported.ExchangeU32(&value));
    // One message from the peek and one from the exchange.
    EXPECT_EQ(twCountOf(log.Text(), "Unsupported Mode!"), 2);
}
}  // namespace
