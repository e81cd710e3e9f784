/*
 * Feeds real time update messages to a receiver and checks what they do to a small object tree.
 * Scripts build the raw bytes. Most tests decode them from memory and apply them directly through
 * the fixture's receiver; the later ones send them over loopback from a fake tool on a second
 * thread, where Update reads at most one message per call. Decoding and applying fail separately:
 * a message that cannot be applied is logged and the next one still runs, while bytes that cannot
 * be decoded end the connection. The option tests cover when a run asks for the link at all, and
 * on which port.
 */
#include "Database/DB_RTUReceiver.h"
#include "Database/DB_Vector.h"
#include "DB_FileTestTypes.h"
#include "Network/NET_DebugSocket.h"
#include "Network/NET_Startup.h"
#include "Network/NET_TestPeer.h"

#include <chrono>
#include <string>
#include <thread>

#include "DB_RTUTestSupport.h"

namespace
{
// Refuses every removal from the folder it listens to.
bool dbRTU_RefuseRemoval(const dbFolderNotification* notification)
{
    // Answering true vetoes the change that is being announced; other notifications pass.
    return notification->kind == ObjectRemoving;
}
}  // namespace

class dbRTUReceiverTest : public tdbFixture
{
protected:
    // The base fixture comes first because it provides the root folder and the managers. The
    // network is started here too, since some tests open sockets.
    void SetUp() override
    {
        tdbFixture::SetUp();
        net_Startup(false);
        world = root->CreateFolderPath("world");
        first = Make<tdbAllKinds>(world, "first");
        second = Make<tdbDerived>(world, "second");
        other = Make<tdbOther>(world, "other");
        // One known element, so that tests can tell kept, filled and inserted values apart.
        first->Numbers = {7};
        receiver.SetManagers(types, objects);
    }
    // Undoes SetUp in reverse. The receiver is a member and outlives this call, so it must let go
    // of the managers before the base fixture takes them away.
    void TearDown() override
    {
        receiver.SetManagers(nullptr, nullptr);
        net_Shutdown();
        tdbFixture::TearDown();
    }

    // Decodes the script and applies every message in it; answers how the decoding ended.
    dbRTUReadResult Apply(const dbRTUScript& script)
    {
        dbRTUMemorySource source(script.Bytes().data(), script.Bytes().size());
        dbRTUMessage message;
        dbRTUReadResult result = dbRTURead_Ok;
        // The remaining size is tested first, because reading from an empty source counts as
        // truncated. A script that is used up therefore leaves the last result, Ok, and a bad
        // message ends the loop with its own.
        while (source.GetRemaining() > 0 && (result = dbRTUMessage_Read(&source, &message)) == dbRTURead_Ok)
            receiver.Apply(message);
        return result;
    }

    dbFolder* world = nullptr;
    tdbAllKinds* first = nullptr;
    tdbDerived* second = nullptr;
    tdbOther* other = nullptr;
    dbRTUReceiver receiver;
};

TEST_F(dbRTUReceiverTest, InsertFillsUpToTheStartThenInsertsEachIndex)
{
    twLogCapture log;
    // The end index is included. One element is there, so one zero fills up to index 2, then
    // indices 2, 3 and 4 are inserted: 1 + 1 + 3 = 5.
    EXPECT_EQ(Apply(dbRTUScript().Insert("world/first", "Numbers", 2, 4)), dbRTURead_Ok);
    EXPECT_EQ(first->Numbers, (dbVector<int>{7, 0, 0, 0, 0}));
    EXPECT_NE(log.Text().find("Got insert vector elements - obj path: world/first, attribute name: Numbers, "
                              "startIndex: 2, endIndex: 4"),
              std::string::npos);

    // Elements held by value, and pointers, get default elements.
    Apply(dbRTUScript().Insert("world/first", "Route", 0, 1).Insert("world/first", "Links", 0, 0));
    EXPECT_EQ(first->Route.size(), 2u);
    ASSERT_EQ(first->Links.size(), 1u);
    EXPECT_EQ(first->Links[0], nullptr);
}

