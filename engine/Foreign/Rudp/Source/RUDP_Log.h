#pragma once
// The transport's traces: lines on the "net" log channel, also handed to a sink when one is set.

void rudp_net_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Receives every traced line (null: none).
void rudp_set_net_log_sink(void (*sink)(const char* line));
