# The device-lost thread simulates beside the main thread.
list(APPEND TW_TEST_LABELS threads)
