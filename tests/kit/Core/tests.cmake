# The kit's threads, locks and clocks run again under ThreadSanitizer.
set(TW_TEST_LABELS threads)
