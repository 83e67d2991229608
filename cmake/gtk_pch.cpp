// Owner of a shared precompiled header (gtkmm.h, and for the test programs GoogleTest too); it
// compiles nothing of its own.
