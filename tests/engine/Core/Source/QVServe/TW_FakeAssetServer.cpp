/*
 * Plays the server side of two byte protocols over a loopback TCP socket, so client code can be
 * tested without a real server. A background thread accepts one connection at a time, reads a
 * command byte, records it, echoes it and hands it to the handler for the server's kind. Tests run
 * on other threads and share files, settings and records with it under one mutex, while socket
 * traffic happens outside that lock. Handlers return false to end the connection. A selected fault
 * bends the echo or the reply at a chosen point.
 */
#include "TW_FakeAssetServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

// Binds to port 0 so the system picks a free one, then asks which it was; test runs can't collide
// on a fixed number. When a step fails the constructor returns without starting a thread, and the
// fixtures notice by checking the port. The thread starts last because it uses the listener.
twFakeAssetServer::twFakeAssetServer(Kind kind) : m_kind(kind)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = 0;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 ||
        listen(m_listener, 4) != 0)
        return;
    socklen_t len = sizeof(sin);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&sin), &len);
    m_port = ntohs(sin.sin_port);
    m_thread = std::thread([this] { Run(); });
}

twFakeAssetServer::~twFakeAssetServer()
{
    Stop();
}

// The order matters: raise the flag, wait for the thread, and only then close the listener it
// polls. Calling it again does nothing, which the destructor relies on after a test has stopped
// the server itself. The thread looks at the flag between polls of 50 ms, so the join is short
// unless a delayed ready answer is under way.
void twFakeAssetServer::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
}

// Applies from the next command the server receives; it can be changed while a connection is open.
void twFakeAssetServer::SetFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fault = fault;
}

void twFakeAssetServer::SetProject(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_project = name;
}

void twFakeAssetServer::SetReadPieceSize(uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A piece size of 0 would leave the read loop sending empty pieces without end.
    m_pieceSize = size ? size : 1;
}

// Each ready query uses up one: with 3 the answers are 0, 0, 0 and then 1.
void twFakeAssetServer::SetNotReadyCount(int count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_notReady = count;
}

void twFakeAssetServer::SetReadyReplyDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_readyDelayMs = ms;
}

void twFakeAssetServer::SetTOCResult(uint8_t result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_tocResult = result;
}

void twFakeAssetServer::AddFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[path] = data;
}

// Empty for a missing file as well as for an empty one.
std::vector<uint8_t> twFakeAssetServer::FileContents(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_files.find(path);
    return it == m_files.end() ? std::vector<uint8_t>() : it->second;
}

// Returns a copy, as the other record getters do, so the caller can examine it while the server
// thread keeps adding.
std::vector<uint8_t> twFakeAssetServer::Commands()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

std::vector<uint32_t> twFakeAssetServer::WritePieces()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writePieces;
}

std::vector<twFakeAssetServer::LogLine> twFakeAssetServer::LogLines()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_logLines;
}

std::vector<std::string> twFakeAssetServer::Texts()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_texts;
}

std::string twFakeAssetServer::ProjectAnnounced()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_announced;
}

int twFakeAssetServer::Connections()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_connections;
}

// Returns true at once if enough commands have already arrived, and false when the time runs out.
// It counts command bytes only: the arguments of the last one may still be on their way.
bool twFakeAssetServer::WaitForCommands(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_commands.size() >= count; });
}

void twFakeAssetServer::Run()
{
    while (!m_stop.load())
    {
        pollfd pfd = {m_listener, POLLIN, 0};
        // Wakes at least every 50 ms to look at the stop flag; a time-out or an error just goes
        // round again.
        if (poll(&pfd, 1, 50) != 1)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        int on = 1;
        // Replies go out as several small sends. Without this option TCP may hold a small one back
        // until the previous one is acknowledged, which would upset the timing checks.
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_connections;
        }
        // Runs on this same thread, so a second client waits in the listen queue until the first
        // has gone.
        Serve(connection);
        close(connection);
    }
}

