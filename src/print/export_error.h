#pragma once

#include "base/error.h"

namespace vellora {

// An export that could not be made: a profile, the converter, the file.
class ExportError : public Error {
public:
    using Error::Error;
};

// The user stopped an export; nothing was written.
class ExportCancelled : public ExportError {
public:
    ExportCancelled() : ExportError("Export cancelled") {}
};

} // namespace vellora
