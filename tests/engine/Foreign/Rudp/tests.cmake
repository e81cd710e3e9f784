# The secure session's worker thread is run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
