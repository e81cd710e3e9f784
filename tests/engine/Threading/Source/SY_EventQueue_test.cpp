/*
 * Exercises the event queue, the event port and the asynchronous operation with real threads.
 * Events are built with a tag that can be read back, pushed into small queues so that wrapping and
 * overflow come quickly, and compared with the order in which they were sent. Port tests add the
 * return path: a server thread receives an event and answers the sender waiting on the port.
 * Further tests destroy a queue or port while a signal is still in flight, which has to wait for
 * that signal. The death tests at the end expect misuse to stop the process with a given message.
 */
#include "SY_EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

#include "SY_Thread.h"
#include "TW_TestSupport.h"

namespace
{
// Runs a function on an engine thread; joined on Join or destruction.
class twEngineThread
{
public:
    // The thread starts inside the constructor and reads m_function through its address, so the
    // object must stay where it is until Join returns. That is why lists of these hold pointers.
    twEngineThread(const char* name, std::function<void()> function) : m_function(std::move(function))
    {
        // The address travels as two 32-bit halves and reaches Body as one 64-bit value. For
        // example 0x00007F1234567890 is passed as 0x34567890 and 0x00007F12.
        const uint64_t user = reinterpret_cast<uintptr_t>(&m_function);
        m_thread = syThread_New(Body, uint32_t(user), uint32_t(user >> 32), -1, -1, name);
    }
    ~twEngineThread() { Join(); }
    void Join()
    {
        if (m_thread)
            syThread_Destroy(m_thread);
        // Clearing the handle makes a second Join harmless, which matters because the destructor
        // joins again after an explicit call.
        m_thread = nullptr;
    }
    syThread* Get() const { return m_thread; }

private:
    static uint64_t Body(uint64_t user)
    {
        (*reinterpret_cast<std::function<void()>*>(static_cast<uintptr_t>(user)))();
        return 0;
    }
    std::function<void()> m_function;
    syThread* m_thread = nullptr;
};

// Fills words 2 to 7 with tag * 10 + word index, so tag 4 gives 42 to 47. The rest stays zero,
// which leaves the event without a port until one sends it.
syQueueEvent MakeEvent(uint32_t tag)
{
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    for (int w = 2; w < 8; ++w)
        event.SetWord(w, tag * 10 + uint32_t(w));
    return event;
}

// Undoes MakeEvent: word 2 of tag 4 is 42, and 42 / 10 is 4. This does not suit events whose word
// 2 was set to something else.
uint32_t TagOf(const syQueueEvent& event) { return event.GetWord(2) / 10; }

// Waits for a condition another thread brings about.
bool WaitFor(const std::function<bool()>& condition)
{
    return twWaitUntil(condition);
}

// Reads the thread through its info record without a null check, so call it only on a thread the
// engine knows, such as the main test thread.
syThread* CurrentThread() { return syThread_GetCurrentInfo()->thread; }
} // namespace

// Gives each test a fresh queue of depth 4. One slot stays free to tell full from empty, so it
// holds three events.
class syEventQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { m_queue = syEventQueue_Create("test queue", 4); }
    void TearDown() override { syEventQueue_Destroy(m_queue); }

    // Blocks while the queue is full. A test that pushes and receives on the same thread must
    // therefore keep at most three events queued, or it would wait for itself.
    void Push(uint32_t tag)
    {
        const syQueueEvent event = MakeEvent(tag);
        EXPECT_NE(0, syEventQueue_PushBack(m_queue, &event));
    }
    // Takes at most capacity events and returns their tags in order of arrival; an empty queue
    // gives an empty list. Capacity must not be 0, which the queue treats as fatal.
    std::vector<uint32_t> Receive(uint32_t capacity)
    {
        std::vector<syQueueEvent> buffer(capacity);
        const int32_t n = syEventQueue_TryReceive(m_queue, buffer.data(), capacity);
        std::vector<uint32_t> tags;
        for (int32_t i = 0; i < n; ++i)
            tags.push_back(TagOf(buffer[size_t(i)]));
        return tags;
    }

    syEventQueue* m_queue = nullptr;
};

