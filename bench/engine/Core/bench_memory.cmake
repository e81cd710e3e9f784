# glibc's own allocator is the peer: no other malloc is linked into this program.
