// Compiled only to build the shared precompiled headers.
