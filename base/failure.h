#pragma once
// Raising failed internal checks, carrying the first exception out of parallel
// work, printing error lines, and operating-system error texts.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "base/errors.h"

namespace omb {

// Line numbers below zero are written as 0.
inline int clampNonNegative(int v) { return v < 0 ? 0 : v; }

// Throws assertion_error with the message
//   Assertion "<id> <v1> <v2>..." failed at line <line>
// Integers print in decimal in their own type, texts as they are.
[[noreturn]] void throwAssertion(int32_t id, int line, const std::string& a, uint64_t b);
[[noreturn]] void throwAssertion(int64_t id, int line, const std::string& a, const std::string& b, uint32_t c,
                                 uint32_t d);
// Throws memory_failure rather than assertion_error.
[[noreturn]] void throwAssertion(const std::string& id, int line, uint32_t a, uint64_t b);
[[noreturn]] void throwAssertion(int64_t id, int line, uint32_t a);
[[noreturn]] void throwAssertion(int64_t id, int line, uint32_t a, int32_t b, const std::string& c);
// Throws memory_failure for a failed range check: the message is
//   Assertion "<text> <a> <b>..." failed at line <line>
// and identifier() holds the text alone.
[[noreturn]] void throwMemoryFailure(const std::string& text, int line, uint64_t a, uint64_t b);
[[noreturn]] void throwMemoryFailure(const std::string& text, int line, uint64_t a, uint64_t b, uint64_t c);
// A check with an identifier and no further values.
[[noreturn]] void throwAssertion(int64_t id, int line);
[[noreturn]] void throwAssertion(const std::string& id, int line);

// Internal contract check: throws assertion_error naming the identifier and line.
#define OMB_CHECK(cond, id)                                                                                            \
    do {                                                                                                               \
        if (!(cond)) ::omb::throwAssertion((id), __LINE__);                                                            \
    } while (0)

// Carries the first exception raised inside a parallel region or worker
// thread back to the thread that waits for the work. Later ones are dropped.
//
//   ExceptionSlot slot;
//   #pragma omp parallel for
//   for (...) { if (slot.failed) continue; try { ... } catch (...) { slot.capture(std::current_exception()); } }
//   slot.rethrowIfSet();
class ExceptionSlot {
public:
    ExceptionSlot() = default;
    ExceptionSlot(const ExceptionSlot&) = delete;
    ExceptionSlot& operator=(const ExceptionSlot&) = delete;

    // Records e if it is the first; an empty pointer changes nothing.
    void capture(std::exception_ptr e);
    // Rethrows the recorded exception, if any; the slot keeps it.
    void rethrowIfSet();
    void reset();

    std::atomic<bool> failed{false};

private:
    std::exception_ptr error_;
};

// Runs f() for every i in [begin, end) on OpenMP threads (when `parallel`),
// and rethrows the first exception on the calling thread afterwards.
template <class F>
void parallelFor(int64_t begin, int64_t end, F&& f, bool parallel = true);

// "Error: <text>" on standard error, flushed; nothing for an empty text.
void printErrorText(const std::string& text);
void printError(const std::exception& e);
// As printErrorText, but each distinct text is printed only the first time.
void printErrorOnce(const std::string& text);
void printErrorOnce(const std::exception& e);
// "Warning: <text>" on standard error; nothing for an empty text.
void printWarningText(const std::string& text);

// The system's message for an error code, without trailing full stops, line
// ends or blanks; "Unknown error" when there is none.
std::string systemErrorText(uint32_t code);
// systemErrorText, then " (" code ")"; codes above 0xFFFF as 0x%08X.
std::string systemErrorMessage(uint32_t code);

// Process-wide hook called at most once per crash by the crash reporter.
using CrashHook = void (*)();
void setCrashHook(CrashHook hook);
CrashHook crashHook();

class CrashHookGuard {
public:
    CrashHookGuard() = default;
    CrashHookGuard(const CrashHookGuard&) = delete;
    CrashHookGuard& operator=(const CrashHookGuard&) = delete;
    ~CrashHookGuard();
    void fire();

    bool fired = false;
    bool dismissed = false;
};

// Throw file_io_error: "<message>: <text> (<code>): <path>", or
// "<message>: <path>" when the code is 0.
[[noreturn]] void throwErrnoFileError(const std::string& message, int code, const std::string& path);
[[noreturn]] void throwSystemFileError(const std::string& message, uint32_t code, const std::string& path);

} // namespace omb

#include "base/failure_impl.h"
