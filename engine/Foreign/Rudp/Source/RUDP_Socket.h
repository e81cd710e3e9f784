#pragma once
// Socket and time layer of the network library: thin functions over BSD sockets
// and the millisecond tick. Every byte sent and received is counted.

#include <cstddef>
#include <cstdint>

// A socket handle; RUDP_SOCKET_NULL stands for no socket.
typedef int rudpSocket;
#define RUDP_SOCKET_NULL (-1)

// Host in network byte order, port in host byte order.
struct rudpAddress
{
    uint32_t host;
    uint16_t port;
    uint32_t reserved; // set to 0 by a receive
};

#define RUDP_HOST_ANY       0u
#define RUDP_HOST_BROADCAST 0xFFFFFFFFu
#define RUDP_HOST_NONE      0xFFFFFFFFu

// One piece of a scatter/gather send or receive.
struct rudpBuffer
{
    void*  data;
    size_t dataLength;
};

// Socket kinds for rudp_socket_create.
enum rudpSocketKind
{
    RUDP_SOCKET_STREAM   = 1, // with an address: bound and listening
    RUDP_SOCKET_DATAGRAM = 2,
};

// Conditions of rudp_socket_wait.
enum rudpSocketWait
{
    RUDP_SOCKET_WAIT_NONE    = 0,
    RUDP_SOCKET_WAIT_SEND    = 1,
    RUDP_SOCKET_WAIT_RECEIVE = 2,
};

// Options of rudp_socket_set_option.
enum rudpSocketOption
{
    RUDP_SOCKOPT_NONBLOCK = 1, // 1 non-blocking, 0 blocking
    RUDP_SOCKOPT_NODELAY  = 2, // 1 disables send coalescing on a stream socket
    RUDP_SOCKOPT_RCVTIMEO = 3, // longest a blocking receive waits, in milliseconds (0: no limit)
    RUDP_SOCKOPT_SNDTIMEO = 4, // longest a blocking send waits, in milliseconds (0: no limit)
};

// Size of the send and receive buffers of a datagram socket.
#define RUDP_DATAGRAM_BUFFER_SIZE 262144

// Longest a connect waits for the peer before it gives up, in milliseconds.
#define RUDP_CONNECT_TIMEOUT_MS 5000u

// Transport time: the tick count less the time base, wrapping.
uint32_t rudp_time_get();
void     rudp_time_set(uint32_t t);
// While held (1) the transport clock stands still at the last time set; 0 lets it run on from there.
void     rudp_time_hold(int hold);

// Resolves a host name (or dotted IPv4 text); 0, or -1 with the address unchanged.
int      rudp_address_set_host(rudpAddress* address, const char* name);
// Dotted text of the host, truncated to the buffer; 0, or -1 when nothing could be written.
int      rudp_address_get_host_ip(const rudpAddress* address, char* buffer, size_t size);
// Host name of the address by the reverse lookup, else its dotted text; truncated to the buffer.
// 0, or -1 when neither could be written.
int      rudp_address_get_host(const rudpAddress* address, char* buffer, size_t size);
// Host value of dotted IPv4 text, RUDP_HOST_NONE when the text is not an address.
uint32_t rudp_address_parse_ip(const char* text);

rudpSocket rudp_socket_create(int kind, const rudpAddress* address);
int        rudp_socket_connect(rudpSocket socket, const rudpAddress* address);
rudpSocket rudp_socket_accept(rudpSocket socket, rudpAddress* address);
void       rudp_socket_destroy(rudpSocket socket);
int        rudp_socket_set_option(rudpSocket socket, int option, int value);

// Bytes sent, 0 when the send would block, -1 on any other error.
int rudp_socket_send(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers, size_t bufferCount);
// The send without the test impairment layer (RUDP_Impair.h) in between.
int rudp_socket_send_direct(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers,
                            size_t bufferCount);
// Bytes received, 0 when nothing is waiting, -1 on any other error, when a datagram
// did not fit the buffers, or when the peer of a stream socket has closed it.
int rudp_socket_receive(rudpSocket socket, rudpAddress* address, rudpBuffer* buffers, size_t bufferCount);
// Waits for the conditions in *condition (RUDP_SOCKET_WAIT_*); on return *condition
// holds those that became true (0 after the timeout). 0, or -1 on error.
int rudp_socket_wait(rudpSocket socket, uint32_t* condition, uint32_t timeoutMs);
// 1 when data can be read at once, 0 when not, -1 on error.
int rudp_socket_readable(rudpSocket socket);
// The local address the socket is bound to. 0, or -1 on error.
int rudp_socket_get_local_address(rudpSocket socket, rudpAddress* address);

// Running totals since the process started (statistics only).
uint32_t rudp_total_bytes_sent();
uint32_t rudp_total_bytes_received();

int rudp_linked_version();
int rudp_transport_stub_zero();