TEST_F(syEventQueueTest, InitialisedState)
{
    EXPECT_EQ(4, m_queue->depth);
    EXPECT_EQ(0, m_queue->readIndex);
    EXPECT_EQ(0, m_queue->writeIndex);
    EXPECT_STREQ("test queue", m_queue->name);
    EXPECT_EQ(0, syEventQueue_GetCount(m_queue));
    syQueueEvent event;
    EXPECT_EQ(0, syEventQueue_TryReceive(m_queue, &event, 1));

    // A null name is accepted and stored as an empty string.
    syEventQueue* unnamed = syEventQueue_Create(nullptr, 1);
    EXPECT_STREQ("", unnamed->name);
    syEventQueue_Destroy(unnamed);
    syEventQueue* longName = syEventQueue_Create("a queue name longer than thirty-one characters", 2);
    // Names are cut to 31 characters, which the queue holds in its own name field.
    EXPECT_EQ(31u, std::strlen(longName->name));
    syEventQueue_Destroy(longName);
}

TEST_F(syEventQueueTest, EventsKeepAll32Bytes)
{
    syQueueEvent in;
    unsigned char bytes[32];
    // Gives each byte its own value, 0xA0 to 0xBF, so a byte that is dropped, swapped or
    // overwritten shows up in the comparison.
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    std::memcpy(static_cast<void*>(&in), bytes, 32);
    syEventQueue_PushBack(m_queue, &in);
    syQueueEvent out;
    ASSERT_EQ(1, syEventQueue_TryReceive(m_queue, &out, 1));
    EXPECT_EQ(0, std::memcmp(bytes, &out, 32));
}

TEST_F(syEventQueueTest, ReceiveInPiecesThenEmpty)
{
    Push(1);
    Push(2);
    Push(3);
    EXPECT_EQ(3, syEventQueue_GetCount(m_queue));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), Receive(2));
    EXPECT_EQ(1, syEventQueue_GetCount(m_queue));
    // Asking for two when one is left returns the one at once instead of waiting for a second.
    EXPECT_EQ((std::vector<uint32_t>{3}), Receive(2));
    EXPECT_EQ(0, m_queue->readIndex) << "an emptied queue resets both indices";
    EXPECT_EQ(0, m_queue->writeIndex);
    EXPECT_TRUE(Receive(4).empty());
}

TEST_F(syEventQueueTest, WrapAroundKeepsOrder)
{
    Push(1);
    Push(2);
    Push(3);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), Receive(2)); // read 2
    Push(4);                                             // slot 3, write wraps to 0
    EXPECT_EQ((std::vector<uint32_t>{3}), Receive(1));    // read 3
    Push(5);                                             // slot 0
    // The write index is now behind the read index, so the count has to be taken modulo the depth:
    // (1 - 3 + 4) mod 4 = 2.
    ASSERT_EQ(3, m_queue->readIndex);
    ASSERT_EQ(1, m_queue->writeIndex);
    EXPECT_EQ(2, syEventQueue_GetCount(m_queue));
    EXPECT_EQ((std::vector<uint32_t>{4, 5}), Receive(4)); // slots 3 and 0 in one receive
    EXPECT_EQ(0, syEventQueue_GetCount(m_queue));

    // Wrapped, but the buffer ends at the end of the ring.
    Push(1);
    Push(2);
    Push(3);
    Receive(3);
    Push(6);
    Push(7);
    Push(8);
    EXPECT_EQ((std::vector<uint32_t>{6}), Receive(1));
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), Receive(5));
}