TEST_F(dbRTUReceiverTest, DeleteRemovesAtTheStartIndexEachTime)
{
    first->Numbers = {10, 11, 12, 13};
    // Index 1 is removed twice, because the later elements move down each time: 10 11 12 13, then
    // 10 12 13, then 10 13.
    Apply(dbRTUScript().Delete("world/first", "Numbers", 1, 2));
    EXPECT_EQ(first->Numbers, (dbVector<int>{10, 13}));

    first->Numbers = {10, 11};
    twLogCapture log;
    // The first removal leaves a single element, so the second finds no index 1. It is logged, and
    // what was already removed stays removed.
    Apply(dbRTUScript().Delete("world/first", "Numbers", 1, 2));
    EXPECT_EQ(first->Numbers, (dbVector<int>{10}));
    EXPECT_NE(log.Text().find("Vector index 1 is too large"), std::string::npos);
}

TEST_F(dbRTUReceiverTest, IndexRangesThatCannotFinishAreRefused)
{
    first->Numbers = {1, 2, 3};
    twLogCapture log;
    // A 32-bit counter can never pass 0xFFFFFFFF, so an inclusive loop up to it would wrap round
    // for ever. Starting at 1 << 30 would first fill in about a billion elements. Both inserts are
    // refused before anything is added, which is why the log still reports size 3. The huge delete
    // is allowed, since it ends once the vector is empty.
    Apply(dbRTUScript()
              .Insert("world/first", "Numbers", 3, 2)          // start above end: nothing
              .Insert("world/first", "Numbers", 0, 0xFFFFFFFFu) // would never end
              .Insert("world/first", "Numbers", 1u << 30, 1u << 30)
              .Delete("world/first", "Numbers", 2, 1)           // end below start
              .Delete("world/first", "Numbers", 0, 0xFFFFFFFFu)); // stops at the first missing index
    EXPECT_TRUE(first->Numbers.empty());
    const std::string text = log.Text();
    EXPECT_NE(text.find("Vector insert 0..4294967295 into 'Numbers' of size 3 is too large"), std::string::npos);
    EXPECT_NE(text.find("Vector insert 1073741824..1073741824"), std::string::npos);
    EXPECT_NE(text.find("Vector delete 2..1 of 'Numbers' has its end before its start"), std::string::npos);
}

TEST_F(dbRTUReceiverTest, SetAttributeAndItsFailures)
{
    const std::string longValue(2000, 'v');
    twLogCapture log;
    // Decoding ends with Ok although three of the messages fail: the result tells only whether the
    // bytes were well formed.
    EXPECT_EQ(Apply(dbRTUScript()
                        .Set("world/first", "Count", "12")
                        .Set("world/first", "Label", longValue)
                        .Set("world/first", "Speed", "2.5")
                        .Set("world/missing", "Count", "1")
                        .Set("world/first", "Count", "lots")
                        .Set("world/first", "NoSuch", "1")),
              dbRTURead_Ok);
    // The later "lots" is refused without disturbing the 12 set before it.
    EXPECT_EQ(first->Count, 12);
    // A longer text is cut to 1023 characters, not refused.
    EXPECT_EQ(first->Label.c_str(), std::string(1023, 'v'));
    EXPECT_EQ(first->Speed, 2.5f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Got set attribute - obj path: world/first, attribute name: Count, value: 12"),
              std::string::npos);
    EXPECT_NE(text.find("Failed to find object with path: world/missing"), std::string::npos);
    EXPECT_NE(text.find("Failed to set attribute 'Count' to value 'lots'"), std::string::npos);
    EXPECT_NE(text.find("Failed to set attribute 'NoSuch' to value '1'"), std::string::npos);
}

