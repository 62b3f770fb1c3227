#pragma once
// Crash context and crash reporting: what each thread is doing, the most
// recent output, report annotations, and the handler that writes a crash
// report and starts the external reporter program when the process crashes.
// All of it is plain functions over one static state.

#include <cstddef>
#include <cstdint>
#include <string>

namespace omb {

// Appends text to the calling thread's context; returns the context's length
// before the call (0 and nothing stored while reporting is off).
size_t crashContextPush(const char* text);
// Cuts the calling thread's context back to position; nothing when the
// position is not below the current length or reporting is off.
void crashContextPop(size_t position);

// Pushes a text for the lifetime of the scope.
class CrashContextGuard {
public:
    explicit CrashContextGuard(const char* text) : position_(crashContextPush(text)) {}
    explicit CrashContextGuard(const std::string& text) : position_(crashContextPush(text.c_str())) {}
    ~CrashContextGuard() noexcept { crashContextPop(position_); }
    CrashContextGuard(const CrashContextGuard&) = delete;
    CrashContextGuard& operator=(const CrashContextGuard&) = delete;

private:
    size_t position_;
};

// Escapes the text (backslash, line feed, tab) into the 16,384-byte log ring.
void crashLogAppend(const std::string& text);
// The annotation-file text of this moment: annotations, "Backtrace_<tid>="
// lines of non-empty thread contexts, and "XLog=" with the ring.
std::string crashReportText();
// Sets one annotation (works installed or not); dropped silently when the
// annotations would reach 10,000 bytes.
void setCrashAnnotation(const std::string& key, const std::string& value);

void setCrashReportVendor(const std::string& text);
void setCrashReportProductName(const std::string& text);
void setCrashReportServerUrl(const std::string& text);
void setCrashReportEmail(const std::string& text);
void setCrashReportComments(const std::string& text);
void setCrashReportVersion(int major, int minor, int patch, int build);
void setCrashReportAutoSubmit(bool on);

// Installs the signal and terminate handlers and turns crash reporting on;
// true on success or when already installed.
bool installCrashReporter();

// The folder the reports are written to ("" before installation): a folder
// under the user's data folder that only the user can read.
std::string crashReportFolder();

// "%.1lf GB", "%.2lf GB" or "%d MB" of a byte count; empty at or below 1 MiB.
std::string memorySizeText(double bytes);

namespace detail {
// Escaping used by the log ring, and its inverse.
std::string escapeCrashLog(const std::string& text);
std::string unescapeCrashLog(const std::string& text);
// Test support: forget contexts, ring and annotations (reporting stays as is).
void resetCrashStateForTesting();
void setCrashReportingEnabledForTesting(bool on);
} // namespace detail

} // namespace omb