// Pushes one to three events a round and receives one or two, so the indices meet in many
// different positions. Tags are consecutive numbers, which makes a lost, repeated or swapped event
// break the expected sequence.
TEST_F(syEventQueueTest, ManyRoundsThroughTheRingKeepOrder)
{
    uint32_t next = 0, expected = 0;
    for (int round = 0; round < 200; ++round)
    {
        const int pushes = 1 + round % 3;
        // The count check stops at three queued events; one more push would block this thread,
        // which is also the one that receives.
        for (int i = 0; i < pushes && syEventQueue_GetCount(m_queue) < 3; ++i)
            Push(next++);
        for (uint32_t tag : Receive(1 + round % 2))
            EXPECT_EQ(expected++, tag);
    }
    // At most three events can remain, so a single receive of four drains the queue and next must
    // equal expected.
    for (uint32_t tag : Receive(4))
        EXPECT_EQ(expected++, tag);
    EXPECT_EQ(next, expected);
}

TEST_F(syEventQueueTest, AFullQueueMakesTheSenderYield)
{
    Push(1);
    Push(2);
    Push(3);
    EXPECT_EQ(3, syEventQueue_GetCount(m_queue)) << "depth 4 holds 3";

    // Declared before the sender, as is the flag, so both outlive the thread that uses them.
    twLogCapture log;
    std::atomic<bool> pushed{false};
    twEngineThread sender("sender", [&] {
        const syQueueEvent event = MakeEvent(4);
        syEventQueue_PushBack(m_queue, &event);
        pushed = true;
    });
    // The overflow message proves that the sender has reached the full queue. Checking the flag
    // before that could pass merely because the thread had not started.
    ASSERT_TRUE(WaitFor([&] { return log.Text().find("is overflowing") != std::string::npos; }));
    // Leaves time for a push that does not really block to finish and set the flag.
    syThread_Sleep(20);
    EXPECT_FALSE(pushed.load());
    EXPECT_EQ(3, syEventQueue_GetCount(m_queue));

    // Freeing one slot is enough to release the sender; its event then lands behind 2 and 3.
    EXPECT_EQ((std::vector<uint32_t>{1}), Receive(1));
    ASSERT_TRUE(WaitFor([&] { return pushed.load(); }));
    sender.Join();
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4}), Receive(4));
    EXPECT_NE(std::string::npos,
              log.Text().find("WARNING -- queue (test queue) is overflowing; filled (3) entries out of (4). Yielding "
                              "until there is free space."));
}

TEST_F(syEventQueueTest, ReceiveWithTimeout)
{
    syQueueEvent buffer[4];
    const auto start = std::chrono::steady_clock::now();
    // A timeout of 0 checks once and returns, while 30 sleeps for that many milliseconds. The two
    // calls are timed together, with 1 ms of slack below and a wide margin above for a busy
    // machine.
    EXPECT_EQ(0, syEventQueue_ReceiveWithTimeout(m_queue, buffer, 4, 0));
    EXPECT_EQ(0, syEventQueue_ReceiveWithTimeout(m_queue, buffer, 4, 30));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(29));
    EXPECT_LT(waited, std::chrono::seconds(2));

    Push(9);
    EXPECT_EQ(1, syEventQueue_ReceiveWithTimeout(m_queue, buffer, 4, 0));
    EXPECT_EQ(9u, TagOf(buffer[0]));

    // A sleeping receiver wakes for an event pushed later.
    twEngineThread sender("late sender", [&] {
        syThread_Sleep(20);
        Push(10);
    });
    // The long timeout is just an upper limit: the push after about 20 ms should end the wait, and
    // returning 0 would mean the wake-up was missed.
    EXPECT_EQ(1, syEventQueue_ReceiveWithTimeout(m_queue, buffer, 4, 5000));
    EXPECT_EQ(10u, TagOf(buffer[0]));
    sender.Join();
}

