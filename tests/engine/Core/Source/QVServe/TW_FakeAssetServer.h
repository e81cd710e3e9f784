#pragma once
// A small stand-in for the asset server, for tests: it listens on 127.0.0.1 on a
// port the system picks and speaks either the command protocol or the file
// service, serving one connection at a time on its own thread. It can be told to
// misbehave (wrong echo, malformed or cut-off replies, silence).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class twFakeAssetServer
{
public:
    enum class Kind
    {
        Command,
        FileService,
    };

    enum class Fault
    {
        None,
        WrongEcho,              // echoes every command byte plus one
        CloseAfterReadTotal,    // read: sends the total, then closes
        CloseMidPiece,          // read: sends the first piece header and half its bytes, then closes
        ReadTotalTooLarge,      // read: announces more than was asked
        ReadPieceTooLarge,      // read: a piece longer than what remains
        ReadZeroPiece,          // read: a piece of length 0
        WriteCountTooLarge,     // write: reports more bytes written than sent
        SilentAfterEcho,        // echoes, then never replies
    };

    struct LogLine
    {
        uint8_t severity;
        std::string message;
        std::string file;
        uint32_t line;
    };

    explicit twFakeAssetServer(Kind kind);
    ~twFakeAssetServer();
    twFakeAssetServer(const twFakeAssetServer&) = delete;
    twFakeAssetServer& operator=(const twFakeAssetServer&) = delete;

    uint16_t Port() const { return m_port; }
    void Stop();

    // Settings (call before the client connects, or between exchanges).
    void SetFault(Fault fault);
    void SetProject(const std::string& name);
    void SetReadPieceSize(uint32_t size);
    void SetNotReadyCount(int count);          // ready queries answered "not ready" first
    void SetReadyReplyDelayMs(int ms);         // the ready reply is held back this long
    void SetTOCResult(uint8_t result);
    void AddFile(const std::string& path, const std::vector<uint8_t>& data);

    // What the server saw.
    std::vector<uint8_t> FileContents(const std::string& path);
    std::vector<uint8_t> Commands();           // every command byte received, in order
    std::vector<uint32_t> WritePieces();       // length of each write piece
    std::vector<LogLine> LogLines();
    std::vector<std::string> Texts();          // texts of build, event and TOC commands, in order
    std::string ProjectAnnounced();
    int Connections();
    // Waits until at least count command bytes were received; false after timeoutMs.
    bool WaitForCommands(size_t count, int timeoutMs = 20000);

private:
    struct OpenFile
    {
        std::string path;
        uint64_t position;
    };

    void Run();
    void Serve(int connection);
    bool HandleCommand(int connection, uint8_t command);
    bool HandleFileCommand(int connection, uint8_t command);

    bool ReceiveAll(int connection, void* data, size_t length);
    bool ReceiveByte(int connection, uint8_t* value);
    bool ReceiveWord(int connection, uint32_t* value);
    bool ReceiveWord64(int connection, uint64_t* value);
    bool ReceiveText(int connection, std::string* text);
    bool SendAll(int connection, const void* data, size_t length);
    bool SendByte(int connection, uint8_t value);
    bool SendWord(int connection, uint32_t value);
    bool SendWord64(int connection, uint64_t value);

    Kind m_kind;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    std::mutex m_lock;
    std::condition_variable m_changed;
    Fault m_fault = Fault::None;
    std::string m_project = "tarnwing";
    std::string m_announced;
    uint32_t m_pieceSize = 1000;
    int m_notReady = 0;
    int m_readyDelayMs = 0;
    uint8_t m_tocResult = 1;
    int m_connections = 0;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::map<uint32_t, OpenFile> m_open;
    uint32_t m_nextHandle = 1;
    std::vector<uint8_t> m_commands;
    std::vector<uint32_t> m_writePieces;
    std::vector<LogLine> m_logLines;
    std::vector<std::string> m_texts;
};
