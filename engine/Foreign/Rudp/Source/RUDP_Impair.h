#pragma once
// A seeded impairment layer for tests under the datagram sends: loss, delay with jitter,
// duplicates and reordering on the transport clock. Set by the development option
// "-netImpair loss=P,delay=MS,jitter=MS,dup=P,reorder=P,seed=N,dropport=PORT" (probabilities 0..1;
// dropport, up to four times, loses every datagram to that port); refused in retail runs. Datagrams held back go out when a later send or receive finds them due.

#include "RUDP_Socket.h"

#include <cstddef>
#include <cstdint>

struct rudpImpairSettings
{
    double loss = 0.0;
    uint32_t delay = 0;
    uint32_t jitter = 0;
    double duplicate = 0.0;
    double reorder = 0.0;
    uint32_t seed = 1;
    // Destination ports whose datagrams are all lost.
    uint16_t dropPorts[4] = {};
    uint32_t dropPortCount = 0;
};

struct rudpImpairCounters
{
    uint32_t sent = 0;        // datagrams handed to the layer
    uint32_t dropped = 0;
    uint32_t duplicated = 0;
    uint32_t reordered = 0;
    uint32_t delivered = 0;   // copies put on the wire
};

// Reads "key=value" pairs; 0, or -1 (nothing changed) for an unknown key or a bad value.
int rudp_impair_parse(const char* text, rudpImpairSettings* settings);
// Turns the layer on with the settings (and its generator seeded), or off.
void rudp_impair_enable(const rudpImpairSettings& settings);
void rudp_impair_disable();
// From the command line: 1 switched on, 0 no option, -1 refused (retail run or bad text). A
// refusal is not logged here (the transport starts before logging is set up): it is kept, for the
// program to report, until the next call.
int rudp_impair_from_command_line();
// Why the last call refused the option ("" when it did not).
const char* rudp_impair_refusal();
bool rudp_impair_active();
rudpImpairCounters rudp_impair_counters();

int rudp_impair_send(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers, size_t bufferCount);
// Sends the held datagrams that are due.
void rudp_impair_pump();
// Drops what is held for a socket being closed (the list's storage too once nothing is held).
void rudp_impair_forget(rudpSocket socket);
