# The quarantine is preloaded into its probe program and into the GL query stress.
add_dependencies(${name} tw_heapquarantine tw_heapquarantine_probe tw_querystress)
