# The futex under every lock and wait is run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