void twFakeAssetServer::Serve(int connection)
{
    uint8_t command = 0;
    while (ReceiveByte(connection, &command))
    {
        Fault fault;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Recorded before the echo goes out, so a client that has seen the echo can count on
            // the command being in the list.
            m_commands.push_back(command);
            fault = m_fault;
        }
        m_changed.notify_all();
        // Wrong by one: command 4 is echoed as 5.
        if (!SendByte(connection, fault == Fault::WrongEcho ? uint8_t(command + 1) : command))
            return;
        // The client is expected to stop after a wrong echo, so the next byte is read as a new
        // command and not as an argument.
        if (fault == Fault::WrongEcho)
            continue;
        if (fault == Fault::SilentAfterEcho)
        {
            // Never answers; waits until the client goes away.
            uint8_t sink[256];
            // Ends when the client closes or the server is stopped.
            while (ReceiveAll(connection, sink, 1))
            {
            }
            return;
        }
        const bool ok = m_kind == Kind::Command ? HandleCommand(connection, command) : HandleFileCommand(connection, command);
        if (!ok)
            return;
    }
}

// Arguments are received in full before the lock is taken, so a slow client can't block the test's
// getters and a request cut short leaves no half-filled record. Commands 1, 3, 4 and 5 get nothing
// back beyond the echo; 22 and 23 answer with one byte.
bool twFakeAssetServer::HandleCommand(int connection, uint8_t command)
{
    switch (command)
    {
    case 1:
    {
        uint8_t one = 0;
        return ReceiveByte(connection, &one);
    }
    case 3:
    {
        uint32_t zero = 0;
        uint32_t flag = 0;
        std::string name;
        std::string target;
        if (!ReceiveWord(connection, &zero) || !ReceiveText(connection, &name) || !ReceiveText(connection, &target) ||
            !ReceiveWord(connection, &flag))
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts.push_back(name);
        m_texts.push_back(target);
        // The two words are joined into one text, such as "0/1".
        m_texts.push_back(std::to_string(zero) + "/" + std::to_string(flag));
        return true;
    }
    case 4:
    {
        std::string platform;
        std::string event;
        if (!ReceiveText(connection, &platform) || !ReceiveText(connection, &event))
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts.push_back(platform);
        m_texts.push_back(event);
        return true;
    }
    case 5:
    {
        LogLine line = {};
        if (!ReceiveByte(connection, &line.severity) || !ReceiveText(connection, &line.message) ||
            !ReceiveText(connection, &line.file) || !ReceiveWord(connection, &line.line))
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        m_logLines.push_back(line);
        return true;
    }
    case 22:
    {
        int delay;
        uint8_t ready;
        {
            // The count and the delay are read under the lock, but the sleep comes after it is
            // released. Tests can therefore watch the command list while the answer is being held
            // back.
            std::lock_guard<std::mutex> lock(m_lock);
            delay = m_readyDelayMs;
            ready = m_notReady > 0 ? 0 : 1;
            if (m_notReady > 0)
                --m_notReady;
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return SendByte(connection, ready);
    }
    case 23:
    {
        std::string project;
        std::string platform;
        if (!ReceiveText(connection, &project) || !ReceiveText(connection, &platform))
            return false;
        uint8_t result;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_texts.push_back(project);
            m_texts.push_back(platform);
            // Read in the same locked step that stores the texts, before the answer is sent. A
            // client that has its answer can rely on the texts being there.
            result = m_tocResult;
        }
        return SendByte(connection, result);
    }
    default:
        return false;
    }
}

