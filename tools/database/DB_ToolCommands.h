#pragma once
// The commands of twdb. Each answers the process exit code: 0 done, 1 failed, 2 bad usage.

// argv holds the command and its arguments (the program name removed).
int dbtMain(int argc, char** argv);
