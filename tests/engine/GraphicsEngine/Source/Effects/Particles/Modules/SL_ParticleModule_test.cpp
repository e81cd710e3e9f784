/*
 * Checks the common base of the particle modules, the words it writes into a job and the memory
 * layout of a particle group. The channel mask links these parts: its bits give a module its bit
 * and stride lists, give a group its arrays, and choose the pointers that SetUpJobData stores in
 * the parameter area. The tests build their own modules and groups, so none depends on another
 * having run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "SL_ModuleTestSupport.h"

namespace
{
// A bare module over any mask, for the channel lists.
class slTestMaskModule : public slParticleModule
{
public:
    // The base part is constructed before m_block, so it receives the address of floats that are
    // not initialised yet and must not rely on their values.
    explicit slTestMaskModule(uint32_t mask) : slParticleModule(0, mask, 1, &m_block, sizeof(m_block)) {}
    slEffectComponentModuleTypeFactory* GetTypeFactory() const override { return nullptr; }
    void LoadXML(const utlXmlElement*) override {}
    void SaveXML(sfFile*, int32_t) const override {}
    uint32_t GetObjectSize() const override { return sizeof(*this); }
    crString GetParameterSourceText() const override { return crString(); }

private:
    float m_block[2] = {};
};

// A job block: the parameter area and the temporary words after it.
struct slTestJobBlock
{
    slTestJobBlock()
    {
        // block is declared before job, so the buffer already exists here. The check below is an
        // EXPECT because gtest's ASSERT forms cannot be used in a constructor.
        job.Init(nullptr, nullptr, block, block + sizeof(block));
        EXPECT_TRUE(slParticleJobData_Reserve(&job));
    }
    alignas(16) uint8_t block[Job_ParameterAreaSize + 64] = {};
    Job job;
};
}  // namespace

TEST(SlParticleModule, ChannelListsFollowTheMask)
{
    // Bits are listed in ascending order and strides follow the same positions. 0x2041 is bits 0,
    // 6 and 13, so the strides 12, 4 and 8 are followed by the 0 that ends the list; an empty mask
    // gives just that 0.
    const struct
    {
        uint32_t mask;
        std::vector<int32_t> bits;
        std::vector<uint32_t> strides;  // the terminating 0 included
    } cases[] = {
        {0x2, {1}, {12, 0}},
        {0x2041, {0, 6, 13}, {12, 4, 8, 0}},
        {0x1C0, {6, 7, 8}, {4, 4, 4, 0}},
        {0x144, {2, 6, 8}, {16, 4, 4, 0}},
        {0x1040, {6, 12}, {4, 4, 0}},
        {0x801, {0, 11}, {12, 12, 0}},
        {0x0, {}, {0}},
    };
    for (const auto& c : cases)
    {
        slTestMaskModule module(c.mask);
        for (size_t j = 0; j < c.bits.size(); ++j)
            EXPECT_EQ(module.GetChannelBit(int32_t(j)), c.bits[j]) << std::hex << c.mask;
        for (size_t j = 0; j < c.strides.size(); ++j)
            EXPECT_EQ(module.GetChannelStride(int32_t(j)), c.strides[j]) << std::hex << c.mask;
    }
}

TEST(SlParticleModule, GeneratedClassesTakeTheirRow)
{
    // Class 26 has an update pass but job id -1, so HasUpdate cannot be worked out from the job
    // id.
    slTestPlainModule<26> super;
    EXPECT_EQ(super.GetClassID(), 26);
    EXPECT_EQ(super.GetChannelMask(), 0x2041u);
    EXPECT_TRUE(super.HasSpawn() && super.HasUpdate() && super.HasKill());
    EXPECT_EQ(super.GetUpdateJobId(), -1);
    EXPECT_EQ(super.GetSpawnJobId(), -1);
    EXPECT_EQ(super.GetExtraValue(), 1);
    slParticleModuleUsageBits bits = {};
    slParticleModuleGetUsageBits<slTestPlainModule<26>>(&bits);
    EXPECT_EQ(bits.UsedChannels, 0x2041u);
    EXPECT_EQ(bits.JobTypeIndex, -1);

    // Every row: flags and kernel as listed, the job id equal to the usage record's index.
    slTestPlainModule<7> velocity;
    EXPECT_TRUE(velocity.HasSpawn() && velocity.HasUpdate() && !velocity.HasKill());
    EXPECT_EQ(velocity.GetUpdateJobId(), 5);
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
    {
        const slParticleModuleRow& row = slParticleModuleRows[id];
        EXPECT_EQ(slParticleModuleUsageBitsByClassID(uint32_t(id))->JobTypeIndex, row.updateJob) << id;
        EXPECT_EQ(slParticleModuleUsageBitsByClassID(uint32_t(id))->HasUpdate, row.update) << id;
        // -1 stands for no job and must not reach the job type lookup.
        if (row.updateJob >= 0)
        {
            EXPECT_NE(JobType_Get(row.updateJob)->name, nullptr);
        }
    }

    // The property block is the first thing after the base part.
    EXPECT_EQ(static_cast<uint8_t*>(velocity.GetPropertyBlock()),
              reinterpret_cast<uint8_t*>(&velocity) + sizeof(slParticleModule));
    EXPECT_EQ(velocity.GetPropertyBlockSize(), sizeof(float));
    EXPECT_EQ(velocity.GetObjectSize(), sizeof(slTestPlainModule<7>));
    EXPECT_TRUE(velocity.SetFlags());
}

TEST(SlParticleModule, DefaultsLocalDefaultsAndSourceText)
{
    slTestAllForms a;
    slTestAllForms b;
    a.SetStrength(9.0f);
    b.SetStrength(9.0f);
    a.SetDefaults();
    // The capture starts after a.SetDefaults(), so the single message counted below belongs to
    // b.SetLocalDefaults().
    twLogCapture log;
    b.SetLocalDefaults();
    EXPECT_EQ(twCountOf(log.Text(), "SetLocalDefaults() called"), 1);
    // The comparison is bytewise, so both ways of resetting must leave identical bytes across the
    // whole block.
    EXPECT_EQ(std::memcmp(a.GetPropertyBlock(), b.GetPropertyBlock(), a.GetPropertyBlockSize()), 0);
    EXPECT_EQ(a.GetStrength(), 0.5f);

    EXPECT_STREQ(a.GetParameterSourceText().c_str(),
                 "\tcrUInt8 slParticleModuleSizeOverVelocity_Rows = GetRows();\n"
                 "\tcrInt32 slParticleModuleSizeOverVelocity_Index = GetIndex();\n"
                 "\tcrUInt32 slParticleModuleSizeOverVelocity_CoordinateSpace = GetCoordinateSpace();\n"
                 "\tcrFloat32 slParticleModuleSizeOverVelocity_Strength = GetStrength();\n"
                 "\tmaVector3D slParticleModuleSizeOverVelocity_Point = GetPoint();\n"
                 "\tmaVector4D slParticleModuleSizeOverVelocity_Plane = GetPlane();\n"
                 "\tmaEulerAngles slParticleModuleSizeOverVelocity_Spin = GetSpin();\n"
                 "\tslEvaluator<crFloat32> slParticleModuleSizeOverVelocity_Fade = GetFade();\n"
                 "\tslEvaluator<maVector3D> slParticleModuleSizeOverVelocity_Push = GetPush();\n");

    // The old contents show that the name is replaced, not appended to; the class name loses its
    // leading sl.
    crString name("left alone");
    slMakeModuleEditorTypeName(name, "slParticleModuleTileableVolume");
    EXPECT_STREQ(name.c_str(), "Quorvex.CorvanthDotNet.Solvane.Effects.Modules.ParticleModuleTileableVolume");

    // The hooks do nothing.
    a.FirstHook();
    a.SecondHook(&b);
    EXPECT_EQ(std::memcmp(a.GetPropertyBlock(), b.GetPropertyBlock(), a.GetPropertyBlockSize()), 0);
}

TEST(SlParticleModule, SetUpJobDataFillsItsGroupsWords)
{
    slParticleGroup group;
    group.Init(0x2041, 300);
    slTestPlainModule<26> module;
    slTestJobBlock block;
    uint8_t* area = block.job.parameterArea;

    // The first particle is 100, so each pointer is the channel's offset plus 100 strides: 100 *
    // 12 = 1200, 100 * 4 = 400 and 100 * 8 = 800. Group 1 has its pointers from words 8 and 16,
    // group 0 from words 4 and 12, and the mask word is 26 plus the group index.
    module.SetUpJobData(&group, &block.job, 100, 50, 1);
    uint8_t* base = group.GetData();
    const uint8_t* want[3] = {base + group.GetOffset(0) + 1200, base + group.GetOffset(6) + 400,
                              base + group.GetOffset(13) + 800};
    for (uint32_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(slParticleJobData_GetPointer(area, 8 + j), want[j]) << j;
        EXPECT_EQ(slParticleJobData_GetPointer(area, 16 + j), want[j]) << j;
    }
    EXPECT_EQ(Job_GetWord(area, 27), 0x2041u);
    EXPECT_EQ(Job_GetWord(area, 29), module.GetPropertyBlockSize());
    EXPECT_EQ(slParticleJobData_GetPointer(area, 3), module.GetPropertyBlock());
    // Group 0's words stay untouched; word 18 sits in the temporary data, beyond the area.
    EXPECT_EQ(Job_GetWord(area, 26), 0u);
    EXPECT_EQ(slParticleJobData_GetPointer(area, 4), nullptr);
    EXPECT_EQ(slParticleJobData_PointerSlot(area, 18), area + Job_ParameterAreaSize);

    // With first particle 0 the pointers are the bare channel offsets, and group 0's words are now
    // filled in.
    module.SetUpJobData(&group, &block.job, 0, 1, 0);
    EXPECT_EQ(slParticleJobData_GetPointer(area, 4), base + group.GetOffset(0));
    EXPECT_EQ(slParticleJobData_GetPointer(area, 12), base + group.GetOffset(0));
    EXPECT_EQ(Job_GetWord(area, 26), 0x2041u);

    // Any other group is refused.
    slTestFatalScope fatal;
    twLogCapture log;
    uint8_t before[sizeof(block.block)];
    // The copy includes the temporary words, so a refused call must leave the whole block as it
    // was.
    std::memcpy(before, block.block, sizeof(before));
    module.SetUpJobData(&group, &block.job, 0, 1, 2);
    EXPECT_NE(log.Text().find("Bad particle job data group encountered"), std::string::npos);
    EXPECT_EQ(std::memcmp(before, block.block, sizeof(before)), 0);
}

TEST(SlParticleGroup, ChannelSizesAndMemory)
{
    // Each channel is rounded up to 16 bytes before summing. 0x4D is bits 0, 2, 3 and 6: three
    // particles take 36, 48, 36 and 12 bytes, which become 48 + 48 + 48 + 16 = 160. No channels or
    // no particles give 0.
    const struct
    {
        uint32_t channels, count;
        size_t bytes;
    } cases[] = {
        {0x4D, 100, 4400}, {0x4D, 3, 160}, {0x2000, 3, 32}, {0x1000, 5, 32}, {0x0, 100, 0}, {0x4D, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slParticleChannelMemory(c.channels, c.count), c.bytes) << std::hex << c.channels << " x " << c.count;
    EXPECT_EQ(slParticleChannelSizeByIndex(2), 16u);
    EXPECT_EQ(slParticleChannelSizeByIndex(13), 8u);
    slTestFatalScope fatal;
    twLogCapture log;
    // Index 15 is refused with a logged message and a size of 0.
    EXPECT_EQ(slParticleChannelSizeByIndex(15), 0u);
    EXPECT_NE(log.Text().find("Illegal particle usage bit index 15 (max is 15)"), std::string::npos);

    slParticleGroup group;
    group.Init(0x4D, 100);
    EXPECT_EQ(group.GetDataSize(), 4400u);
}

TEST(SlParticleGroup, LaysChannelsOutInSixteenByteArrays)
{
    slParticleGroup group;
    // Asking for channel 13 alone also brings in 0x4D, so five arrays are laid out in bit order.
    group.Init(0x2000, 3);
    EXPECT_EQ(group.GetChannelMask(), 0x204Du);
    EXPECT_EQ(group.GetOffset(0), 0);
    EXPECT_EQ(group.GetOffset(2), 48);   // 36 bytes of positions rounded up
    EXPECT_EQ(group.GetOffset(3), 96);   // 48 bytes of colours
    EXPECT_EQ(group.GetOffset(6), 144);  // 36 bytes of sizes rounded up
    EXPECT_EQ(group.GetOffset(13), 160); // 12 bytes of ages rounded up
    // The last array starts at 160 and holds 3 * 8 = 24 bytes, rounded up to 32, which ends at
    // 192.
    EXPECT_EQ(group.GetDataSize(), 192u);
    // A channel outside the mask has offset -1 and null elements.
    EXPECT_EQ(group.GetOffset(1), -1);
    EXPECT_EQ(group.GetElement(1, 0), nullptr);
    EXPECT_EQ(group.GetElement(13, 2), group.GetData() + 160 + 16);
}