// Three producers and two consumers share a queue of depth 8, which holds seven events, so senders
// run into a full queue and receivers into an empty one. Each event carries its producer and
// sequence number, which lets the end of the test account for every one of the 15000.
TEST(syEventQueueThreads, ProducersAndConsumersLoseNothing)
{
    syEventQueue* queue = syEventQueue_Create("mpmc", 8);
    constexpr int kProducers = 3;
    constexpr uint32_t kPerProducer = 5000;
    std::vector<std::vector<uint32_t>> received(2);
    std::atomic<uint32_t> total{0};
    twLogCapture log; // the small queue's overflow messages
    std::vector<twEngineThread*> threads;
    for (int c = 0; c < 2; ++c)
    {
        threads.push_back(new twEngineThread("consumer", [&, c] {
            syQueueEvent buffer[3];
            while (total.load() < kProducers * kPerProducer)
            {
                // The short timeout is needed for the loop to end: a consumer waiting on an empty
                // queue must look at total again after the other one has taken the last events.
                const int32_t n = syEventQueue_ReceiveWithTimeout(queue, buffer, 3, 10);
                for (int32_t i = 0; i < n; ++i)
                    received[size_t(c)].push_back(buffer[i].GetWord(2));
                total += uint32_t(n);
            }
        }));
    }
    for (int p = 0; p < kProducers; ++p)
    {
        threads.push_back(new twEngineThread("producer", [&, p] {
            for (uint32_t i = 0; i < kPerProducer; ++i)
            {
                syQueueEvent event;
                std::memset(static_cast<void*>(&event), 0, sizeof(event));
                // Packs the producer into the top 8 bits and the sequence number into the lower
                // 24, so event 5 of producer 2 is 0x02000005. 5000 events fit easily.
                event.SetWord(2, uint32_t(p) << 24 | i);
                syEventQueue_PushBack(queue, &event);
            }
        }));
    }
    // Deleting joins the thread, so after this loop nothing uses the queue or the lists any more.
    for (twEngineThread* t : threads)
        delete t;
    EXPECT_EQ(kProducers * kPerProducer, total.load());
    // Each producer's events arrive once; per consumer they keep the producer's order.
    std::vector<std::vector<bool>> seen(kProducers, std::vector<bool>(kPerProducer, false));
    for (const auto& list : received)
    {
        // Starts at -1 so that sequence number 0 counts as an increase. Order is checked within
        // one consumer's list, since the relative timing of two consumers is not fixed.
        std::vector<int64_t> last(kProducers, -1);
        for (uint32_t value : list)
        {
            const uint32_t p = value >> 24, i = value & 0xFFFFFF;
            // These two stop the test before a damaged value could index outside seen and last.
            ASSERT_LT(p, uint32_t(kProducers));
            ASSERT_LT(i, kPerProducer);
            EXPECT_FALSE(seen[p][i]) << "duplicate";
            seen[p][i] = true;
            EXPECT_GT(int64_t(i), last[p]) << "out of order";
            last[p] = i;
        }
    }
    syEventQueue_Destroy(queue);
}

// Sends 100 requests one at a time and checks that each answer belongs to its own request, then
// covers a plain send and an event without a port.
TEST(syEventPortTest, SendAndWaitReturnsTheAnswer)
{
    syEventQueue* queue = syEventQueue_Create("requests", 4);
    syEventPort* port = syEventPort_Create("client", queue, CurrentThread());
    EXPECT_EQ(CurrentThread(), syEventPort_GetConnectedThread(port));
    EXPECT_STREQ("client", port->name);

    twEngineThread server("server", [&] {
        for (int handled = 0; handled < 100;)
        {
            syQueueEvent events[2];
            const int32_t n = syEventQueue_ReceiveWithTimeout(queue, events, 2, 5000);
            // Five seconds without a request ends the server, so a lost event cannot keep it
            // running forever.
            if (n == 0)
                return;
            for (int32_t i = 0; i < n; ++i, ++handled)
            {
                const uint64_t request = events[i].GetWord(2);
                // The fixed upper half shows that all 64 bits of an answer come back, and the
                // lower half depends on the request: 7 is answered with 0xF00DF00D00000015.
                syEventQueue_SendResponse(queue, &events[i], 0xF00DF00D00000000ull | (request * 3));
            }
        }
    });
    for (uint32_t i = 0; i < 100; ++i)
    {
        syQueueEvent event = MakeEvent(0);
        event.SetWord(1, 0xFFFFFFFFu); // overwritten by the port
        event.SetWord(2, i);
        EXPECT_EQ(0xF00DF00D00000000ull | (uint64_t(i) * 3), syEventPort_SendAndWaitForResponse(port, &event));
        // Sending writes the port into the caller's own event, replacing the value set in word 1
        // above.
        EXPECT_EQ(port, event.port);
    }
    server.Join();

    // Plain sends carry the port and need no answer.
    syQueueEvent event = MakeEvent(5);
    syEventPort_Send(port, &event);
    syQueueEvent received;
    ASSERT_EQ(1, syEventQueue_TryReceive(queue, &received, 1));
    EXPECT_EQ(port, received.port);
    EXPECT_EQ(5u, TagOf(received));
    // Events without a port are answered by nothing.
    syQueueEvent plain = MakeEvent(6);
    // With a null port there is nobody to signal, so the call must simply return and the answer is
    // dropped.
    syEventQueue_SendResponse(queue, &plain, 1);

    // The port goes first because it is still connected to the queue.
    syEventPort_Destroy(port);
    syEventQueue_Destroy(queue);
}

