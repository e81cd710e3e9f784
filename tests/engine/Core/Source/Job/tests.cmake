# The job system is run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
