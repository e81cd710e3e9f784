# The quarantine is preloaded into its probe program.
add_dependencies(${name} tw_heapquarantine tw_heapquarantine_probe)