TEST(syEventPortTest, ConnectAndDisconnect)
{
    syEventQueue* queue = syEventQueue_Create("q", 2);
    syEventPort port;
    // Initialise and Deinitialise serve a port in the caller's own storage, in place of Create and
    // Destroy. It starts with no queue and must be connected before it can send.
    syEventPort_Initialise(&port, nullptr);
    EXPECT_STREQ("", port.name);
    EXPECT_EQ(nullptr, port.queue);
    syEventPort_Connect(&port, queue, CurrentThread());
    EXPECT_EQ(queue, port.queue);
    syEventPort_Disconnect(&port);
    EXPECT_EQ(nullptr, port.queue);
    syEventPort_Deinitialise(&port);
    syEventQueue_Destroy(queue);
}

namespace
{
// Records what it can see of its thread, then stays in Run until the test sets release. The plain
// fields are written on the operation's thread, so read them after Poll has reported completion.
class twOperation : public syAsynchronousOperation
{
public:
    twOperation(const char* name, int32_t result) : syAsynchronousOperation(name), m_result(result) {}
    int32_t Run() override
    {
        ++runs;
        // Linux thread names take up to 16 bytes with the terminator, so 32 is enough for
        // pthread_getname_np.
        char threadName[32] = {};
        pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
        osName = threadName;
        isEngineThread = syThread_GetCurrentInfo() != nullptr && !syThread_IsMainThread();
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &stackSize);
            pthread_attr_destroy(&attributes);
        }
        // Holds the operation open so the test decides when it ends. Since release stays true, a
        // second Start runs straight through.
        while (!release.load())
            syThread_Sleep(1);
        return m_result;
    }
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    std::string osName;
    bool isEngineThread = false;
    size_t stackSize = 0;

private:
    int32_t m_result;
};
} // namespace

TEST(syAsynchronousOperationTest, RunsOnceAndReportsCompletion)
{
    // Covers a positive, a negative and the largest result. Zero is left out because Poll uses it
    // for "nothing to report" and a Run that returns it is fatal.
    for (int32_t result : {1, -7, 0x7FFFFFFF})
    {
        twOperation operation("loader", result);
        EXPECT_EQ(0, operation.Poll());
        operation.Start(0, -1);
        EXPECT_TRUE(operation.IsRunning());
        syThread_Sleep(5);
        EXPECT_EQ(0, operation.Poll()) << "still running";
        operation.release = true;
        int32_t polled = 0;
        // Keeps the value inside the condition because a nonzero Poll consumes the result; polling
        // once more to fetch it would give 0.
        ASSERT_TRUE(WaitFor([&] { return (polled = operation.Poll()) != 0; }));
        EXPECT_EQ(result, polled);
        EXPECT_FALSE(operation.IsRunning());
        EXPECT_EQ(0, operation.Poll()) << "the result is consumed";
        EXPECT_EQ(1, operation.runs.load());
        EXPECT_EQ("loader", operation.osName);
        EXPECT_TRUE(operation.isEngineThread);
        EXPECT_GE(operation.stackSize, size_t(256 * 1024));
        EXPECT_STREQ("loader", operation.GetName().c_str());

        // It may be started again once complete.
        operation.Start(0, -1);
        ASSERT_TRUE(WaitFor([&] { return operation.Poll() != 0; }));
        EXPECT_EQ(2, operation.runs.load());
    }
}

