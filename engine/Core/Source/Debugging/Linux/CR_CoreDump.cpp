// The crash report. Everything here may run inside a signal handler, so the
// report is composed with the small formatters below and plain system calls.
#include "Debugging/CR_CoreDump.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include "Debugging/CR_Exception.h"
#include "Tracing/CR_Log.h"

namespace
{
// Atomic because a report may read it from a signal handler while another thread registers a
// source; the release store pairs with the acquire load in WriteReport.
std::atomic<crCoreDumpThreadNameSource> s_threadNameSource{nullptr};
// Reports written by this process: a later one (the abort that follows a fault's report, say) is
// added to the file, so the first, which tells of the fault, is kept.
std::atomic<int> s_reportsWritten{0};

constexpr size_t kNameSize = 128;
constexpr int kMaxFrames = 64;

// A fixed buffer that goes to the file when full.
struct crDumpWriter
{
    // Borrowed: crCoreDump_WriteWithException opens and closes it.
    int file;
    char buffer[1024];
    size_t used;
    // Stays set once a write has failed. Later text is still attempted, and WriteReport returns
    // the outcome at the end.
    bool failed;

    // write may accept only part of the bytes: if 600 of 1024 are taken, done becomes 600 and the
    // next round offers the other 424. After an error the remaining bytes are dropped, since used
    // must return to 0 or Text would write past the buffer.
    void Flush()
    {
        size_t done = 0;
        while (done < used)
        {
            const ssize_t written = write(file, buffer + done, used - done);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                failed = true;
                break;
            }
            done += size_t(written);
        }
        used = 0;
    }
    void Text(const char* text)
    {
        while (*text != '\0')
        {
            // Tested before the store, so a buffer holding exactly 1024 characters stays unwritten
            // until one more arrives or Flush is called.
            if (used == sizeof(buffer))
                Flush();
            buffer[used++] = *text++;
        }
    }
    // Fills from the right with the lowest four bits first, padding with zeros: Hex(0x1F, 4) gives
    // "001F". Bits beyond the requested digits are cut off, and digits must not exceed 16, the
    // room in text.
    void Hex(uint64_t value, int digits)
    {
        char text[17];
        for (int i = digits - 1; i >= 0; --i)
        {
            text[i] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        }
        text[digits] = '\0';
        Text(text);
    }
    void Decimal(int64_t value)
    {
        char text[24];
        char* end = text + sizeof(text) - 1;
        *end = '\0';
        const bool negative = value < 0;
        // Adding 1 before negating keeps the lowest int64_t from overflowing: -5 becomes -4, then
        // 4, then 5 after the unsigned addition.
        uint64_t magnitude = negative ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
        do
        {
            *--end = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            *--end = '-';
        Text(end);
    }
    void Pointer(const void* value)
    {
        Text("0x");
        Hex(reinterpret_cast<uintptr_t>(value), 16);
    }
};

const char* SignalName(int signal)
{
    switch (signal)
    {
    // No real signal has number 0; crCoreDump_Write leaves the field zeroed for a dump that no
    // fault caused.
    case 0:
        return "none (requested dump)";
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "other";
    }
}

void WriteRegisters(crDumpWriter& out, const ucontext_t* context)
{
#if defined(__x86_64__)
    static const struct
    {
        const char* name;
        int index;
    } kRegisters[] = {
        {"RIP", REG_RIP}, {"RSP", REG_RSP}, {"RBP", REG_RBP}, {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX},
        {"RDX", REG_RDX}, {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"R8 ", REG_R8},  {"R9 ", REG_R9},  {"R10", REG_R10},
        {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}, {"EFL", REG_EFL},
        {"ERR", REG_ERR}, {"TRP", REG_TRAPNO},
    };
    out.Text("Registers:\n");
    int column = 0;
    for (const auto& reg : kRegisters)
    {
        out.Text("  ");
        out.Text(reg.name);
        out.Text(" ");
        out.Hex(uint64_t(context->uc_mcontext.gregs[reg.index]), 16);
        if (++column % 3 == 0)
            out.Text("\n");
    }
    // Closes an unfinished row. The 20 registers listed fill six rows of three and leave two on a
    // seventh.
    if (column % 3 != 0)
        out.Text("\n");
#else
    (void)context;
    out.Text("Registers: not recorded on this processor\n");
#endif
}

// Appends a whole file to the report, reading until end of file instead of asking for a size,
// which /proc files do not give. A file that cannot be opened leaves a note and does not mark the
// report as failed.
void CopyFile(crDumpWriter& out, const char* path)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        out.Text("(unavailable)\n");
        return;
    }
    // The loop below reuses out.buffer for each chunk, so text still waiting there must reach the
    // file first or it would be overwritten. A chunk is as large as that buffer, so it always
    // fits.
    out.Flush();
    char chunk[1024];
    for (;;)
    {
        const ssize_t got = read(file, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.used = 0;
        memcpy(out.buffer, chunk, size_t(got));
        out.used = size_t(got);
        out.Flush();
    }
    close(file);
}

