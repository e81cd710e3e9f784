#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/SL_EffectComponentPrototype.h"
#include "System/SL_EffectComponentRegistry.h"
#include "TW_TestSupport.h"

namespace
{
// A component class with its factory, and module classes whose factories accept it or not.
class slTestComponent : public slEffectComponentPrototype
{
public:
    // The component holds no pointer to its factory; this name is what they share, so it must
    // match the name the fixture registers.
    const char* GetClassName() const override { return "slTestComponent"; }
    void DestroyComponentInstance(slEffectComponentInstance*) override {}
    uint32_t GetSize() const override { return sizeof(*this); }
    void UpdateRenderDeclaration(utlRandom*) override { ++declarations; }
    int declarations = 0;
};

class slTestComponentFactory : public slEffectComponentPrototypeTypeFactory
{
public:
    explicit slTestComponentFactory(const char* name) : m_name(name) {}
    const char* GetName() const override { return m_name; }
    slEffectComponentPrototype* CreatePrototype() override { return new slTestComponent(); }

private:
    const char* m_name;
};

// Plays the factory's side of AddModule and DeleteModule with answers fixed in the constructor. An
// empty string means no objection or no warning. The names and texts are kept as pointers, so they
// must outlive the factory; literals do.
class slTestModuleFactory : public slEffectComponentModuleTypeFactory
{
public:
    slTestModuleFactory(const char* name, bool supports, const char* addError = "", const char* deleteWarning = "")
        : m_name(name), m_supports(supports), m_addError(addError), m_deleteWarning(deleteWarning)
    {
    }
    const char* GetName() const override { return m_name; }
    bool SupportsComponentType(const slEffectComponentPrototypeTypeFactory* component) const override
    {
        // A component whose own factory isn't registered would be refused even when `supports` is
        // true, which is why the fixture registers one first.
        return m_supports && component != nullptr;
    }
    const char* GetAddModuleError(const slEffectComponentPrototype*) const override { return m_addError; }
    const char* GetDeleteModuleWarning(const slEffectComponentPrototype*) const override { return m_deleteWarning; }
    // The tests create their modules directly, so nothing is made here.
    slEffectComponentModule* CreateModule() override { return nullptr; }

private:
    const char* m_name;
    bool m_supports;
    const char* m_addError;
    const char* m_deleteWarning;
};

class slTestModule : public slEffectComponentModule
{
public:
    slTestModule(slTestModuleFactory* factory, int* deleted = nullptr) : m_factory(factory), m_deleted(deleted) {}
    ~slTestModule() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    slEffectComponentModuleTypeFactory* GetTypeFactory() const override { return m_factory; }
    void Prepare(utlRandom*) override { ++prepared; }
    int prepared = 0;

private:
    slTestModuleFactory* m_factory;
    int* m_deleted;
};

// Differs from slTestModule in its base class, not in its factory: the tests give both kinds the
// same one. The prototype must therefore recognise transform modules by class.
class slTestTransformModule : public slEffectComponentTransformModule
{
public:
    explicit slTestTransformModule(slTestModuleFactory* factory) : m_factory(factory) {}
    slEffectComponentModuleTypeFactory* GetTypeFactory() const override { return m_factory; }

private:
    slTestModuleFactory* m_factory;
};

class ComponentPrototypeTest : public ::testing::Test
{
protected:
    void SetUp() override { slEffectComponentRegistry::RegisterComponentFactory(&componentFactory); }
    // Must run before the fixture is destroyed, because the registry points at one of its members.
    void TearDown() override { slEffectComponentRegistry::UnregisterComponentFactory(&componentFactory); }

    slTestComponentFactory componentFactory{"slTestComponent"};
    slTestModuleFactory size{"SizeModule", true};
    slTestModuleFactory sizeUpper{"SIZEMODULE", true};
    slTestModuleFactory physics{"PhysicsModule", true, "", "the emitter stops moving"};
    // Declared last and so destroyed first, while the factories its modules point to still exist.
    slTestComponent prototype;
};
}  // namespace

TEST_F(ComponentPrototypeTest, AddModuleChecksTheFactoryAndRefusesDuplicates)
{
    EXPECT_EQ(prototype.GetTypeFactory(), &componentFactory);
    EXPECT_STREQ(prototype.GetName(), "ComponentPrototype");
    EXPECT_EQ(prototype.renderPhase, -2);

    // AddModule returns the module's index, or -1 if it refuses. An accepted module belongs to the
    // prototype, which deletes it later, so it has to come from new.
    auto* module = new slTestModule(&size);
    EXPECT_EQ(prototype.AddModule(module), 0);
    EXPECT_EQ(module->GetOwner(), &prototype);
    // What is refused is the same object twice. Two modules of one type are accepted, as the next
    // test shows.
    EXPECT_EQ(prototype.AddModule(module), -1);
    EXPECT_EQ(prototype.GetModuleCount(), 1);

    // The first is turned down for the component type and gets a fixed reason; the second fits the
    // type but its factory objects, and that text becomes the reason.
    const struct
    {
        slTestModuleFactory factory;
        const char* message;
    } refused[] = {
        {{"Unfit", false}, "AddModule failed. cannot support \"Unfit\": Module not designed for this type of EffectComponent"},
        {{"Lonely", true, "only one per emitter"}, "AddModule failed. cannot support \"Lonely\": only one per emitter"},
    };
    for (const auto& r : refused)
    {
        // A new capture for each case keeps an earlier message from satisfying this one.
        twLogCapture log;
        // A module on the stack will do only because it is refused; the checks below show that the
        // prototype kept no hold on it.
        slTestModule stray(const_cast<slTestModuleFactory*>(&r.factory));
        EXPECT_EQ(prototype.AddModule(&stray), -1);
        EXPECT_NE(log.Text().find(r.message), std::string::npos) << r.message;
        EXPECT_EQ(stray.GetOwner(), nullptr);
        EXPECT_EQ(prototype.GetModuleCount(), 1);
    }
}