// --- releasing a queue or port right after the last event or answer ---------------

TEST(syEventQueueThreads, DestroyWaitsForASignalStillBeingSent)
{
    syEventQueue* queue = syEventQueue_Create("handover", 4);
    // A sender that has published its event but not yet finished the wake-up signal.
    syEventTrigger_BeginSet(&queue->triggers);
    std::atomic<bool> destroyed{false};
    twEngineThread destroyer("destroyer", [&] {
        syEventQueue_Destroy(queue);
        destroyed = true;
    });
    // Gives the destroyer time to reach the queue. Destroy must still be waiting then, because the
    // set begun above has not ended.
    syThread_Sleep(20);
    EXPECT_FALSE(destroyed.load()) << "the queue was freed under a sender";
    // Ending the set lets Destroy go on, so the queue may be gone at any moment from here and must
    // not be touched again.
    syEventTrigger_EndSet(&queue->triggers, syEventQueue_NewEvent);
    EXPECT_TRUE(WaitFor([&] { return destroyed.load(); }));
}

// Receiving an event is enough to allow destroying the queue, even if the sender has not yet
// returned from its push. The 300 rounds give that narrow overlap many chances to occur.
TEST(syEventQueueThreads, AReceiverMayDestroyTheQueueAtOnce)
{
    for (int round = 0; round < 300; ++round)
    {
        syEventQueue* queue = syEventQueue_Create("one shot", 2);
        twEngineThread sender("sender", [queue] {
            const syQueueEvent event = MakeEvent(1);
            syEventQueue_PushBack(queue, &event);
        });
        syQueueEvent received;
        // Spins instead of sleeping, so the event is seen as soon as it is published, possibly
        // before the sender has finished its signal.
        while (syEventQueue_TryReceive(queue, &received, 1) == 0)
        {
        }
        syEventQueue_Destroy(queue);
        // Joined after the queue is gone on purpose; the tag is then read from the local copy of
        // the event.
        sender.Join();
        ASSERT_EQ(1u, TagOf(received));
    }
}

TEST(syEventPortTest, DestroyWaitsForAnAnswerStillBeingSignalled)
{
    syEventQueue* queue = syEventQueue_Create("requests", 4);
    syEventPort* port = syEventPort_Create("client", queue, CurrentThread());
    // A receiver that has stored its answer but not yet finished signalling it.
    syEventTrigger_BeginSet(&port->response);
    std::atomic<bool> destroyed{false};
    twEngineThread destroyer("destroyer", [&] {
        syEventPort_Destroy(port);
        destroyed = true;
    });
    syThread_Sleep(20);
    EXPECT_FALSE(destroyed.load()) << "the port was freed under a receiver";
    // From here the port can be freed by the other thread, so the test goes on to use just the
    // flag and the queue.
    syEventTrigger_EndSet(&port->response, 1);
    EXPECT_TRUE(WaitFor([&] { return destroyed.load(); }));
    syEventQueue_Destroy(queue);
}

