#pragma once

#include "base/error.h"

namespace tessellar {

// The input cannot be converted as asked (a palette count out of range, a negative pass count ...).
// These are the user's to fix, not faults of the program.
class ConversionError : public lxbase::Error {
public:
    using lxbase::Error::Error;
};

// Reorganising without reducing colours is impossible: the image has more colours than the
// palettes hold, or a tile has more than one palette can give it.
class DoesNotFitError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

}  // namespace tessellar