TEST_F(dbRTUReceiverTest, VectorMessagesForMissingTargetsChangeNothing)
{
    twLogCapture log;
    // "Count" does exist but is no vector, so a vector message treats it just like an attribute
    // that is missing.
    Apply(dbRTUScript()
              .Insert("world/nobody", "Numbers", 0, 1)
              .Insert("world/first", "Count", 0, 1)
              .Delete("world/first", "NoSuch", 0, 0));
    EXPECT_EQ(first->Numbers, (dbVector<int>{7}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to find object with path: world/nobody"), std::string::npos);
    EXPECT_NE(text.find("Failed to find attribute with name: Count"), std::string::npos);
    EXPECT_NE(text.find("Failed to find attribute with name: NoSuch"), std::string::npos);
}

TEST_F(dbRTUReceiverTest, CreatedObjectsGoIntoTheFolderTheirNameNames)
{
    twLogCapture log;
    // The part before the last slash names the folder, and a bare name goes into the root. The
    // folder must exist already: "nowhere" is not created, and the object is not kept elsewhere
    // instead.
    Apply(dbRTUScript()
              .Create("tdbOther", "fresh")
              .Create("tdbOther", "world/made")
              .Create("tdbOther", "nowhere/lost")
              .Create("NoSuchType", "x"));
    EXPECT_NE(dynamic_cast<tdbOther*>(objects->FindObjectByPath("fresh")), nullptr);
    EXPECT_NE(dynamic_cast<tdbOther*>(objects->FindObjectByPath("world/made")), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Got create database object - type: tdbOther, name: fresh"), std::string::npos);
    EXPECT_NE(text.find("Failed to find folder with path: nowhere"), std::string::npos);
    EXPECT_NE(text.find("Failed to create database object of type 'NoSuchType'"), std::string::npos);
}

TEST_F(dbRTUReceiverTest, CallMethodRunsTheMethod)
{
    Apply(dbRTUScript().Call("world/other.Poke(5)").Call("world/other.NoSuch(1)").Call("world/nobody.Poke(1)"));
    // Only the first call finds both object and method. The last one also names Poke but has no
    // object, so the argument stays 5 and does not become 1.
    EXPECT_EQ(other->Calls, 1);
    EXPECT_EQ(other->LastArgument, 5);
}

TEST_F(dbRTUReceiverTest, DeletedObjectIsDetachedAndNoAttributeKeepsPointingAtIt)
{
    // Sets up the different places a pointer to the doomed object can sit: a plain attribute, an
    // element of a pointer vector and the object itself.
    ASSERT_TRUE(first->SetAttributeText("Link", "/world/second"));
    first->Numbers.clear();
    first->Links = {nullptr, nullptr};
    ASSERT_TRUE(first->SetAttributeText("Links[1]", "/world/second"));
    ASSERT_TRUE(other->SetAttributeText("Value", "1"));
    second->Link = second; // itself
    ASSERT_EQ(first->Link, second);
    ASSERT_EQ(first->Links[1], second);

    twLogCapture log;
    // The second delete shows that the path no longer resolves: it is logged as not found and does
    // not reach the freed object.
    Apply(dbRTUScript().DeleteObject("world/second").DeleteObject("world/second"));
    EXPECT_EQ(objects->FindObjectByPath("world/second"), nullptr);
    EXPECT_FALSE(world->ContainsObject(second));
    EXPECT_EQ(first->Link, nullptr);
    EXPECT_EQ(first->Links[1], nullptr);
    EXPECT_NE(log.Text().find("Failed to find object with path: world/second"), std::string::npos);
    // Reading the pointers afterwards touches nothing freed (checked under the address sanitizer).
    char text[64];
    first->GetAttributeText("Link", text, sizeof(text));
    EXPECT_STREQ(text, "NULL");
}

TEST_F(dbRTUReceiverTest, ObjectItsFolderKeepsIsNotDeleted)
{
    // With this listener the folder keeps its object, and deleting it anyway would leave the
    // folder with a dangling pointer.
    world->AddListener(dbRTU_RefuseRemoval, nullptr);
    twLogCapture log;
    Apply(dbRTUScript().DeleteObject("world/other"));
    // Taken off again before the fixture is torn down, or it would go on refusing removals from
    // this folder.
    world->RemoveListener(dbRTU_RefuseRemoval, nullptr);
    ASSERT_EQ(objects->FindObjectByPath("world/other"), other);
    // Still a live object: the folder's pointer is good.
    EXPECT_TRUE(other->SetAttributeText("Value", "3"));
    EXPECT_EQ(other->Value, 3);
    EXPECT_NE(log.Text().find("Object 'world/other' could not be removed from its folder and is not deleted"),
              std::string::npos);
}

TEST(dbRTUMessage, DecoderStopsAtUnknownTruncatedAndOversizedMessages)
{
    const std::string whole =
        dbRTUScript().Insert("a/b", "Numbers", 2, 4).Bytes();
    // Every cut inside a message is seen as truncated, never read past.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        // The bytes are copied into a block of just this size, so a read past the cut leaves the
        // allocation and the address sanitizer can report it. Cut 0 is included: even an empty
        // source is truncated.
        std::vector<char> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut));
        dbRTUMemorySource source(bytes.data(), bytes.size());
        dbRTUMessage message;
        EXPECT_EQ(dbRTUMessage_Read(&source, &message), dbRTURead_Truncated) << cut;
    }
    dbRTUMemorySource source(whole.data(), whole.size());
    dbRTUMessage message;
    ASSERT_EQ(dbRTUMessage_Read(&source, &message), dbRTURead_Ok);
    EXPECT_EQ(message.type, dbRTUMessage_InsertVectorElements);
    EXPECT_STREQ(message.text[0], "a/b");
    EXPECT_STREQ(message.text[1], "Numbers");
    EXPECT_EQ(message.start, 2u);
    EXPECT_EQ(message.end, 4u);

    // None of these type bytes is known, so decoding stops there, whatever text follows.
    for (uint8_t type : {0, 1, 2, 9, 255})
    {
        const std::string bytes = dbRTUScript().Byte(type).Text("x").Bytes();
        dbRTUMemorySource unknown(bytes.data(), bytes.size());
        EXPECT_EQ(dbRTUMessage_Read(&unknown, &message), dbRTURead_Unknown) << int(type);
    }
    // Only the length is sent, one above the limit, with no text behind it. Getting TooLong
    // instead of Truncated shows that the length is checked before any text is looked for.
    const std::string huge = dbRTUScript().Byte(7).Word(dbRTU_MaxTextLength + 1).Bytes();
    dbRTUMemorySource oversized(huge.data(), huge.size());
    EXPECT_EQ(dbRTUMessage_Read(&oversized, &message), dbRTURead_TooLong);
}

