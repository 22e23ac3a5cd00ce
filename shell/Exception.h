#pragma once
// The base of every failure the program reports to the user. A handler that
// fails throws an Exception (or a subclass); the application catches it at the
// edge of the event and shows its message in the error box. Carries a message
// in 8-bit text (UTF-8), nothing else.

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
