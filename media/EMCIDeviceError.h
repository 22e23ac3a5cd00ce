#pragma once
// The failure of the media engine behind the transport bar: a file that
// cannot be opened, or a command given with no file open.

#include "shell/Exception.h"

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};