TEST(dbRTUReceiverOptions, OnlyDevelopmentRunsAskForTheReceiver)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* address;
    };
    // The "rtu" address wins over the one given with "serve". "forcecd" switches off the fallback
    // to the "serve" address but still honours "rtu", while "forceretail" refuses both. Without
    // "serve" even "rtu" is ignored.
    const Case cases[] = {
        {{"tarnwing"}, nullptr},
        {{"tarnwing", "-serve", "10.0.0.2"}, "10.0.0.2"},
        {{"tarnwing", "-serve", "10.0.0.2", "-rtu", "127.0.0.1"}, "127.0.0.1"},
        {{"tarnwing", "-serve", "10.0.0.2", "-forcecd"}, nullptr},
        {{"tarnwing", "-serve", "10.0.0.2", "-forcecd", "-rtu", "127.0.0.1"}, "127.0.0.1"},
        {{"tarnwing", "-serve", "10.0.0.2", "-forceretail", "-rtu", "127.0.0.1"}, nullptr},
        {{"tarnwing", "-rtu", "127.0.0.1"}, nullptr}, // without "serve" the run is a retail one
    };
    for (const Case& c : cases)
    {
        // Puts the row's command line in place for this pass only.
        twScopedEnvironment environment(c.arguments);
        const char* address = dbRTUReceiver_GetAddressOption();
        if (c.address == nullptr)
            EXPECT_EQ(address, nullptr) << c.arguments.size();
        else
            EXPECT_STREQ(address, c.address);
    }
    twScopedEnvironment retail(std::vector<std::string>{"tarnwing"});
    // A retail run gets no receiver even with a usable port, and no instance is left registered.
    EXPECT_EQ(dbRTUReceiver_Start(dbTypeManager::Instance(), dbObjectManager::Instance(), dbRTU_DefaultPort), nullptr);
    EXPECT_EQ(dbRTUReceiver::GetInstance(), nullptr);
}

TEST(dbRTUReceiverOptions, PortComesFromTheCommandLineAndZeroTurnsTheLinkOff)
{
    // A port has to fit 16 bits and the text must be a number as a whole: 65535 is taken, 65536 is
    // not, and "12ab" is not read as 12. Refused values fall back to the default with a warning.
    // Zero is valid and gives no warning, as it is the way to switch the link off.
    const struct
    {
        const char* value;  // of "rtuport", null for none
        uint16_t port;
        bool warned;
    } cases[] = {
        {nullptr, dbRTU_DefaultPort, false}, {"6123", 6123, false},
        {"0", 0, false},                     {"65535", 65535, false},
        {"65536", dbRTU_DefaultPort, true},  {"-1", dbRTU_DefaultPort, true},
        {"12ab", dbRTU_DefaultPort, true},   {"", dbRTU_DefaultPort, true},
        {"99999999999999999999", dbRTU_DefaultPort, true},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments{"tarnwing", "-serve", "127.0.0.1"};
        // Null leaves the option out, which is silent. The empty string is different: the option
        // is there with an unusable value, and that is warned about.
        if (c.value != nullptr)
            arguments.insert(arguments.end(), {"-rtuport", c.value});
        twScopedEnvironment environment(arguments);
        twLogCapture log;
        EXPECT_EQ(dbRTUReceiver_GetPortOption(), c.port) << (c.value != nullptr ? c.value : "none");
        EXPECT_EQ(log.Text().find("is not a port number") != std::string::npos, c.warned) << log.Text();
    }
    // Port 0: a development run asking for the link makes no receiver.
    twScopedEnvironment off(std::vector<std::string>{"tarnwing", "-serve", "127.0.0.1", "-rtuport", "0"});
    EXPECT_EQ(dbRTUReceiver_Start(dbTypeManager::Instance(), dbObjectManager::Instance(), dbRTUReceiver_GetPortOption()),
              nullptr);
    EXPECT_EQ(dbRTUReceiver::GetInstance(), nullptr);
}