bool twFakeAssetServer::HandleFileCommand(int connection, uint8_t command)
{
    Fault fault;
    uint32_t pieceSize;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // One snapshot for the whole command, so a change made by the test meanwhile doesn't split
        // a reply between two settings.
        fault = m_fault;
        pieceSize = m_pieceSize;
    }
    switch (command)
    {
    case 1:
    {
        uint8_t one = 0;
        std::string project;
        if (!ReceiveByte(connection, &one) || !ReceiveText(connection, &project))
            return false;
        bool known;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Kept even when the project is refused. A refusal sends 0 but doesn't close the
            // connection.
            m_announced = project;
            known = one == 1 && project == m_project;
        }
        return SendByte(connection, known ? 1 : 0);
    }
    case 2:
    {
        std::string path;
        uint32_t mode = 0;
        // Read to keep the stream in step, though it has no effect on the outcome: left unread,
        // its four bytes would be taken for the next commands.
        uint32_t kind = 0;
        if (!ReceiveText(connection, &path) || !ReceiveWord(connection, &mode) || !ReceiveWord(connection, &kind))
            return false;
        uint32_t handle = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const bool exists = m_files.count(path) != 0;
            const bool creates = mode == 1 || mode == 2 || mode == 4;
            // An existing file opens in every mode but 1; a missing one is created only by modes
            // 1, 2 and 4. Mode 5 on a missing file therefore leaves the handle at 0, which tells
            // the client the open was refused.
            if ((exists && mode != 1) || (!exists && creates))
            {
                // Modes 2 and 5 empty an existing file. For a missing one the lookup itself
                // creates the entry.
                if (mode == 2 || mode == 5 || !exists)
                    m_files[path].clear();
                handle = m_nextHandle++;
                // Mode 6 starts at the end of the file, the others at the beginning.
                m_open[handle] = OpenFile{path, mode == 6 ? m_files[path].size() : 0};
            }
        }
        return SendWord(connection, handle);
    }
    case 3:
    {
        uint32_t handle = 0;
        if (!ReceiveWord(connection, &handle))
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        // An unknown handle is ignored, and the client gets no answer beyond the echo.
        m_open.erase(handle);
        return true;
    }
    case 4:
    {
        uint32_t handle = 0;
        uint32_t length = 0;
        if (!ReceiveWord(connection, &handle) || !ReceiveWord(connection, &length))
            return false;
        std::vector<uint8_t> data;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_open.find(handle);
            if (it != m_open.end())
            {
                const std::vector<uint8_t>& file = m_files[it->second.path];
                // A seek may have gone past the end, so the position is pulled back to the file
                // size first; otherwise the subtraction below would wrap. At 69990 of 70000, a
                // request for 16 bytes gives 10.
                const uint64_t at = it->second.position < file.size() ? it->second.position : file.size();
                const uint64_t n = std::min<uint64_t>(length, file.size() - at);
                data.assign(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + n));
                it->second.position = at + n;
            }
        }
        const uint32_t total = static_cast<uint32_t>(data.size());
        // The position has already moved on when a fault is applied. For a full read of 4000, the
        // total becomes 4016 in the first case, 2000 bytes follow a piece announced as 4000 in the
        // third, and the fourth announces a piece of 4001. Returning false closes the connection
        // straight after what was sent.
        switch (fault)
        {
        case Fault::ReadTotalTooLarge:
            SendWord(connection, length + 16);
            return SendAll(connection, data.data(), data.size());
        case Fault::CloseAfterReadTotal:
            SendWord(connection, total);
            return false;
        case Fault::CloseMidPiece:
            SendWord(connection, total);
            SendWord(connection, total);
            SendAll(connection, data.data(), data.size() / 2);
            return false;
        case Fault::ReadPieceTooLarge:
            SendWord(connection, total);
            SendWord(connection, total + 1);
            return SendAll(connection, data.data(), data.size());
        case Fault::ReadZeroPiece:
            SendWord(connection, total);
            return SendWord(connection, 0);
        default:
            break;
        }
        if (!SendWord(connection, total))
            return false;
        // The last piece is whatever remains: with pieces of 1000, a total of 2500 goes out as
        // 1000, 1000 and 500. A total of 0 sends no piece at all.
        for (uint32_t sent = 0; sent < total;)
        {
            const uint32_t piece = std::min(pieceSize, total - sent);
            if (!SendWord(connection, piece) || !SendAll(connection, data.data() + sent, piece))
                return false;
            sent += piece;
        }
        return true;
    }
    case 5:
    {
        uint32_t handle = 0;
        uint32_t length = 0;
        if (!ReceiveWord(connection, &handle) || !ReceiveWord(connection, &length))
            return false;
        std::vector<uint8_t> data(length);
        if (length && !ReceiveAll(connection, data.data(), length))
            return false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Noted before the answer is sent and whatever the handle, so a test can count the
            // pieces as soon as the client returns.
            m_writePieces.push_back(length);
            auto it = m_open.find(handle);
            if (it != m_open.end())
            {
                std::vector<uint8_t>& file = m_files[it->second.path];
                // Grows the file only when the write reaches past its end; a gap left by an
                // earlier seek is filled with zeros.
                if (file.size() < it->second.position + length)
                    file.resize(it->second.position + length);
                std::memcpy(file.data() + it->second.position, data.data(), length);
                it->second.position += length;
            }
        }
        // The answer is the received length, which the fault raises by one to claim more than was
        // sent.
        return SendWord(connection, fault == Fault::WriteCountTooLarge ? length + 1 : length);
    }
    case 6:
    {
        uint32_t handle = 0;
        uint64_t offset = 0;
        uint32_t whence = 0;
        if (!ReceiveWord(connection, &handle) || !ReceiveWord64(connection, &offset) || !ReceiveWord(connection, &whence))
            return false;
        uint32_t result = 1;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_open.find(handle);
            if (it != m_open.end())
            {
                const int64_t size = static_cast<int64_t>(m_files[it->second.path].size());
                // Origin 0 is the start, 1 the current position, and other values the end of the
                // file.
                const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(it->second.position) : size;
                // The offset arrives as an unsigned word and is read back as signed: -10 from the
                // end of 70000 bytes gives 69990. A target below 0 or an unknown handle answers 1
                // and leaves the position alone; a target past the end is accepted.
                const int64_t target = base + static_cast<int64_t>(offset);
                if (target >= 0)
                {
                    it->second.position = static_cast<uint64_t>(target);
                    result = 0;
                }
            }
        }
        return SendWord(connection, result);
    }
    case 7:
    {
        uint32_t handle = 0;
        if (!ReceiveWord(connection, &handle))
            return false;
        // Stays 0 for an unknown handle.
        uint64_t size = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_open.find(handle);
            if (it != m_open.end())
                size = m_files[it->second.path].size();
        }
        return SendWord64(connection, size);
    }
    case 8:
    case 9:
    {
        std::string path;
        if (!ReceiveText(connection, &path))
            return false;
        uint64_t size = 0;
        bool exists = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_files.find(path);
            exists = it != m_files.end();
            size = exists ? it->second.size() : 0;
        }
        // Size 0 can mean missing or empty, so only the answer to command 9 tells the two apart.
        return command == 8 ? SendWord64(connection, size) : SendWord(connection, exists ? 1 : 0);
    }
    default:
        return false;
    }
}

