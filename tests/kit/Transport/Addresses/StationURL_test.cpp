// Station URLs: parsing of the text form, its rebuilding from the content, the typed parameters,
// addresses and their order, the marshalled form, and the URL groups of peers.

#include "TransportTestSupport.h"

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Addresses/URLGroup.h"

namespace
{
using Ostrel::StationURL;

// A refused URL still reports how far parsing got: rows whose scheme is not accepted give type 0,
// while a known scheme with a bad item list keeps its type, as "prudp:/port" gives invalid with
// type 1. Schemes are matched case-sensitively, so "PRUDP" is refused.
TEST(KitStationURL, ParsesTheTextFormAsTabled)
{
    // Set up before any URL is parsed, because the row with "no.such.name" as its address needs a
    // host lookup.
    kitTransportTest::TestResolver resolver;
    const struct
    {
        const char* text;
        bool valid;
        int32_t type;
    } cases[] = {
        {"prudp:/", true, 1},
        {"prudps:/address=1.2.3.4", true, 2},
        {"udp:/address=1.2.3.4;port=5;", true, 3},
        {"PRUDP:/address=1.2.3.4", false, 0},
        {"pru dp:/address=1.2.3.4", false, 0},
        {":/address=1.2.3.4", false, 0},
        {"prudp", false, 0},
        {"tcp:/address=1.2.3.4", false, 0},
        {"prudp:/;address=1.2.3.4", false, 1},
        {"prudp:/address=1.2.3.4;;port=5", false, 1},
        {"prudp:/port", false, 1},
        {"prudp:/port=", false, 1},
        {"prudp:/=5", false, 1},
        {"prudp:/port=5=6", false, 1},
        {"prudp:/address=1.2.3.4#a=1#b=2", false, 1},
        {"prudp:/address=no.such.name", false, 1},
        {"prudp:/#", true, 1},
        {"prudp:/sid=15;type=2", true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const StationURL url(c.text);
        EXPECT_EQ(url.IsValid(), c.valid);
        EXPECT_EQ(url.GetURLType(), c.type);
    }
}

TEST(KitStationURL, ContentOfParsedURLs)
{
    const StationURL empty("prudp:/");
    EXPECT_EQ(empty.GetParamCount(false), 0);
    EXPECT_EQ(empty.GetPort(), 0);
    EXPECT_STREQ(empty.GetAddress().CStr(), "");

    // One trailing semicolon is accepted, unlike the leading and doubled ones in the table above.
    const StationURL udp("udp:/address=1.2.3.4;port=5;");
    EXPECT_STREQ(udp.GetAddress().CStr(), "1.2.3.4");
    EXPECT_EQ(udp.GetPort(), 5);

    // "#" starts the extra items, "address" among them.
    const StationURL extra("prudp:/address=1.2.3.4#address=5.6.7.8");
    ASSERT_TRUE(extra.IsValid());
    EXPECT_STREQ(extra.GetAddress().CStr(), "1.2.3.4");
    Ostrel::String value;
    ASSERT_TRUE(extra.GetParamValue("address", &value, true));
    EXPECT_STREQ(value.CStr(), "5.6.7.8");
    // The plain address is not found as an ordinary text item, although GetAddress returns it. A
    // null output asks only whether the item is there.
    EXPECT_FALSE(extra.GetParamValue("address", nullptr, false));
    EXPECT_EQ(extra.GetParamCount(true), 1);

    // A later item replaces an earlier one; the port keeps 16 bits.
    EXPECT_EQ(StationURL("prudp:/address=1.2.3.4;sid=1;sid=2").GetStreamID(), 2);
    // 65537 is 0x10001, so the low 16 bits leave 1 and the URL is not refused for it.
    EXPECT_EQ(StationURL("prudp:/port=65537").GetPort(), 1);
    // Text that is not a number reads as 0, so the caller cannot tell it from a real 0.
    EXPECT_EQ(StationURL("prudp:/PID=abc").GetPrincipalID(), 0);

    // Two "#": nothing parsed.
    const StationURL twoHashes("prudp:/address=1.2.3.4#a=1#b=2");
    // Even the address before the first "#" is not kept, so the refusal leaves no partial content.
    EXPECT_FALSE(twoHashes.IsValid());
    EXPECT_EQ(twoHashes.GetParamCount(false), 0);
    EXPECT_STREQ(twoHashes.GetAddress().CStr(), "");
}

TEST(KitStationURL, FormatsItsContent)
{
    StationURL url;
    EXPECT_STREQ(url.CStr(), "prudp:/");
    ASSERT_TRUE(url.SetAddress("10.0.0.1"));
    url.SetPort(9103);
    url.SetType(1);
    EXPECT_STREQ(url.CStr(), "prudp:/address=10.0.0.1;port=9103;type=1");

    // Address 0.0.0.0 and port 0 leave their items out; text values before integers, extras last.
    StationURL parts;
    parts.SetURLType(StationURL::UDP);
    parts.SetParamValue("name", "x", false);
    parts.SetParamValue("z", "9", true);
    parts.SetParamValue("a", "1", true);
    // The integer is signed and written with its minus sign. The extras were set as z then a and
    // come out sorted by key.
    parts.SetCVConnectionID(-4);
    EXPECT_STREQ(parts.CStr(), "udp:/name=x;CVCID=-4#a=1;z=9");
    EXPECT_STREQ(parts.GetAddress().CStr(), "");

    // Once read as an integer "sid" moves behind the text values.
    StationURL moved("prudp:/address=10.0.0.2;port=3074;sid=15;type=2");
    EXPECT_STREQ(moved.CStr(), "prudp:/address=10.0.0.2;port=3074;sid=15;type=2");
    // This getter changes the URL: "sid" leaves the text items for the integer ones, so the next
    // CStr rebuilds the text in another order. "type" has not been read yet and therefore still
    // stands among the text values, ahead of "sid".
    EXPECT_EQ(moved.GetStreamID(), 15);
    EXPECT_STREQ(moved.CStr(), "prudp:/address=10.0.0.2;port=3074;type=2;sid=15");

    // The same items in another order compare unequal until both are rebuilt.
    StationURL a("prudp:/port=1;address=1.2.3.4");
    StationURL b("prudp:/address=1.2.3.4;port=1");
    EXPECT_NE(a, b);
    a.UpdateText();
    b.UpdateText();
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a.CStr(), "prudp:/address=1.2.3.4;port=1") << "a rebuild parses the text first";

    // Integer keys order by bytes: upper case first.
    StationURL keys;
    keys.SetType(2);
    keys.SetPrincipalID(7);
    keys.SetStreamID(0x1F3);
    // The stream ID keeps 8 bits: 0x1F3 becomes 0xF3, which is 243 in the text below.
    EXPECT_EQ(keys.GetStreamID(), 0xF3);
    EXPECT_STREQ(keys.CStr(), "prudp:/PID=7;sid=243;type=2");
}

TEST(KitStationURL, RebuiltTextsAreCutAt1023Characters)
{
    // Each item is 47 characters ("key100=" and 40 letters), so the full text would be 7 + 40 * 47
    // + 39 separators = 1926 characters, well over the limit.
    StationURL url;
    for (int i = 0; i < 40; ++i)
        url.SetParamValue(("key" + std::to_string(100 + i)).c_str(), std::string(40, 'v').c_str(), false);
    const std::string text = url.CStr();
    // The cut ignores item boundaries: the scheme and 21 items with separators take 7 + 21 * 48 =
    // 1015 characters, and the last 8 are the start of the next item. Such a text no longer
    // carries the whole content.
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.rfind("prudp:/key100=", 0), 0u);
}

