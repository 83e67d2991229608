// Owner of a shared precompiled header (gtkmm.h, GoogleTest or the standard library); it compiles
// nothing of its own.
