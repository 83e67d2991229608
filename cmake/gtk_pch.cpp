// Owner of the shared precompiled gtkmm.h; it compiles nothing of its own.