// The port counterpart of the one-shot queue test: each round creates a port, sends one request
// and destroys the port as soon as the answer arrives, while the server may still be leaving
// SendResponse.
TEST(syEventPortTest, TheSenderMayDestroyThePortOnceAnswered)
{
    syEventQueue* queue = syEventQueue_Create("requests", 4);
    std::atomic<bool> stop{false};
    twEngineThread server("server", [&] {
        syQueueEvent event;
        while (!stop.load())
        {
            // The 10 ms timeout lets the server notice stop when no requests come in.
            if (syEventQueue_ReceiveWithTimeout(queue, &event, 1, 10) != 0)
                syEventQueue_SendResponse(queue, &event, event.GetWord(2) + 1);
        }
    });
    for (uint32_t round = 0; round < 300; ++round)
    {
        syEventPort* port = syEventPort_Create("short-lived", queue, CurrentThread());
        syQueueEvent event = MakeEvent(0);
        event.SetWord(2, round);
        ASSERT_EQ(uint64_t(round) + 1, syEventPort_SendAndWaitForResponse(port, &event));
        syEventPort_Destroy(port);
    }
    // Stop and join before destroying the queue, as destroying it while the server waits on it is
    // fatal.
    stop = true;
    server.Join();
    syEventQueue_Destroy(queue);
}

// --- fatal paths ---------------------------------------------------------------

TEST(syEventQueueDeathTest, MisuseIsFatal)
{
    syQueueEvent event = MakeEvent(1);
    EXPECT_DEATH(syEventQueue_Create("bad", 0), "Invalid queue depth value passed to syEventQueue_Initialise: 0");
    EXPECT_DEATH(syEventQueue_PushBack(nullptr, &event), "NULL pointer passed to syEventQueue_PushBack");
    EXPECT_DEATH(syEventQueue_TryReceive(nullptr, &event, 1), "NULL pointer passed to syEventQueue_TryReceive");
    EXPECT_DEATH(syEventQueue_ReceiveWithTimeout(nullptr, &event, 1, 0),
                 "NULL pointer passed to syEventQueue_ReceiveWithTimeout");
    EXPECT_DEATH(syEventQueue_SendResponse(nullptr, &event, 0), "NULL pointer passed to syEventQueue_SendResponse");
    EXPECT_DEATH(syEventQueue_Deinitialise(nullptr), "NULL pointer passed to syEventQueue_Deinitialise");
    EXPECT_DEATH(syEventQueue_Destroy(nullptr), "NULL pointer passed to syEventQueue_Destroy");
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 2);
            syEventQueue_PushBack(q, nullptr);
        },
        "NULL pointer passed to syEventQueue_PushBack");
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 2);
            syEventQueue_TryReceive(q, &event, 0);
        },
        "0 passed for parameter bufferSizeInEvents to syEventQueue_Receive");
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 2);
            syEventQueue_ReceiveWithTimeout(q, &event, 0, 0);
        },
        "0 passed for parameter bufferSizeInEvents to syEventQueue_ReceiveWithTimeout");
}

TEST(syEventQueueDeathTest, DestroyingAQueueWhileSomeoneWaitsIsFatal)
{
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("dying", 2);
            twEngineThread receiver("receiver", [q] {
                syQueueEvent event;
                syEventQueue_Receive(q, &event, 1);
            });
            WaitFor([q] { return syEventTrigger_GetWaiterCount(&q->triggers) > 0; });
            syEventQueue_Destroy(q);
            syThread_Sleep(5000);
        },
        "Event queue was destroyed while waiting on it in syEventQueue_ReceiveWithTimeout");
}

