// Sockets on loopback: binding, operations that finish at once or stay pending until the
// notifier's wait, the socket driver with its port search and select, the text forms and the
// buffer-size warnings.

#include "TransportTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Sockets/SocketDriver.h"

namespace
{
using Ostrel::IOCompletionContext;
using Ostrel::IOCompletionNotifier;
using Ostrel::InetAddress;
using Ostrel::Socket;
using Sender = kitTransportTest::PlainSocket;

// Installs a socket driver while it lives.
class DriverScope
{
public:
    explicit DriverScope(Ostrel::SocketDriver* driver) { Ostrel::SocketDriver::SetInstalled(driver); }
    // Leaves no driver installed, whatever was there before, so scopes of this kind do not nest.
    ~DriverScope() { Ostrel::SocketDriver::SetInstalled(nullptr); }
};

class KitSocket : public ::testing::Test
{
protected:
    // Returns a bound loopback socket that the caller must delete. Port 0 lets the system pick
    // one, so tests do not collide over a fixed number.
    Socket* OpenBound(uint16_t port = 0)
    {
        Socket* socket = new Socket(0);
        EXPECT_TRUE(socket->Open(true));
        InetAddress local = kitTransportTest::Loopback(port);
        EXPECT_TRUE(socket->Bind(local));
        return socket;
    }
    // Each test gets its own notifier, so no context or pending operation carries over from
    // another test.
    IOCompletionNotifier notifier;
};

TEST_F(KitSocket, BindsWhereTheSystemPicksAndReadsItBack)
{
    Socket socket(3);
    EXPECT_EQ(socket.GetState(), Socket::StateClosed);
    ASSERT_TRUE(socket.Open(true));
    EXPECT_EQ(socket.GetState(), Socket::StateOpen);
    InetAddress local = kitTransportTest::Loopback(0);
    ASSERT_TRUE(socket.Bind(local));
    // Bind writes the address actually taken back into its argument, which is how the caller
    // learns a port it left at 0.
    EXPECT_NE(local.GetPort(), 0);
    EXPECT_EQ(socket.GetPort(), local.GetPort());
    EXPECT_EQ(socket.GetState(), Socket::StateBound);
    // The port is taken now: a second bind to it fails.
    Socket second(3);
    ASSERT_TRUE(second.Open(true));
    InetAddress same = local;
    EXPECT_FALSE(second.Bind(same));
    socket.Close();
    EXPECT_EQ(socket.GetState(), Socket::StateClosed);
    EXPECT_EQ(socket.GetHandle(), -1);
}

TEST_F(KitSocket, AReceiveThatCompletesAtOnceIsReadyAndTheWaitAnswersAtOnce)
{
    Socket* socket = OpenBound();
    IOCompletionContext* context = notifier.AcquireContext();
    ASSERT_NE(context, nullptr);
    Sender sender;
    sender.SendTo(socket->GetPort(), {1, 2, 3});
    // The datagram is in the socket's queue before the receive starts.
    ASSERT_TRUE(kitTransportTest::WaitFor([&] {
        uint8_t peek;
        // Peeking leaves the datagram in the queue for the receive under test, and MSG_DONTWAIT
        // keeps the poll from blocking while nothing has arrived.
        return recv(socket->GetHandle(), &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }));
    uint8_t buffer[16];
    InetAddress from;
    // The return value 0 means only that the operation was accepted. Whether it is finished or
    // pending shows in the context's state; the next test gets 0 for a pending one.
    EXPECT_EQ(socket->RecvFrom(buffer, sizeof(buffer), &from, context), 0);
    EXPECT_EQ(context->GetState(), IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(context->m_uiIOSize, 3u);
    EXPECT_EQ(from.GetPort(), sender.GetPort());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(notifier.Wait(1000));
    // The wait could last 1000 ms, so returning in under 500 shows that a context already ready
    // ends it without waiting for new traffic.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(socket->GetIOResult(context), 0u);
    notifier.ReleaseContext(context);
    delete socket;
}

TEST_F(KitSocket, APendingReceiveCompletesInTheWait)
{
    Socket* socket = OpenBound();
    IOCompletionContext* context = notifier.AcquireContext();
    uint8_t buffer[16];
    InetAddress from;
    ASSERT_EQ(socket->RecvFrom(buffer, sizeof(buffer), &from, context), 0);
    EXPECT_EQ(context->GetState(), IOCompletionContext::IO_PENDING);
    bool incomplete = false;
    uint32_t error = 0;
    // False together with `incomplete` set means not finished yet, as opposed to an operation that
    // ended.
    EXPECT_FALSE(notifier.GetOverlappedResult(context, &incomplete, &error));
    EXPECT_TRUE(incomplete);
    Sender sender;
    sender.SendTo(socket->GetPort(), {9, 8});
    // The datagram is read inside Wait, into the buffer and address given to RecvFrom. Both must
    // therefore stay alive until the context is ready or released.
    EXPECT_TRUE(kitTransportTest::WaitFor([&] { return notifier.Wait(10); }));
    EXPECT_EQ(context->GetState(), IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(context->m_uiIOSize, 2u);
    EXPECT_EQ(buffer[0], 9);
    notifier.ReleaseContext(context);
    delete socket;
}

TEST_F(KitSocket, ADatagramLongerThanTheBufferIsRefused)
{
    Socket* socket = OpenBound();
    IOCompletionContext* context = notifier.AcquireContext();
    Sender sender;
    sender.SendTo(socket->GetPort(), kitTest::Bytes(40, 7));
    uint8_t buffer[16];
    InetAddress from;
    // No Wait runs here, so a pending receive would not finish by itself; each poll issues it
    // again on the same context until the datagram has arrived.
    ASSERT_TRUE(kitTransportTest::WaitFor([&] {
        socket->RecvFrom(buffer, sizeof(buffer), &from, context);
        return context->GetState() == IOCompletionContext::READY_FOR_COMPL;
    }));
    // Forty bytes do not fit in sixteen. Instead of passing on a cut datagram the receive ends
    // with an error, and the context still becomes ready so that its owner sees it.
    EXPECT_EQ(context->m_uiReturnCode, uint32_t(EMSGSIZE));
    EXPECT_EQ(socket->GetIOResult(context), uint32_t(EMSGSIZE));
    notifier.ReleaseContext(context);
    delete socket;
}

TEST_F(KitSocket, AWaitWithNothingPendingTimesOut)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(notifier.Wait(10));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // One millisecond less than asked is accepted, which leaves room for rounding; the upper bound
    // only has to show that the wait ends.
    EXPECT_GE(elapsed, std::chrono::milliseconds(9));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST_F(KitSocket, SendsFinishAtOnceAndAWakeEndsAWait)
{
    Socket* receiver = OpenBound();
    Socket* socket = OpenBound();
    IOCompletionContext* context = notifier.AcquireContext();
    const uint8_t bytes[] = {5, 6, 7};
    InetAddress to = kitTransportTest::Loopback(receiver->GetPort());
    // A send does not wait for the notifier: its context is ready, with the size filled in, as
    // soon as the call returns.
    EXPECT_EQ(socket->SendTo(bytes, sizeof(bytes), &to, context), 0);
    EXPECT_EQ(context->GetState(), IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(context->m_uiIOSize, 3u);
    notifier.ReleaseContext(context);

    // A receive pending, a wake from another thread: the wait ends early, nothing is ready.
    IOCompletionNotifier quiet;
    IOCompletionContext* pending = quiet.AcquireContext();
    Socket* idle = OpenBound();
    uint8_t buffer[8];
    InetAddress from;
    ASSERT_EQ(idle->RecvFrom(buffer, sizeof(buffer), &from, pending), 0);
    std::thread waker([&] {
        // The pause gives the main thread time to enter the wait, so that the wake meets a wait in
        // progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        quiet.Wake();
    });
    const auto start = std::chrono::steady_clock::now();
    // Wait returns false both for a wake and for a timeout, so only the time tells them apart: it
    // must end before 4000 of the 5000 ms. Both are scaled alike for slow machines.
    EXPECT_FALSE(quiet.Wait(5000 * twTimeoutScale()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000 * twTimeoutScale()));
    // The thread uses `quiet` by reference and must have ended before the notifier goes out of
    // scope.
    waker.join();
    quiet.ReleaseContext(pending);
    delete idle;
    delete socket;
    delete receiver;
}

TEST_F(KitSocket, ANotifierHoldsEightContexts)
{
    IOCompletionContext* contexts[8];
    // Iterating by reference stores each context in the array, which is needed later to release
    // one of them.
    for (IOCompletionContext*& context : contexts)
    {
        context = notifier.AcquireContext();
        ASSERT_NE(context, nullptr);
    }
    EXPECT_EQ(notifier.AcquireContext(), nullptr);
    IOCompletionContext stranger;
    // A context the notifier did not hand out must not free a slot. The last line of the test
    // confirms it: after this call and one real release, just one more context can be acquired.
    notifier.ReleaseContext(&stranger);
    // The event handle identifies the slot and is read before the release, while the context still
    // belongs to the test.
    const void* slot = contexts[3]->hEvent;
    notifier.ReleaseContext(contexts[3]);
    IOCompletionContext* again = notifier.AcquireContext();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->hEvent, slot) << "the freed slot is taken again";
    EXPECT_EQ(notifier.AcquireContext(), nullptr);
}

TEST_F(KitSocket, TheDriverSearchesPortsFrom9104)
{
    Ostrel::BerkeleySocketDriver driver;
    // Declared after the driver, so the driver is uninstalled before it is destroyed.
    DriverScope installed(&driver);
    kitTransportTest::LoopbackBindScope loopback;
    // Whatever holds ports of the range on this machine, the driver takes the first free one.
    std::vector<int> blockers;
    uint16_t firstFree = 0;
    // Finds the expected answer with plain system sockets, independently of the driver. Each probe
    // is closed at once, because a port still held would make the driver pick another.
    for (uint16_t port = 9104; port <= 9199 && firstFree == 0; ++port)
    {
        const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
        const InetAddress address = kitTransportTest::Loopback(port);
        if (bind(probe, reinterpret_cast<const sockaddr*>(&address.GetSockAddr()), sizeof(sockaddr_in)) == 0)
            firstFree = port;
        close(probe);
    }
    ASSERT_NE(firstFree, 0);
    Socket socket(0);
    // A driver socket shows that this object runs through the installed driver and not directly on
    // the system's sockets.
    ASSERT_NE(socket.GetDriverSocket(), nullptr);
    ASSERT_TRUE(socket.Open(true));
    InetAddress local;
    // The address carries no port, and that is what starts the search; the port found is written
    // back into it.
    ASSERT_TRUE(socket.Bind(local));
    EXPECT_EQ(local.GetPort(), firstFree);
    EXPECT_EQ(socket.GetPort(), firstFree);
    // Frees the port found above so that the loop below can hold it as well.
    socket.Close();

    // With every port of the range held, the bind fails.
    kitTest::LogCapture log;
    // Takes all 96 ports from 9104 to 9199. Where bind fails, something else already holds the
    // port, which serves the purpose just as well, so that handle is closed.
    for (uint16_t port = 9104; port <= 9199; ++port)
    {
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        const InetAddress address = kitTransportTest::Loopback(port);
        if (bind(holder, reinterpret_cast<const sockaddr*>(&address.GetSockAddr()), sizeof(sockaddr_in)) == 0)
            blockers.push_back(holder);
        else
            close(holder);
    }
    Socket full(0);
    ASSERT_TRUE(full.Open(true));
    InetAddress any;
    EXPECT_FALSE(full.Bind(any));
    ASSERT_FALSE(log.Lines().empty());
    // The last line names the final port of the range, so the search went to its end before it
    // gave up.
    EXPECT_NE(log.Lines().back().find("trying to bind UDP port 9199"), std::string::npos);
    for (int holder : blockers)
        close(holder);
}

TEST_F(KitSocket, TheDriverCarriesOperationsAndSelectPrefersWriting)
{
    Ostrel::BerkeleySocketDriver driver;
    DriverScope installed(&driver);
    // The local addresses below are left unset, so they come from the bind address setting; this
    // scope makes that loopback.
    kitTransportTest::LoopbackBindScope loopback;
    Socket a(0), b(0);
    ASSERT_TRUE(a.Open(true) && b.Open(true));
    InetAddress localA, localB;
    ASSERT_TRUE(a.Bind(localA) && b.Bind(localB));
    IOCompletionContext* receive = notifier.AcquireContext();
    IOCompletionContext* send = notifier.AcquireContext();
    uint8_t buffer[16];
    InetAddress from;
    ASSERT_EQ(b.RecvFrom(buffer, sizeof(buffer), &from, receive), 0);
    EXPECT_EQ(receive->GetState(), IOCompletionContext::IO_PENDING);
    const uint8_t bytes[] = {4, 2};
    InetAddress to = kitTransportTest::Loopback(localB.GetPort());
    ASSERT_EQ(a.SendTo(bytes, sizeof(bytes), &to, send), 0);
    EXPECT_EQ(send->GetState(), IOCompletionContext::READY_FOR_COMPL);
    // Its owner collects the finished send (a ready context ends every wait at once).
    send->Reset();
    // The wait goes through the driver's select and issues the receive again.
    ASSERT_TRUE(kitTransportTest::WaitFor([&] { return notifier.Wait(10) && receive->GetState() == IOCompletionContext::READY_FOR_COMPL; }));
    EXPECT_EQ(receive->m_uiIOSize, 2u);
    EXPECT_EQ(from.GetPort(), localA.GetPort());
    EXPECT_EQ(b.GetIOResult(receive), 0u);

    // A socket both readable and writable, asked for both, reports writable.
    ASSERT_EQ(a.SendTo(bytes, sizeof(bytes), &to, send), 0);
    // In the flags and in the result, 1 stands for readable and 2 for writable, so 3 asks for
    // both.
    Ostrel::SocketDriver::SelectEntry entry;
    entry.socket = b.GetDriverSocket();
    entry.flags = 3;
    ASSERT_TRUE(kitTransportTest::WaitFor([&] { return driver.Select(&entry, 1, 10); }));
    EXPECT_EQ(entry.result, 2u);
    // Asked for reading alone, the same socket answers 1. Select therefore consumed nothing: the
    // datagram was still waiting, and the 2 above came from the preference for writing.
    Ostrel::SocketDriver::SelectEntry reading;
    reading.socket = b.GetDriverSocket();
    reading.flags = 1;
    ASSERT_TRUE(driver.Select(&reading, 1, 100));
    EXPECT_EQ(reading.result, 1u);
    notifier.ReleaseContext(receive);
    notifier.ReleaseContext(send);
}

TEST_F(KitSocket, TextFormsAndBufferSizeWarnings)
{
    Socket socket(7);
    ASSERT_TRUE(socket.Open(true));
    InetAddress local = kitTransportTest::Loopback(0);
    ASSERT_TRUE(socket.Bind(local));
    Ostrel::StringStream text;
    text << socket;
    // The handle and the port differ from run to run and are filled in. The traffic type is the 7
    // given to the constructor, and State=1 is printed for a bound socket.
    const std::string expected = "Socket: handle=" + std::to_string(socket.GetHandle()) + " Addr=127.0.0.1:" +
                                 std::to_string(local.GetPort()) +
                                 " State=1 RecvAddrLen=16 UDP? true VDP? false TrafficType=7 MTU=1000";
    EXPECT_EQ(std::string(text.CStr()), expected);

    IOCompletionContext* context = notifier.AcquireContext();
    Ostrel::StringStream idle;
    idle << *context;
    EXPECT_NE(std::string(idle.CStr()).find("m_byState=IDLE:0 m_byIOType=NONE:0"), std::string::npos);
    uint8_t buffer[4];
    InetAddress from;
    socket.RecvFrom(buffer, sizeof(buffer), &from, context);
    Ostrel::StringStream pending;
    pending << *context;
    const std::string line = pending.CStr();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the line.
    EXPECT_EQ(line.rfind("IOCompletionContext m_pBuffer=", 0), 0u);
    EXPECT_NE(line.find("m_uiBufferSize=4 "), std::string::npos);
    EXPECT_NE(line.find("m_byState=IO_PENDING:1 m_byIOType=RECEIVING:3"), std::string::npos);
    EXPECT_NE(line.find(" 0.0.0.0:0 hEvent="), std::string::npos);
    EXPECT_NE(line.find("WSABuf=("), std::string::npos);
    // Released while the buffer and the address that the pending receive refers to still exist.
    notifier.ReleaseContext(context);

    // A closed socket refuses its buffer sizes, with the warnings.
    socket.Close();
    kitTest::LogCapture log;
    // Closing leaves the handle at -1, so the system refuses both calls with EBADF, and each logs
    // one warning with that number.
    EXPECT_FALSE(socket.SetSendBufferSize(8192));
    EXPECT_FALSE(socket.SetRecvBufferSize(8192));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), "SetSendBufferSize failed with error " + std::to_string(EBADF));
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[1]), "SetRecvBufferSize failed with error " + std::to_string(EBADF));
    EXPECT_TRUE(Ostrel::StartSockets());
    EXPECT_TRUE(Ostrel::StopSockets());
}

TEST(KitSocketBindAddress, IsASettingWithAnyAddressByDefault)
{
    InetAddress address;
    ASSERT_TRUE(Socket::GetBindAddress(address));
    EXPECT_EQ(address.GetRawIP(), 0u);
    {
        kitTransportTest::LoopbackBindScope loopback;
        ASSERT_TRUE(Socket::GetBindAddress(address));
        EXPECT_TRUE(address.IsLocalHost());
        // The setting accepts this text, so a stored value is no proof of a usable address;
        // callers have to check what GetBindAddress returns.
        ASSERT_TRUE(Socket::BindAddress.SetValue("not.an.addr"));
        EXPECT_FALSE(Socket::GetBindAddress(address)) << "only a dotted address, never a name";
    }
    // Some texts are refused already when they are set, and SetValue reports this by returning
    // false.
    EXPECT_FALSE(Socket::BindAddress.SetValue("1.2.3"));
}
}  // namespace
