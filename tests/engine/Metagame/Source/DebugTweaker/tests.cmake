# The session runs a server thread and one thread per connected tool.
set(TW_TEST_LABELS threads)
