#include "base/failure.h"

#include <cstring>
#include <iostream>
#include <locale>
#include <mutex>
#include <set>
#include <sstream>

namespace omb {
namespace {

std::mutex& slotMutex()
{
    static std::mutex m;
    return m;
}

struct Composer {
    std::ostringstream msg;
    std::ostringstream id;
    Composer()
    {
        msg.imbue(std::locale::classic());
        id.imbue(std::locale::classic());
    }
};

template <class Id, class... V>
[[noreturn]] void raise(bool memory, const Id& identifier, int line, const V&... values)
{
    Composer c;
    c.id << identifier;
    c.msg << "Assertion \"" << identifier;
    ((c.msg << ' ' << values), ...);
    c.msg << "\" failed at line " << clampNonNegative(line);
    if (memory) throw memory_failure(c.msg.str(), c.id.str());
    throw assertion_error(c.msg.str(), c.id.str());
}

CrashHook gCrashHook = nullptr;

} // namespace

void throwAssertion(int32_t id, int line, const std::string& a, uint64_t b) { raise(false, id, line, a, b); }
void throwAssertion(int64_t id, int line, const std::string& a, const std::string& b, uint32_t c, uint32_t d)
{
    raise(false, id, line, a, b, c, d);
}
void throwAssertion(const std::string& id, int line, uint32_t a, uint64_t b) { raise(true, id, line, a, b); }
void throwAssertion(int64_t id, int line, uint32_t a) { raise(false, id, line, a); }
void throwAssertion(int64_t id, int line, uint32_t a, int32_t b, const std::string& c)
{
    raise(false, id, line, a, b, c);
}
void throwMemoryFailure(const std::string& text, int line, uint64_t a, uint64_t b) { raise(true, text, line, a, b); }
void throwMemoryFailure(const std::string& text, int line, uint64_t a, uint64_t b, uint64_t c)
{
    raise(true, text, line, a, b, c);
}
void throwAssertion(int64_t id, int line) { raise(false, id, line); }
void throwAssertion(const std::string& id, int line) { raise(false, id, line); }

void ExceptionSlot::capture(std::exception_ptr e)
{
    if (!e) return;
    std::lock_guard<std::mutex> lock(slotMutex());
    if (!error_) error_ = e;
    failed.store(true);
}

void ExceptionSlot::rethrowIfSet()
{
    if (!failed.load()) return;
    std::exception_ptr copy;
    {
        std::lock_guard<std::mutex> lock(slotMutex());
        copy = error_;
    }
    if (copy) std::rethrow_exception(copy);
}

void ExceptionSlot::reset()
{
    std::lock_guard<std::mutex> lock(slotMutex());
    error_ = nullptr;
    failed.store(false);
}

void printErrorText(const std::string& text)
{
    if (text.empty()) return;
    std::cerr << "Error: " << text << std::endl;
}

void printWarningText(const std::string& text)
{
    if (text.empty()) return;
    std::cerr << "Warning: " << text << std::endl;
}

void printError(const std::exception& e) { printErrorText(std::string(e.what())); }

void printErrorOnce(const std::string& text)
{
    if (text.empty()) return;
    static std::mutex m;
    static std::set<std::string> printed;
    {
        std::lock_guard<std::mutex> lock(m);
        if (!printed.insert(text).second) return;
    }
    printErrorText(text);
}

void printErrorOnce(const std::exception& e) { printErrorOnce(std::string(e.what())); }

std::string systemErrorText(uint32_t code)
{
    std::string text;
    try {
        text = std::system_category().message(static_cast<int>(code));
    } catch (...) {
        text.clear();
    }
    while (!text.empty()) {
        char c = text.back();
        if (c == '\r' || c == '\n' || c == '.' || c == ' ')
            text.pop_back();
        else
            break;
    }
    // glibc answers codes it does not know with "Unknown error N".
    if (text.empty() || text.rfind("Unknown error", 0) == 0) return "Unknown error";
    return text;
}

std::string systemErrorMessage(uint32_t code)
{
    std::string out = systemErrorText(code) + " (";
    if (code <= 0xFFFF) {
        out += std::to_string(code);
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", code);
        out += buf;
    }
    return out + ")";
}

void setCrashHook(CrashHook hook) { gCrashHook = hook; }
CrashHook crashHook() { return gCrashHook; }

void CrashHookGuard::fire()
{
    if (fired || dismissed) return;
    fired = true;
    if (gCrashHook) gCrashHook();
}

CrashHookGuard::~CrashHookGuard()
{
    try {
        fire();
    } catch (...) {
    }
}

void throwErrnoFileError(const std::string& message, int code, const std::string& path)
{
    std::error_code ec(code, std::generic_category());
    if (code != 0)
        throw file_io_error(message + ": " + ec.message() + " (" + std::to_string(code) + "): " + path, ec);
    throw file_io_error(message + ": " + path, ec);
}

void throwSystemFileError(const std::string& message, uint32_t code, const std::string& path)
{
    std::error_code ec(static_cast<int>(code), std::system_category());
    if (code != 0) throw file_io_error(message + ": " + systemErrorMessage(code) + ": " + path, ec);
    throw file_io_error(message + ": " + path, ec);
}

} // namespace omb
