// Removed once the core runtime has sources of its own.
void crPlaceholder() {}