TEST(syEventPortDeathTest, MisuseIsFatal)
{
    syQueueEvent event = MakeEvent(1);
    EXPECT_DEATH(syEventPort_Send(nullptr, &event), "NULL pointer passed to syEventPort_Send");
    EXPECT_DEATH(syEventPort_SendAndWaitForResponse(nullptr, &event),
                 "NULL pointer passed to syEventPort_SendAndWaitForResponse");
    EXPECT_DEATH(syEventPort_Connect(nullptr, nullptr, nullptr), "NULL pointer passed to syEventPort_Connect");
    EXPECT_DEATH(syEventPort_Disconnect(nullptr), "NULL pointer passed to syEventPort_Disconnect");
    EXPECT_DEATH(syEventPort_GetConnectedThread(nullptr), "NULL pointer passed to syEventPort_GetConnectedThread");
    EXPECT_DEATH(syEventPort_Microsoft_SendResponse(nullptr, 0),
                 "NULL pointer passed to syEventPort_Microsoft_SendResponse");
    EXPECT_DEATH(syEventPort_Initialise(nullptr, "x"), "NULL pointer passed to syEventPort_Initialise");
    EXPECT_DEATH(syEventPort_Deinitialise(nullptr), "NULL pointer passed to syEventPort_Deinitialise");
    EXPECT_DEATH(syEventPort_Destroy(nullptr), "NULL pointer passed to syEventPort_Destroy");
    // An initialised port without a queue cannot send. The two send calls report this same state
    // with different texts, so each is matched on its own.
    EXPECT_DEATH(
        {
            syEventPort port;
            syEventPort_Initialise(&port, "p");
            syEventPort_Send(&port, &event);
        },
        "Port not attached.");
    EXPECT_DEATH(
        {
            syEventPort port;
            syEventPort_Initialise(&port, "p");
            syEventPort_SendAndWaitForResponse(&port, &event);
        },
        "Queue not attached.");
    EXPECT_DEATH(
        {
            syEventPort port;
            syEventPort_Initialise(&port, "p");
            syEventPort_Disconnect(&port);
        },
        "Port not connected.");
    // Creating a port with a queue already connects it, so a Connect without a Disconnect before
    // it is fatal, even with the same queue and thread.
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 2);
            syEventPort* p = syEventPort_Create("p", q, CurrentThread());
            syEventPort_Connect(p, q, CurrentThread());
        },
        "Port already connected.");
}

// A port belongs to the thread named when it was connected. Both ways of sending check this, and
// the join keeps the block from ending before the other thread has reported it.
TEST(syEventPortDeathTest, SendingFromAnotherThreadIsFatal)
{
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 4);
            syEventPort* p = syEventPort_Create("owned by main", q, CurrentThread());
            twEngineThread other("intruder", [p] {
                syQueueEvent e = MakeEvent(1);
                syEventPort_Send(p, &e);
            });
            other.Join();
        },
        "Port owned by another thread.");
    EXPECT_DEATH(
        {
            syEventQueue* q = syEventQueue_Create("q", 4);
            syEventPort* p = syEventPort_Create("owned by main", q, CurrentThread());
            twEngineThread other("intruder", [p] {
                syQueueEvent e = MakeEvent(1);
                syEventPort_SendAndWaitForResponse(p, &e);
            });
            other.Join();
        },
        "Port owned by another thread.");
}

namespace
{
// Returns the one value a Run may not return, as Poll could not tell it from an operation still at
// work.
class twZeroOperation : public syAsynchronousOperation
{
public:
    twZeroOperation() : syAsynchronousOperation("zero") {}
    int32_t Run() override { return 0; }
};
} // namespace

TEST(syAsynchronousOperationDeathTest, MisuseIsFatal)
{
#if defined(TW_TSAN)
    // Destroying a running operation races with its thread on purpose: ThreadSanitizer may report
    // that race before the fatal text. The release and sanitizer builds run this test.
    GTEST_SKIP() << "deliberate race";
#endif
    // Nothing sets release here, so the first run is still going when the second Start comes.
    // Starting again is allowed once a Poll has reported completion.
    EXPECT_DEATH(
        {
            twOperation operation("twice", 1);
            operation.Start(0, -1);
            operation.Start(0, -1);
        },
        "Cannot run an asynchronous operation multiple times.");
    // Deletes the operation while its thread is inside Run and still using the object's fields,
    // which is why the destructor insists on completion.
    EXPECT_DEATH(
        {
            auto* operation = new twOperation("early", 1);
            operation->Start(0, -1);
            delete operation;
        },
        "An asynchronous operation must be complete before destroying this object.");
    // The check happens after Run returns on the operation's own thread, so the main thread sleeps
    // to give it time to fail.
    EXPECT_DEATH(
        {
            twZeroOperation operation;
            operation.Start(0, -1);
            syThread_Sleep(5000);
        },
        "Asynchronous operation must return success or failure and didn't.");
}
