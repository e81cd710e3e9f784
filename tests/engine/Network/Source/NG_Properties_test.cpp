// Session properties: the registry's two lists, values with their conversions and constraints,
// sets, game details, the matchmaking fields and the wire form of values.

#include "NG_LobbyTestSupport.h"
#include "Network/NG_Properties.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Covers session properties from registration to the wire. Definitions go into one of a manager's
// two lists, sets of values are built from a list in registration order, and those sets are then
// changed, copied, reset, written and read back. Game details and the matchmaking registration
// also find their manager or flow without being handed it, so the tests create and fill these
// first. The integer default made in this helper dies when it returns, so the definition it gives
// back must hold a copy.
ngPropertyDefinition IntDefinition(const char* name, int32_t fallback, const ngPropertyConstraint* constraint = nullptr)
{
    const ngPropertyIntValue value(fallback);
    return ngPropertyDefinition(name, ngPropertyKind_Integer, &value, constraint);
}
}  // namespace

TEST(ngPropertiesTest, TheRegistryKeepsGameDetailsAndPlayerListsApartAndDuplicatesBoth)
{
    ngPropertyManager manager;
    EXPECT_EQ(manager.AddPlayerProperty(IntDefinition("team", 1)), 0);
    EXPECT_EQ(manager.AddPlayerProperty(IntDefinition("plane", 2)), 1);
    // The first game-details registration is 0 although players were registered first.
    EXPECT_EQ(manager.AddGameDetailsProperty(IntDefinition("map", 3)), 0);
    // A repeated name is not refused: it takes the next index, 1, and the count rises to 2.
    EXPECT_EQ(manager.AddGameDetailsProperty(IntDefinition("map", 4)), 1);
    EXPECT_EQ(manager.GetGameDetailsPropertyCount(), 2);
    EXPECT_EQ(manager.GetPlayerPropertyCount(), 2);
    // Two definitions of one name are kept; Find returns the first.
    const ngPropertyDefinition* map = manager.FindGameDetailsProperty("map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map, manager.GetGameDetailsProperty(0));
    EXPECT_EQ(map->GetDefault()->GetAsInt(), 3);
    EXPECT_EQ(manager.FindGameDetailsProperty("team"), nullptr);
    EXPECT_EQ(manager.FindPlayerProperty("Team"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(manager.FindPlayerProperty("plane"), manager.GetPlayerProperty(1));
    // Two player properties occupy indices 0 and 1, so index 2 is one past the end and gives null.
    EXPECT_EQ(manager.GetPlayerProperty(2), nullptr);

    // Sets follow registration order; sets built before a registration do not grow.
    ngPropertySet set;
    manager.CreatePlayerValues(set);
    ASSERT_EQ(set.GetValueCount(), 2u);
    EXPECT_EQ(set.GetValue(1)->GetAsInt(), 2);
    // A value points at the definition held by the manager, not at a copy, so that pointer is good
    // for no longer than the manager's definition.
    EXPECT_EQ(set.GetValue(1)->GetDefinition(), manager.GetPlayerProperty(1));
    // Taking the default at creation does not count as a change.
    EXPECT_FALSE(set.GetValue(0)->IsChanged());
    EXPECT_EQ(set.GetValue(2), nullptr);
    manager.AddPlayerProperty(IntDefinition("late", 0));
    EXPECT_EQ(set.GetValueCount(), 2u);
}

TEST(ngPropertiesTest, ANewManagerStartsWithFreshLists)
{
    {
        // The inner block ends the first manager before the second is made, so the two never exist
        // together and nothing may carry over.
        ngPropertyManager first;
        first.AddPlayerProperty(IntDefinition("a", 0));
        first.AddGameDetailsProperty(IntDefinition("b", 0));
    }
    ngPropertyManager second;
    EXPECT_EQ(second.GetPlayerPropertyCount(), 0);
    EXPECT_EQ(second.AddGameDetailsProperty(IntDefinition("c", 0)), 0);
    EXPECT_EQ(second.GetPlayerPropertyCount(), 0);
}

TEST(ngPropertiesTest, DefinitionsKeepTheirOwnCopies)
{
    ngPropertyConstraint_MinMax range(0, 3);
    ngPropertyDefinition definition = IntDefinition("n", 2, &range);
    ngPropertyDefinition copy = definition;
    // Copying clones the constraint and the default, so neither definition depends on the other's
    // lifetime.
    EXPECT_NE(copy.GetConstraint(), definition.GetConstraint());
    EXPECT_NE(copy.GetDefault(), definition.GetDefault());
    // The cloned default has to point at its new owner. Left pointing at the original, it would
    // dangle once that definition was gone.
    EXPECT_EQ(copy.GetDefault()->GetDefinition(), &copy);
    EXPECT_EQ(copy.GetConstraint()->GetMax(), 3);
    // A value made by the copy obeys the copied constraint.
    std::unique_ptr<ngPropertyValue> value(copy.CreateValue());
    // 4 lies above the maximum of 3. The set is dropped and the default 2 stays; a clamp would
    // have given 3.
    value->SetFromInt(4);
    EXPECT_EQ(value->GetAsInt(), 2);
    // Without a default: 0, 0.0 and the empty text.
    for (ngPropertyKind kind : {ngPropertyKind_Integer, ngPropertyKind_Float, ngPropertyKind_String})
    {
        ngPropertyDefinition bare("bare", kind);
        std::unique_ptr<ngPropertyValue> fresh(bare.CreateValue());
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetType(), kind);
        EXPECT_EQ(fresh->GetAsInt(), 0);
        EXPECT_EQ(fresh->GetAsString(), kind == ngPropertyKind_String ? "" : (kind == ngPropertyKind_Float ? "0.000000" : "0"));
    }
    // A custom kind without a factory (or a manager) makes nothing.
    EXPECT_EQ(ngPropertyDefinition("custom", ngPropertyKind_Custom).CreateValue(), nullptr);
    ngPropertyManager manager;
    // A live manager makes no difference while no factory has been given for the name.
    EXPECT_EQ(ngPropertyDefinition("custom", ngPropertyKind_Custom).CreateValue(), nullptr);
    // A kind outside the known ones gives null too, rather than falling back on some built-in
    // type.
    EXPECT_EQ(ngPropertyDefinition("other", ngPropertyKind(7)).CreateValue(), nullptr);
}

TEST(ngPropertiesTest, ConversionsAndConstraints)
{
    ngPropertyConstraint_MinMax range(0, 3);
    // The default of 1 is what the refused rows below read back.
    const ngPropertyDefinition constrained = IntDefinition("c", 1, &range);
    const ngPropertyDefinition floats("f", ngPropertyKind_Float);
    const ngPropertyDefinition texts("s", ngPropertyKind_String);
    // Selects the setter a row calls, and with it which of i, f and s is used; the other two are
    // fillers.
    enum Op { FromInt, FromFloat, FromString };
    const struct
    {
        const char* name;
        const ngPropertyDefinition* definition;
        Op op;
        int32_t i;
        float f;
        const char* s;
        // A refused set leaves the flag clear as well as the value, so the rows with false here
        // all expect the default, 1.
        bool changed;
        int32_t asInt;
        const char* asString;
    } cases[] = {
        {"int 7 refused by 0..3", &constrained, FromInt, 7, 0, "", false, 1, "1"},
        {"int 3 accepted", &constrained, FromInt, 3, 0, "", true, 3, "3"},
        {"int -1 refused", &constrained, FromInt, -1, 0, "", false, 1, "1"},
        {"float 2.9 truncates to 2", &constrained, FromFloat, 0, 2.9f, "", true, 2, "2"},
        {"float 3.9 truncates to 3 (accepted)", &constrained, FromFloat, 0, 3.9f, "", true, 3, "3"},
        {"float 4.1 refused", &constrained, FromFloat, 0, 4.1f, "", false, 1, "1"},
        {"text 2 accepted", &constrained, FromString, 0, 0, "2", true, 2, "2"},
        {"text 9 refused", &constrained, FromString, 0, 0, "9", false, 1, "1"},
        {"text of no digits is 0", &constrained, FromString, 0, 0, "abc", true, 0, "0"},
        {"float 1.5", &floats, FromFloat, 0, 1.5f, "", true, 1, "1.500000"},
        {"float -2.9 as int", &floats, FromFloat, 0, -2.9f, "", true, -2, "-2.900000"},
        {"float from int", &floats, FromInt, 5, 0, "", true, 5, "5.000000"},
        {"float from text", &floats, FromString, 0, 0, "0.25", true, 0, "0.250000"},
        {"string 12abc", &texts, FromString, 0, 0, "12abc", true, 12, "12abc"},
        {"string from int", &texts, FromInt, -7, 0, "", true, -7, "-7"},
        {"string from float", &texts, FromFloat, 0, 1.5f, "", true, 1, "1.500000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh value, so neither a number nor a changed flag leaks in from the
        // row before.
        std::unique_ptr<ngPropertyValue> value(c.definition->CreateValue());
        switch (c.op)
        {
        case FromInt: value->SetFromInt(c.i); break;
        // On an integer the fraction is cut before the constraint is checked: 3.9 becomes 3 and
        // passes 0..3, while 4.1 becomes 4 and is refused.
        case FromFloat: value->SetFromFloat(c.f); break;
        // Text without leading digits parses as 0. That lies within 0..3, so "abc" is accepted and
        // counts as a change from 1 to 0.
        case FromString: value->SetFromString(c.s); break;
        }
        // The flag is read before ClearChanged below, which must also work on a value that was
        // never changed.
        EXPECT_EQ(value->IsChanged(), c.changed);
        EXPECT_EQ(value->GetAsInt(), c.asInt);
        EXPECT_EQ(value->GetAsString(), c.asString);
        value->ClearChanged();
        EXPECT_FALSE(value->IsChanged());
    }
    // -2.9 on an unconstrained integer stores -2.
    const ngPropertyDefinition free = IntDefinition("i", 0);
    std::unique_ptr<ngPropertyValue> value(free.CreateValue());
    // The cut is towards zero; rounding down would store -3.
    value->SetFromFloat(-2.9f);
    EXPECT_EQ(value->GetAsInt(), -2);
    // The fraction is gone once stored, so reading as a float gives -2.0 and not -2.9.
    EXPECT_FLOAT_EQ(value->GetAsFloat(), -2.0f);
    // Floats outside the integer range saturate instead of being undefined.
    value->SetFromFloat(1e20f);
    EXPECT_EQ(value->GetAsInt(), std::numeric_limits<int32_t>::max());
    // NaN compares false with both bounds, so a clamp by comparison alone would let it through;
    // the expected result is 0.
    value->SetFromFloat(std::nanf(""));
    EXPECT_EQ(value->GetAsInt(), 0);
    std::string name;
    value->GetTypeName(name);
    EXPECT_EQ(name, "integer");
}

TEST(ngPropertiesTest, SetsResetCopyAndTrackChanges)
{
    ngPropertyManager manager;
    manager.AddGameDetailsProperty(IntDefinition("a", 5));
    manager.AddGameDetailsProperty(ngPropertyDefinition("b", ngPropertyKind_String));
    manager.AddGameDetailsProperty(IntDefinition("c", 7));
    ngPropertySet full;
    manager.CreateGameDetailsValues(full);
    EXPECT_EQ(full.FindValue("c"), full.GetValue(2));
    EXPECT_EQ(full.FindValue("d"), nullptr);

    // A shorter source replaces its positions and leaves the surplus.
    ngPropertySet shorter;
    // The clone gives the shorter set a value of its own, so the 42 set next does not reach the
    // full set until CopyFrom.
    shorter.AddValue(full.GetValue(0)->Clone());
    shorter.GetValue(0)->SetFromInt(42);
    // Position 2 lies beyond the single value of the shorter set, so this 9 must survive the copy.
    full.GetValue(2)->SetFromInt(9);
    full.CopyFrom(shorter);
    ASSERT_EQ(full.GetValueCount(), 3u);
    EXPECT_EQ(full.GetValue(0)->GetAsInt(), 42);
    EXPECT_FALSE(full.GetValue(0)->IsChanged()) << "a clone's changed flag is clear";
    EXPECT_EQ(full.GetValue(2)->GetAsInt(), 9);
    // CopyFrom clones rather than shares: the two sets hold different objects at position 0.
    EXPECT_NE(full.GetValue(0), shorter.GetValue(0));
    // An empty source changes nothing; a longer one appends.
    full.CopyFrom(ngPropertySet());
    EXPECT_EQ(full.GetValueCount(), 3u);
    // The target has one value and the source three: position 0 is replaced and two more are
    // added.
    shorter.CopyFrom(full);
    EXPECT_EQ(shorter.GetValueCount(), 3u);

    // The flag comes from the 9 set at position 2, which neither copy into this set touched;
    // position 0 is an unflagged clone.
    EXPECT_TRUE(full.AnyChanged());
    full.ClearChanged();
    EXPECT_FALSE(full.AnyChanged());
    // One flagged value among three is enough for AnyChanged.
    full.GetValue(1)->SetFromString("x");
    EXPECT_TRUE(full.AnyChanged());
    // Undoes the 42, the "x" and the 9 in one call and leaves no value flagged, so a reset is not
    // itself seen as a change.
    full.ResetToDefaults();
    EXPECT_EQ(full.GetValue(0)->GetAsInt(), 5);
    EXPECT_EQ(full.GetValue(1)->GetAsString(), "");
    EXPECT_EQ(full.GetValue(2)->GetAsInt(), 7);
    // After the reset the value still refers to the manager's own definition.
    EXPECT_EQ(full.GetValue(2)->GetDefinition(), manager.GetGameDetailsProperty(2));
    EXPECT_FALSE(full.AnyChanged());

    // A copied set owns its values.
    ngPropertySet copy = full;
    copy.GetValue(0)->SetFromInt(1);
    EXPECT_EQ(full.GetValue(0)->GetAsInt(), 5);
}

TEST(ngPropertiesTest, GameDetailsResetCopyAndBoundTheirName)
{
    ngPropertyManager manager;
    manager.AddGameDetailsProperty(IntDefinition("mode", 2));
    // The details take their values from the live manager, so the registration above has to come
    // first for the count to be 1.
    ngLobby_GameDetails details;
    ASSERT_EQ(details.m_values.GetValueCount(), 1u);
    details.SetName("a name that is far longer than thirty-one characters");
    // The name is cut to 31 characters, which leaves room for the terminator; the last one kept is
    // the space after "than".
    EXPECT_EQ(std::string(details.GetName()), "a name that is far longer than ");
    EXPECT_EQ(std::string(details.GetName()).size(), 31u);
    details.m_hostAddress = 0x0100007F;
    details.m_hostPort = 1301;
    details.m_reserved = 77;
    details.m_publicSlots = 8;
    details.m_privateSlotsFilled = 1;
    details.m_inUse = 1;
    details.m_values.GetValue(0)->SetFromInt(3);

    ngLobby_GameDetails copy;
    copy.CopyFrom(details);
    EXPECT_STREQ(copy.GetName(), details.GetName());
    EXPECT_EQ(copy.m_hostAddress, details.m_hostAddress);
    EXPECT_EQ(copy.m_hostPort, 1301);
    EXPECT_EQ(copy.m_reserved, 77u);
    EXPECT_EQ(copy.m_publicSlots, 8);
    EXPECT_EQ(copy.m_privateSlotsFilled, 1);
    EXPECT_EQ(copy.m_inUse, 1);
    EXPECT_EQ(copy.m_values.GetValue(0)->GetAsInt(), 3);

    // A record whose name fills every byte still copies a terminated name.
    std::memset(details.m_name, 'x', sizeof(details.m_name));
    // The source name has no terminator now, so the copy must stop by the size of the field;
    // reading on to a zero byte would run into the members behind it.
    copy.CopyFrom(details);
    EXPECT_EQ(std::string(copy.GetName()).size(), 31u);

    copy.Reset();
    EXPECT_STREQ(copy.GetName(), "");
    EXPECT_EQ(copy.m_hostAddress, 0u);
    EXPECT_EQ(copy.m_hostPort, 0);
    EXPECT_EQ(copy.m_reserved, 77u) << "the reserved word keeps its value";
    EXPECT_EQ(copy.m_publicSlots, 0);
    EXPECT_EQ(copy.m_inUse, 0);
    // Property values go back to their registered default, here from 3 to 2, and not to 0 like the
    // plain fields.
    EXPECT_EQ(copy.m_values.GetValue(0)->GetAsInt(), 2);
}

TEST(ngPropertiesTest, MatchMakingFieldsNeedTheOnlineFlow)
{
    ngPropertyManager manager;
    // A label's position is the property value it stands for: 0 is "Dogfight", 2 is "Survivor".
    ngPropertyConstraint_Enumeration modes({"Dogfight", "Team", "Survivor"});
    ngPropertyMatchMaking mode;
    mode.m_name = "mode";
    mode.m_uiFieldId = 1100;
    mode.m_attributeId = 1001;
    // An option holds a message id, an attribute value and a property value. The default of 2
    // matches {502, 3, 2}, so the field selects 3 and message 502 becomes "Survivor". The middle
    // option has the attribute value 0, which leaves two usable entries out of three.
    mode.m_options = {{500, 1, 0}, {501, 0, 1}, {502, 3, 2}};
    const ngPropertyIntValue second(2);
    manager.AddGameDetailsProperty(ngPropertyDefinition("mode", ngPropertyKind_Integer, &second, &modes, &mode));
    ngPropertyMatchMaking map = mode;
    // The map starts as a copy of the mode, so it keeps that name and attribute id; just the field
    // id and the options are replaced.
    map.m_uiFieldId = ngPropertyMatchMaking::MapFieldId;
    map.m_options = {{600, 7, 0}};
    ngPropertyConstraint_Enumeration maps({"Channel"});
    manager.AddGameDetailsProperty(ngPropertyDefinition("map", ngPropertyKind_Integer, nullptr, &maps, &map));
    // A player property without matchmaking data; the field count of 1 checked below shows that it
    // adds no field.
    manager.AddPlayerProperty(IntDefinition("plain", 0));

    // Without a flow nothing happens.
    manager.RegisterMatchMakingFields();

    // The flow is not passed to the manager. Its existence is what lets the next registration call
    // do its work, so it must be built before that call.
    Ostrel::UIFlow flow;
    // A label the host gave before keeps its text.
    flow.GetEnglishLocalization().SetMessage(1100, "Mode of play");
    manager.RegisterMatchMakingFields();
    // Two definitions carry matchmaking data but the count is 1, because the map fills a field the
    // flow already has.
    ASSERT_EQ(flow.GetCustomization().GetEnumFieldCount(), 1);
    // The cast gives null both when no field has this id and when the field is not an enumeration,
    // so the assertion below covers both cases.
    const auto* field = dynamic_cast<const Ostrel::UIEnumField*>(flow.GetFieldPrototypes().Find(1100));
    ASSERT_NE(field, nullptr);
    // Attribute value 0 is refused by the field; the selected key is the default's option, and the
    // field's text that option's label.
    EXPECT_EQ(field->GetValues().size(), 2u);
    EXPECT_EQ(field->GetIntValue(), 3);
    EXPECT_STREQ(field->GetFieldText().CStr(), "Survivor");
    const Ostrel::Localization& texts = flow.GetLocalization();
    EXPECT_STREQ(texts.GetMessage(502).CStr(), "Survivor");
    EXPECT_STREQ(texts.GetMessage(1100).CStr(), "Mode of play");
    // Keeping the host's label does not hold back this second text, which is still written from
    // the name "mode".
    EXPECT_STREQ(texts.GetMessage(6100).CStr(), "mode %s ");
    // The game-mode field is the flow's own prototype, filled and not registered again.
    const auto* mapField = dynamic_cast<const Ostrel::UIEnumField*>(
        flow.GetFieldPrototypes().Find(ngPropertyMatchMaking::MapFieldId));
    ASSERT_NE(mapField, nullptr);
    EXPECT_EQ(mapField->GetValues().size(), 1u);
    // 7 is the option's attribute value; its property value 0 leads to the first label, "Channel".
    EXPECT_EQ(mapField->GetValueText(7), "Channel");
    EXPECT_STREQ(texts.GetMessage(600).CStr(), "Channel");
    // The flow's table is the English one: the host's texts sit beside the kit's own.
    EXPECT_STREQ(texts.GetMessage(Ostrel::UIFieldID::Username).CStr(), "Username");
}

TEST(ngPropertiesTest, ValuesOnTheWire)
{
    ngPropertyManager manager;
    manager.AddPlayerProperty(IntDefinition("i", -2));
    const ngPropertyFloatValue half(1.5f);
    manager.AddPlayerProperty(ngPropertyDefinition("f", ngPropertyKind_Float, &half));
    const ngPropertyStringValue text("ab");
    manager.AddPlayerProperty(ngPropertyDefinition("s", ngPropertyKind_String, &text));
    manager.AddPlayerProperty(ngPropertyDefinition("empty", ngPropertyKind_String));
    ngPropertySet set;
    manager.CreatePlayerValues(set);
    const std::vector<ngWireValue> written = ngtest::Record([&](ngChunkWriter& w) { set.Write(w); });
    // The count comes first, then the values in registration order. -2 travels as its two's
    // complement bits, 0xFFFFFFFE, and 1.5 as its single-precision bits, 0x3FC00000. A text is its
    // length followed by one value per character with a maximum of 255, so "ab" takes three
    // entries and the empty text just the length 0.
    const std::vector<ngWireValue> expected = {
        {4, 0xFFFFFFFFu},          {0xFFFFFFFEu, 0xFFFFFFFFu}, {0x3FC00000u, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu},
        {'a', 255},                {'b', 255},                 {0, 0xFFFFFFFFu}};
    EXPECT_EQ(written, expected);

    // Read back into a set of the same registrations.
    ngPropertySet received;
    // Read fills values that already exist and refuses a different count, so the receiving set is
    // created from the same registrations first.
    manager.CreatePlayerValues(received);
    ngtest::ValueInput input(written);
    ngChunkReader reader = input.Reader();
    EXPECT_TRUE(received.Read(reader));
    EXPECT_FALSE(reader.m_refused);
    EXPECT_EQ(received.GetValue(0)->GetAsInt(), -2);
    EXPECT_FLOAT_EQ(received.GetValue(1)->GetAsFloat(), 1.5f);
    EXPECT_EQ(received.GetValue(2)->GetAsString(), "ab");
    // Values that arrive by reading are not flagged, unlike those set by hand.
    EXPECT_FALSE(received.AnyChanged());

    // Refused: a count unlike the set's, a text past the data, a text over the limit.
    const struct
    {
        const char* name;
        // The text rows start with the right count, 4, an integer and a float, so the refusal
        // falls on the length that follows them.
        std::vector<ngWireValue> values;
    } bad[] = {
        {"more values", {{5, 0}}},
        {"fewer values", {{3, 0}}},
        {"text past the data", {{4, 0}, {1, 0}, {0, 0}, {0x7FFFFFFF, 0}}},
        {"text over the limit", {{4, 0}, {1, 0}, {0, 0}, {256, 0}}},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.name);
        std::vector<ngWireValue> values = c.values;
        // 300 spare values are more than the 256 characters one row announces, so that row is
        // refused for the limit and not for running out of data. The length 0x7FFFFFFF still goes
        // far past the end.
        values.resize(values.size() + 300, {'z', 255});  // room for the short texts
        ngtest::ValueInput hostile(values);
        ngChunkReader r = hostile.Reader();
        EXPECT_FALSE(received.Read(r));
        // A refusal shows twice, in the result of Read and in the reader's own flag.
        EXPECT_TRUE(r.m_refused);
        // The same set serves all four rows, so the "ab" from the good read must outlast each
        // refusal in turn.
        EXPECT_EQ(received.GetValue(2)->GetAsString(), "ab");
    }
}
