#pragma once
// Every failure the program reports to the user, in one place: the base
// class Exception, the conversion failure of display text and the
// floating-point faults. A handler that fails throws one of these; the
// application catches it at the edge of the event and shows its message in
// the error box. Each carries its message in 8-bit text (UTF-8), nothing
// else; free of Qt, so the calculator engine throws them too.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that is not a number, or whose value lies beyond the extended range.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Floating-point faults, as the user sees them.
class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// Underflow is masked, so nothing raises this; it completes the family.
class EUnderflow : public EMathError {
public:
    EUnderflow() : EMathError("Floating point underflow") {}
};
