# The flow driven from a host thread while calls complete on another runs again under
# ThreadSanitizer.
set(TW_TEST_LABELS threads)
