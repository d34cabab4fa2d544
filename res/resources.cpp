// The library only carries resources; a static library needs one source.