TEST(KitStationURL, ParametersTextIntegerBinaryAndRemoval)
{
    StationURL url("prudp:/stream=3;name=abc");
    EXPECT_EQ(url.GetParamCount(false), 2);
    EXPECT_EQ(url.GetParamInt("missing", 42), 42);
    EXPECT_EQ(url.GetStreamType(), 3);
    // Moved into the integer table: the text accessor no longer finds it.
    EXPECT_FALSE(url.GetParamValue("stream", nullptr, false));
    // The count covers text and integer items together, so moving "stream" from one to the other
    // does not change it.
    EXPECT_EQ(url.GetParamCount(false), 2);

    const uint8_t bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
    // Binary values are stored as text, two upper-case hex digits a byte, so these 4 bytes become
    // 8 characters.
    ASSERT_TRUE(url.SetParamBinary("blob", bytes, sizeof(bytes)).IsSuccess());
    Ostrel::String hex;
    ASSERT_TRUE(url.GetParamValue("blob", &hex, false));
    EXPECT_STREQ(hex.CStr(), "001FA0FF");
    uint8_t back[4] = {};
    ASSERT_TRUE(url.GetParamBinary("blob", back, sizeof(back)));
    EXPECT_EQ(kitTest::Bytes(back, back + 4), kitTest::Bytes(bytes, bytes + 4));
    uint8_t small[1] = {0x55};
    // The 8 hex digits need 4 bytes and only 1 is offered. The call still returns true, so its
    // result alone does not say that the buffer was filled.
    EXPECT_TRUE(url.GetParamBinary("blob", small, sizeof(small)));
    EXPECT_EQ(small[0], 0x55) << "a buffer under half the text is left alone";
    // "stream" is held as an integer by now, so there is no hex text to decode.
    EXPECT_FALSE(url.GetParamBinary("stream", back, sizeof(back)));
    // 128 bytes would need 256 hex digits, and the setter refuses them.
    const std::vector<uint8_t> tooLong(128, 1);
    EXPECT_FALSE(url.SetParamBinary("long", tooLong.data(), uint32_t(tooLong.size())).IsSuccess());

    // Removal also finds an item that was moved to the integers.
    EXPECT_TRUE(url.RemoveParam("stream", false));
    EXPECT_TRUE(url.RemoveParam("name", false));
    EXPECT_FALSE(url.RemoveParam("name", false));
    // The flag selects the extra items, where there is no "blob"; the ordinary one survives, as
    // the text below shows.
    EXPECT_FALSE(url.RemoveParam("blob", true));
    EXPECT_STREQ(url.CStr(), "prudp:/blob=001FA0FF");
    EXPECT_EQ(StationURL("bad").GetParamCount(false), 0);
}

