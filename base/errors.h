#pragma once
// The exception types shared by the whole program. Each carries its message,
// returned by what(); the user-facing texts of the job boundary depend on the type.

#include <stdexcept>
#include <string>
#include <system_error>

namespace omb {

// A failed internal check. The message has the layout
//   Assertion "<identifier> <values...>" failed at line <line>
// and identifier() holds the check's identifier alone.
class assertion_error : public std::runtime_error {
public:
    assertion_error(const std::string& message, std::string identifier)
        : std::runtime_error(message), identifier_(std::move(identifier)) {}
    explicit assertion_error(const std::string& message)
        : std::runtime_error(message) {}
    const std::string& identifier() const noexcept { return identifier_; }

private:
    std::string identifier_;
};

// Memory exhausted ("Not enough memory").
class memory_failure : public assertion_error {
public:
    using assertion_error::assertion_error;
};

// Storage exhausted or failing ("Unexpected IO error, please check storage").
class storage_failure : public assertion_error {
public:
    using assertion_error::assertion_error;
};

// A failed GPU step ("Unexpected GPU error, please check GPU").
class gpu_failure : public assertion_error {
public:
    using assertion_error::assertion_error;
};

// A failed file operation: "Can't <verb> <object>: <system text>: <path>".
class file_io_error : public std::runtime_error {
public:
    file_io_error(const std::string& message, std::error_code code = {})
        : std::runtime_error(message), code_(code) {}
    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// The user cancelled the work ("Aborted by user").
class aborted : public std::runtime_error {
public:
    aborted() : std::runtime_error("Aborted by user") {}
    explicit aborted(const std::string& message) : std::runtime_error(message) {}
};

// An image without pixels where one is needed ("Empty image").
class empty_image : public std::runtime_error {
public:
    empty_image() : std::runtime_error("Empty image") {}
    explicit empty_image(const std::string& message) : std::runtime_error(message) {}
};

// Images whose sizes disagree.
class image_size_mismatch : public std::runtime_error {
public:
    image_size_mismatch() : std::runtime_error("Image size mismatch") {}
    explicit image_size_mismatch(const std::string& message) : std::runtime_error(message) {}
};

// A task parameter out of range.
class invalid_parameter : public std::runtime_error {
public:
    explicit invalid_parameter(const std::string& message) : std::runtime_error(message) {}
};

// A failure that no retry can cure.
class permanent_error : public std::runtime_error {
public:
    explicit permanent_error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace omb