// ---------------------------------------------------------------------------
// Against a fake tool on loopback

namespace
{
// Waits until the receiver sees something to read (the tool has sent it all before this).
bool dbRTU_WaitForMessage(const dbRTUReceiver& receiver)
{
    // Polls up to 5000 times with a pause of at least a millisecond, so a message that never comes
    // fails the test instead of hanging it.
    for (int i = 0; i < 5000 && !receiver.IsMessageWaiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return receiver.IsMessageWaiting();
}
}  // namespace

TEST_F(dbRTUReceiverTest, ToolEditsApplyOneMessageAFrame)
{
    dbRTUFakeTool tool;
    ASSERT_TRUE(tool.peer.IsListening());
    const dbRTUScript script = dbRTUScript()
                                   .Set("world/first", "Count", "5")
                                   .Insert("world/first", "Numbers", 2, 4)
                                   .Delete("world/first", "Numbers", 0, 0)
                                   .Call("world/other.Poke(9)");
    // The tool needs its own thread because Connect waits for the greeting that the tool sends; on
    // one thread the two would wait for each other.
    std::thread thread([&] { tool.Run(2, script.Bytes(), false); });
    dbRTUReceiver* live = dbRTUReceiver::CreateInstance();
    const bool connected = live->Connect(types, objects, "127.0.0.1", tool.peer.Port());
    // Joined before the result is asserted: a failing ASSERT returns from the test, and destroying
    // a thread that is still joinable ends the whole program. After the join the script has also
    // been sent in full.
    thread.join();
    ASSERT_TRUE(connected);
    EXPECT_TRUE(tool.sawHello);
    EXPECT_EQ(tool.greeting, "1:Win32");

    ASSERT_TRUE(dbRTU_WaitForMessage(*live));
    // One message per Update, although all four have arrived: the count is set while Numbers still
    // has its single element.
    live->Update();
    EXPECT_EQ(first->Count, 5);
    EXPECT_EQ(first->Numbers.size(), 1u);
    live->Update();
    EXPECT_EQ(first->Numbers, (dbVector<int>{7, 0, 0, 0, 0}));
    live->Update();
    // Deleting 0..0 removes one element, so 5 become 4. The method call behind it has not run yet.
    EXPECT_EQ(first->Numbers.size(), 4u);
    EXPECT_EQ(other->Calls, 0);
    live->Update();
    EXPECT_EQ(other->Calls, 1);
    EXPECT_EQ(other->LastArgument, 9);
    // Nothing more is waiting: a frame without messages changes nothing.
    EXPECT_FALSE(live->IsMessageWaiting());
    live->Update();
    EXPECT_TRUE(live->IsConnected());
    // Ends the shared instance from CreateInstance and closes its socket, which the tool's side
    // then notices.
    dbRTUReceiver_Stop();
    EXPECT_EQ(dbRTUReceiver::GetInstance(), nullptr);
    EXPECT_TRUE(tool.peer.SeesClose());
}

// The start-up's route: the address and port from the command line reach a tool on any port.
TEST_F(dbRTUReceiverTest, StartConnectsToTheCommandLinesPort)
{
    dbRTUFakeTool tool;
    ASSERT_TRUE(tool.peer.IsListening());
    // The port is the one the fake tool is listening on, so the test depends on no fixed port
    // being free. The "serve" address is present only to make this a development run; "rtu"
    // overrides it.
    twScopedEnvironment environment(std::vector<std::string>{"tarnwing", "-serve", "10.0.0.2", "-rtu", "127.0.0.1",
                                                             "-rtuport", std::to_string(tool.peer.Port())});
    std::thread thread([&] { tool.Run(2, dbRTUScript().Set("world/first", "Count", "7").Bytes(), false); });
    dbRTUReceiver* live = dbRTUReceiver_Start(types, objects, dbRTUReceiver_GetPortOption());
    thread.join();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(live->IsConnected());
    ASSERT_TRUE(dbRTU_WaitForMessage(*live));
    live->Update();
    EXPECT_EQ(first->Count, 7);
    dbRTUReceiver_Stop();
}

TEST_F(dbRTUReceiverTest, WrongGreetingLeavesTheReceiverInert)
{
    dbRTUFakeTool tool;
    // Sends 3 where the successful runs send 2, and that difference alone makes Connect fail.
    std::thread thread([&] { tool.Run(3, "", false); });
    dbRTUReceiver live;
    EXPECT_FALSE(live.Connect(types, objects, "127.0.0.1", tool.peer.Port()));
    thread.join();
    EXPECT_TRUE(tool.sawHello);
    EXPECT_FALSE(live.IsConnected());
    EXPECT_FALSE(live.IsMessageWaiting());
    // Updating a receiver that never connected has to be harmless, since a frame loop calls it
    // regardless.
    live.Update();
    EXPECT_FALSE(live.Connect(nullptr, objects, "127.0.0.1", tool.peer.Port()));
}

TEST_F(dbRTUReceiverTest, UnknownOrCutMessageStopsReadingWithoutHarm)
{
    struct Case
    {
        std::string tail;
        bool closeAfter;
        const char* message;
    };
    // Each tail follows one good message. An unknown type has no known length, so the valid
    // message behind it cannot be found and must not be applied. The second row announces 100
    // characters, sends 5 and closes. The third announces a length far above the limit while the
    // connection stays open, so it must be refused at once and not waited for.
    const Case cases[] = {
        {dbRTUScript().Byte(42).Set("world/first", "Count", "99").Bytes(), false,
         "Received unknown database network message"},
        {dbRTUScript().Byte(3).Word(100).Bytes() + "world", true, "The real time update connection closed"},
        {dbRTUScript().Byte(7).Word(0xFFFFFFF0u).Set("world/first", "Count", "99").Bytes(), false,
         "Database network message holds a text longer than"},
    };
    for (const Case& c : cases)
    {
        // The object is shared by the rows, so the value left by the previous one is cleared.
        first->Count = 0;
        dbRTUFakeTool tool;
        const std::string script = dbRTUScript().Set("world/first", "Count", "1").Bytes() + c.tail;
        std::thread thread([&] { tool.Run(2, script, c.closeAfter); });
        dbRTUReceiver live;
        const bool connected = live.Connect(types, objects, "127.0.0.1", tool.peer.Port());
        thread.join();
        ASSERT_TRUE(connected);
        ASSERT_TRUE(dbRTU_WaitForMessage(live));
        live.Update();
        EXPECT_EQ(first->Count, 1);
        // Capturing starts after the good message, so the log holds only what the bad one causes.
        twLogCapture log;
        live.Update();
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.message << "\n" << log.Text();
        // The receiver drops the connection itself, also in the rows where the tool leaves it
        // open, because the position in the byte stream is lost.
        EXPECT_FALSE(live.IsConnected());
        EXPECT_FALSE(live.IsMessageWaiting());
        live.Update();
        EXPECT_EQ(first->Count, 1) << "nothing after the bad message is applied";
    }
}

TEST_F(dbRTUReceiverTest, ReceiverDoesNothingOnceItsManagersAreGone)
{
    dbRTUFakeTool tool;
    const std::string script = dbRTUScript().Set("world/first", "Count", "4").Bytes();
    std::thread thread([&] { tool.Run(2, script, false); });
    dbRTUReceiver live;
    // A type registry that is not the live one stands for one deleted since.
    const bool connected = live.Connect(types, objects, "127.0.0.1", tool.peer.Port());
    thread.join();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(dbRTU_WaitForMessage(live));
    // It is the object manager that is swapped here, for an address that belongs to something
    // else. It may only be compared with the live manager, never used as an object.
    live.SetManagers(types, reinterpret_cast<dbObjectManager*>(&tool));
    live.Update();
    EXPECT_EQ(first->Count, 0);
    // The idle Update left the message unread, so with the real managers back the next one applies
    // it and the count becomes 4.
    live.SetManagers(types, objects);
    live.Update();
    EXPECT_EQ(first->Count, 4);
}
