// The program's general error class and the class-conversion error. Only
// the window layer raises them; what escapes an event handler is shown by
// the error guard (ErrorGuard.h) and the message loop goes on.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
};

// A checked conversion of a graphic to a class it is not.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
};