bool WriteReport(int file, const crExceptionPointers* exception)
{
    crDumpWriter out;
    out.file = file;
    out.used = 0;
    out.failed = false;

    out.Text("Tarnwing crash report\n");
    out.Text("Process: ");
    out.Decimal(getpid());
    out.Text("  Thread: ");
    out.Decimal(gettid());
    const crCoreDumpThreadNameSource nameSource = s_threadNameSource.load(std::memory_order_acquire);
    if (const char* threadName = nameSource != nullptr ? nameSource() : nullptr)
    {
        out.Text(" \"");
        out.Text(threadName);
        out.Text("\"");
    }
    out.Text("\n");
    if (exception != nullptr)
    {
        out.Text("Signal: ");
        out.Text(SignalName(exception->signal));
        out.Text(" (");
        out.Decimal(exception->signal);
        out.Text("), code ");
        out.Decimal(exception->signalCode);
        out.Text("\nException: ");
        out.Hex(exception->code, 8);
        out.Text(" ");
        out.Text(crException_GetName(exception->code));
        out.Text("\nInstruction: ");
        out.Pointer(exception->instruction);
        out.Text("\n");
        // Only access violations carry these parameters; a requested dump has a count of 0 and
        // prints no fault address.
        if (exception->parameterCount >= 2)
        {
            out.Text("Fault address: ");
            out.Pointer(reinterpret_cast<const void*>(exception->parameters[1]));
            out.Text(exception->parameters[0] == 1 ? " (write)\n" : exception->parameters[0] == 8 ? " (execute)\n"
                                                                                                   : " (read)\n");
        }
        if (exception->context != nullptr)
            WriteRegisters(out, exception->context);
    }

    out.Text("Backtrace:\n");
    void* frames[kMaxFrames];
    // Walks the stack of the thread running this code, so the reporting functions themselves come
    // first. Deeper stacks are cut at 64 frames.
    const int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols_fd writes straight to the descriptor and allocates nothing. Without this
    // flush its lines would land ahead of the "Backtrace:" heading still in the buffer.
    out.Flush();
    backtrace_symbols_fd(frames, count, file);

    out.Text("Memory map:\n");
    CopyFile(out, "/proc/self/maps");
    out.Flush();
    return !out.failed;
}
}  // namespace

void crCoreDump_SetThreadNameSource(crCoreDumpThreadNameSource source)
{
    s_threadNameSource.store(source, std::memory_order_release);
}

int32_t crCoreDump_WriteWithException(const crExceptionPointers* exception, const char* fileName)
{
    // The first report truncates whatever an earlier run left in the file; later ones append.
    const bool later = s_reportsWritten.load() > 0;
    const int file = open(fileName, O_RDWR | O_CREAT | O_CLOEXEC | (later ? O_APPEND : O_TRUNC), 0644);
    if (file < 0)
    {
        const int error = errno;
        crLog_Error("Failed to dump core! Error: %s", strerrordesc_np(error));
        return 0;
    }
    // A newly opened descriptor starts at offset 0 even with O_APPEND, so seeking to the end tells
    // whether the file has content. Only then is a blank line needed between reports.
    if (later && lseek(file, 0, SEEK_END) > 0)
    {
        static const char k_separator[] = "\n";
        // Losing the separator is no reason to give up the report, so the result is ignored.
        if (write(file, k_separator, sizeof(k_separator) - 1) < 0)
        {
        }
    }
    const bool written = WriteReport(file, exception);
    // Counts a report that failed partway too, so the next one appends to what was saved. A failed
    // open returns earlier and is not counted.
    s_reportsWritten.fetch_add(1);
    const int error = errno;
    close(file);
    if (written)
        crLog_Info("Dumped Core! (%s)", fileName);
    else
        crLog_Error("Failed to dump core! Error: %s", strerrordesc_np(error));
    return 0;
}

// Builds a stand-alone exception record around the current registers and passes it to the common
// writer. The record is otherwise zero, so the report shows signal 0 and exception 00000000.
void crCoreDump_Write(const char* fileName)
{
    char name[kNameSize];
    size_t length = 0;
    // Copies at most 127 characters, leaving room for the terminator. A null name becomes an empty
    // one, which open then rejects, so the failure is logged.
    while (fileName != nullptr && fileName[length] != '\0' && length < kNameSize - 1)
    {
        name[length] = fileName[length];
        ++length;
    }
    name[length] = '\0';

    ucontext_t context;
    crExceptionPointers state = {};
    // Records the registers as they are inside this function, so the instruction address points
    // here and the callers are found in the backtrace. If it fails, the report has no register
    // section.
    if (getcontext(&context) == 0)
    {
        state.context = &context;
#if defined(__x86_64__)
        state.instruction = reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_RIP]);
#endif
    }
    crCoreDump_WriteWithException(&state, name);
}