// Collects exactly the requested number of bytes, since TCP may deliver them in several parts.
// Polling in steps of 50 ms lets Stop break off a wait for a client that sends nothing. False
// means the server is stopping, the client has closed or the receive failed; part of the buffer
// may be filled by then. A length of 0 succeeds at once.
bool twFakeAssetServer::ReceiveAll(int connection, void* data, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    while (length > 0)
    {
        if (m_stop.load())
            return false;
        pollfd pfd = {connection, POLLIN, 0};
        if (poll(&pfd, 1, 50) != 1)
            continue;
        const ssize_t got = recv(connection, bytes, length, 0);
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool twFakeAssetServer::ReceiveByte(int connection, uint8_t* value)
{
    return ReceiveAll(connection, value, 1);
}

bool twFakeAssetServer::ReceiveWord(int connection, uint32_t* value)
{
    // Put together byte by byte, lowest first, so the result doesn't depend on the machine's byte
    // order: 07 00 00 00 is 7.
    uint8_t b[4];
    if (!ReceiveAll(connection, b, 4))
        return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// The low half comes first on the wire, matching SendWord64.
bool twFakeAssetServer::ReceiveWord64(int connection, uint64_t* value)
{
    uint32_t low = 0;
    uint32_t high = 0;
    if (!ReceiveWord(connection, &low) || !ReceiveWord(connection, &high))
        return false;
    *value = uint64_t(high) << 32 | low;
    return true;
}

bool twFakeAssetServer::ReceiveText(int connection, std::string* text)
{
    uint32_t length = 0;
    // A length over 16 MiB is refused before any memory is set aside for it, which ends the
    // connection.
    if (!ReceiveWord(connection, &length) || length > (1u << 24))
        return false;
    text->assign(length, '\0');
    return length == 0 || ReceiveAll(connection, text->data(), length);
}

bool twFakeAssetServer::SendAll(int connection, const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        // Without MSG_NOSIGNAL, sending to a client that has already closed would raise SIGPIPE
        // and by default end the whole test program. The call may also take only part of the data,
        // hence the loop.
        const ssize_t sent = send(connection, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool twFakeAssetServer::SendByte(int connection, uint8_t value)
{
    return SendAll(connection, &value, 1);
}

bool twFakeAssetServer::SendWord(int connection, uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return SendAll(connection, b, 4);
}

bool twFakeAssetServer::SendWord64(int connection, uint64_t value)
{
    // The high half is sent only if the low half went out.
    return SendWord(connection, static_cast<uint32_t>(value)) && SendWord(connection, static_cast<uint32_t>(value >> 32));
}
