# The transport's receive thread, the kit's worker thread and the sockets' notifier run together:
# the folder runs again under ThreadSanitizer. Its network namespaces need CAP_NET_ADMIN (CI runs
# as root); without it those tests say so and are skipped.
set(TW_TEST_LABELS threads)
set(TW_TEST_TIMEOUT 120)
