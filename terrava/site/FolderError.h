#pragma once

#include "common/Error.h"

namespace site {

// A backup folder, its manifest or one of its files cannot be read or written, or its
// contents are refused; the text names the file and why.
class FolderError : public quv::Error {
public:
    using quv::Error::Error;
};

} // namespace site
