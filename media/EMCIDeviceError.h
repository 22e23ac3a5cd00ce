#pragma once
// The failure of the media engine behind the transport bar: a file that
// cannot be opened, or a command given with no file open.

#include "calculator/Exception.h"

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};