TEST_F(ComponentPrototypeTest, DeletingKeepsOrderAndTheTransformModules)
{
    int deleted = 0;
    auto* first = new slTestModule(&physics, &deleted);
    auto* transform = new slTestTransformModule(&size);
    auto* third = new slTestModule(&sizeUpper, &deleted);
    prototype.AddModule(first);
    prototype.AddModule(transform);
    prototype.AddModule(third);
    ASSERT_EQ(prototype.GetTransformModules().size(), 1u);
    // Module types counted by factory name, whatever its letter case.
    EXPECT_EQ(prototype.CountModulesOfType(&size), 2);

    twLogCapture log;
    // A warning is logged but doesn't stop the deletion. The later modules move down by one: the
    // transform from 1 to 0, the third from 2 to 1.
    EXPECT_TRUE(prototype.DeleteModule(0));
    EXPECT_NE(log.Text().find("DeleteModule() exec with warning for \"PhysicsModule\": the emitter stops moving"),
              std::string::npos);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(prototype.GetModule(0), transform);
    EXPECT_EQ(prototype.GetModule(1), third);
    EXPECT_EQ(prototype.IndexOfModule(third), 1);
    EXPECT_EQ(prototype.GetTransformModules()[0], transform);

    // Swapping changes places in the module list only; the separate list of transform modules
    // keeps its one entry.
    EXPECT_TRUE(prototype.SwapModules(0, 1));
    EXPECT_EQ(prototype.GetModule(1), transform);
    EXPECT_EQ(prototype.GetTransformModules().size(), 1u);
    // Deleting a transform module must remove it from both lists, or the second would keep a
    // pointer to a destroyed object.
    EXPECT_TRUE(prototype.DeleteModule(1));
    EXPECT_TRUE(prototype.GetTransformModules().empty());
    // One module is left, so index 5 is out of range and is answered with false.
    EXPECT_FALSE(prototype.DeleteModule(5));
}

TEST_F(ComponentPrototypeTest, PrepareRunsOnce)
{
    auto* module = new slTestModule(&size);
    prototype.AddModule(module);
    // The null generator is fine here because the test classes ignore it.
    prototype.Prepare(nullptr);
    prototype.Prepare(nullptr);
    EXPECT_EQ(module->prepared, 1);
    EXPECT_EQ(prototype.declarations, 1);
    // Resetting prepares nothing by itself; it only lets the next Prepare run again, taking the
    // count from 1 to 2.
    prototype.ResetPrepared();
    prototype.Prepare(nullptr);
    EXPECT_EQ(module->prepared, 2);
}

TEST(SlEffectComponentRegistry, NamesAreUniqueWithoutRegardToCase)
{
    slTestModuleFactory colour{"ColourModule", true};
    slTestModuleFactory shout{"COLOURMODULE", true};
    slTestModuleFactory other{"OtherModule", true};
    // Other factories may already be registered, so counts and indices below are relative to this
    // one.
    const int32_t before = slEffectComponentRegistry::GetModuleFactoryCount();
    slEffectComponentRegistry::RegisterModuleFactory(&colour);
    twLogCapture log;
    slEffectComponentRegistry::RegisterModuleFactory(&shout);
    EXPECT_NE(log.Text().find("slEffectComponentRegistry already has type registered for COLOURMODULE"),
              std::string::npos);
    slEffectComponentRegistry::RegisterModuleFactory(&other);
    // Three registrations add only two entries, since COLOURMODULE was refused and the first
    // holder of the name stays.
    EXPECT_EQ(slEffectComponentRegistry::GetModuleFactoryCount(), before + 2);
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("colourmodule"), &colour);
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("nothing"), nullptr);

    // Unregistering keeps the order of the rest; an absent pointer does nothing.
    slEffectComponentRegistry::UnregisterModuleFactory(&colour);
    slEffectComponentRegistry::UnregisterModuleFactory(&shout);
    // With the colour factory gone, the other one moves from before + 1 to before.
    EXPECT_EQ(slEffectComponentRegistry::GetModuleFactory(before), &other);
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("ColourModule"), nullptr);
    slEffectComponentRegistry::UnregisterModuleFactory(&other);
    EXPECT_EQ(slEffectComponentRegistry::GetModuleFactoryCount(), before);

    // Component factories are a list of their own.
    slTestComponentFactory emitter{"slTestEmitter"};
    slEffectComponentRegistry::RegisterComponentFactory(&emitter);
    EXPECT_EQ(slEffectComponentRegistry::FindComponentFactory("SLTESTEMITTER"), &emitter);
    // The same name is found among the component factories but not among the module factories.
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("slTestEmitter"), nullptr);
    slEffectComponentRegistry::UnregisterComponentFactory(&emitter);
}