TEST(KitStationURL, CopiesAndSameAddress)
{
    StationURL original("udp:/address=1.2.3.4;port=7;CID=5");
    // Reading the ID first parses the URL, so the copy below is taken from parsed content; the
    // unparsed case comes at the end.
    EXPECT_EQ(original.GetConnectionID(), 5);
    const StationURL copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.GetConnectionID(), 5);
    StationURL assigned;
    assigned = StationURL("prudp:/address=1.2.3.4;port=7");
    // Only address and port count here: the schemes differ (udp and prudp) and just one side has a
    // CID.
    EXPECT_TRUE(assigned.HasSameAddress(copy));
    assigned.SetPort(8);
    EXPECT_FALSE(assigned.HasSameAddress(copy));
    // An unparsed URL copies as text.
    const StationURL unparsed("prudp:/port=3");
    StationURL later(unparsed);
    EXPECT_EQ(later.GetPort(), 3);
}

TEST(KitStationURL, TravelsAsItsTextForm)
{
    Ostrel::ByteStream stream;
    Ostrel::StationURLList list;
    list.push_back(StationURL("prudp:/address=1.2.3.4;port=5"));
    list.push_back(StationURL("udp:/address=9.8.7.6;port=1;type=3"));
    ASSERT_TRUE(Ostrel::WriteStationURLList(stream, list));
    stream.Rewind();
    Ostrel::StationURLList read;
    ASSERT_TRUE(Ostrel::ReadStationURLList(stream, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.front(), list.front());
    EXPECT_EQ(read.back().GetType(), 3);

    // A count that cannot follow is refused before anything is read.
    Ostrel::ByteStream hostile;
    hostile.Write(uint32_t(100000));
    hostile.Write(uint16_t(3));
    hostile.Rewind();
    Ostrel::StationURLList none;
    EXPECT_FALSE(Ostrel::ReadStationURLList(hostile, none));
    EXPECT_TRUE(none.empty());
}

TEST(KitInetAddress, ResolutionOnlyForHostNamesThroughTheHook)
{
    kitTransportTest::TestResolver resolver;
    kitTest::LogCapture log;
    // The counter may already hold events from earlier tests, so only its growth is checked. Get()
    // can return null, hence the guard here and at the comparison.
    const uint32_t lookups = Ostrel::BadEvents::Get() != nullptr ? Ostrel::BadEvents::Get()->Read(7) : 0;
    Ostrel::InetAddress address;
    // All ones is also the error value of the classic inet_addr, so this literal shows that a
    // valid broadcast address is not mistaken for a failure.
    ASSERT_TRUE(address.SetAddress("255.255.255.255"));
    EXPECT_EQ(address.GetIP(), 0xFFFFFFFFu);
    ASSERT_TRUE(address.SetAddress("192.168.10.20"));
    // GetIP gives the first part in the highest byte: 192, 168, 10, 20 are C0, A8, 0A, 14.
    EXPECT_EQ(address.GetIP(), 0xC0A80A14u);
    EXPECT_EQ(kitTransportTest::TestResolver::GetCalls(), 0u);
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_TRUE(address.SetAddress("peer.test"));
    EXPECT_EQ(address.GetIP(), 0x0A010203u);
    EXPECT_FALSE(address.SetAddress("elsewhere.test"));
    // The failure also clears the address set by the successful lookup before it.
    EXPECT_EQ(address.GetRawIP(), 0u) << "a failed lookup is not the broadcast address";
    EXPECT_EQ(kitTransportTest::TestResolver::GetCalls(), 2u);
    // One line is logged per lookup, whether it succeeds or fails.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("Inet Address \"peer.test\" requires a lookup"), std::string::npos);
    if (Ostrel::BadEvents::Get() != nullptr)
    {
        EXPECT_EQ(Ostrel::BadEvents::Get()->Read(7) - lookups, 2u);
    }

    // A URL with a host name resolves through the same hook.
    EXPECT_STREQ(StationURL("prudp:/address=peer.test;port=1").GetAddress().CStr(), "10.1.2.3");
}

TEST(KitInetAddress, OrderTextAndKey)
{
    const Ostrel::InetAddress a = Ostrel::InetAddress::InetAddress_FromText("10.0.0.1", 80);
    const Ostrel::InetAddress b = Ostrel::InetAddress::InetAddress_FromText("10.0.0.1", 81);
    const Ostrel::InetAddress c = Ostrel::InetAddress::InetAddress_FromText("10.0.0.2", 1);
    EXPECT_STREQ(a.ToString().CStr(), "10.0.0.1:80");
    EXPECT_STREQ(Ostrel::InetAddress::InetAddress_FromText("255.255.255.255", 65535).ToString().CStr(),
                 "255.255.255.255:65535");
    EXPECT_TRUE(a < b);
    // The stored word (network order) read as a little-endian number: 10.0.0.2 sorts after
    // 10.0.0.1 by its last byte, the highest of the word.
    EXPECT_TRUE(b < c);
    // The bytes 0A 00 00 01 read as little-endian give 0x0100000A. The word sits above the port,
    // so the port decides only between equal addresses.
    EXPECT_EQ(a.GetKey(), (int64_t(0x0100000A) << 32) | 80);
    // The last part, 200, is 0xC8 and becomes the top byte: 0xC8000001 is negative when signed, so
    // this address sorts before 10.0.0.1.
    const Ostrel::InetAddress high = Ostrel::InetAddress::InetAddress_FromText("1.0.0.200", 0);
    EXPECT_LT(high.GetKey(), 0) << "a word with its top bit set is a negative key";
    EXPECT_TRUE(high < a);
    EXPECT_EQ(a, Ostrel::InetAddress::InetAddress_FromText("10.0.0.1", 80));
    EXPECT_NE(a, b);
    char text[16];
    EXPECT_FALSE(a.GetAddressText(text, 15));
    Ostrel::InetAddress local;
    local.SetLocalHost();
    EXPECT_TRUE(local.IsLocalHost());
    Ostrel::StringStream stream;
    stream << c;
    EXPECT_STREQ(stream.CStr(), "10.0.0.2:1");
}

TEST(KitURLGroup, RefusesAnotherPeerAndOrdersPublicAddresses)
{
    Ostrel::URLGroup group;
    EXPECT_TRUE(group.Add(StationURL("prudp:/address=10.0.0.5;port=1")));
    // The first URL had no CVCID and was accepted; this one gives the group its 7. After that a
    // URL with 8 is refused and not counted, while another address with 7 is welcome.
    EXPECT_TRUE(group.Add(StationURL("prudp:/address=10.0.0.6;port=1;CVCID=7")));
    EXPECT_FALSE(group.Add(StationURL("prudp:/address=10.0.0.7;port=1;CVCID=8")));
    EXPECT_TRUE(group.Add(StationURL("prudp:/address=10.0.0.8;port=1;CVCID=7")));
    EXPECT_EQ(group.GetCVCID(), 7);
    EXPECT_EQ(group.GetCount(), 3u);

    // Builds both groups from texts and returns the peer's addresses in their final order. The
    // peer group is changed in place and may lose URLs, so the result can be shorter than the
    // input.
    auto order = [](const std::vector<const char*>& own, const std::vector<const char*>& peer) {
        Ostrel::StationURLList ownList, peerList;
        for (const char* text : own)
            ownList.push_back(StationURL(text));
        for (const char* text : peer)
            peerList.push_back(StationURL(text));
        const Ostrel::URLGroup ownGroup(ownList);
        Ostrel::URLGroup peerGroup(peerList);
        Ostrel::URLGroup::OrderPublicFirst(ownGroup, peerGroup);
        std::vector<std::string> out;
        for (const StationURL& url : peerGroup.GetURLs())
            out.push_back(url.GetAddress().CStr());
        return out;
    };
    const std::vector<const char*> own = {"prudp:/address=192.168.1.2;type=1", "prudp:/address=81.2.3.4;type=2"};
    // No public URL: unchanged.
    EXPECT_EQ(order(own, {"prudp:/address=10.0.0.2;type=1", "prudp:/address=10.0.0.3"}),
              (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    // A public address that is one of our own: the peer is behind our router, private first.
    EXPECT_EQ(order(own, {"prudp:/address=81.2.3.4;type=3", "prudp:/address=192.168.1.9;type=1",
                          "prudp:/address=192.168.1.10;type=1"}),
              (std::vector<std::string>{"192.168.1.9", "192.168.1.10", "81.2.3.4"}));
    // Else the public addresses alone.
    EXPECT_EQ(order(own, {"prudp:/address=10.0.0.2;type=1", "prudp:/address=90.1.1.1;type=2",
                          "prudp:/address=90.1.1.2;type=2"}),
              (std::vector<std::string>{"90.1.1.1", "90.1.1.2"}));
}
}  // namespace
