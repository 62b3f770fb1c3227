#include "apps/shell/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

#include "base/memory_status.h"

extern char** environ;

namespace omb {

namespace {

constexpr size_t kFieldSize = 1000;
constexpr size_t kAnnotationSize = 10000;
constexpr size_t kRingSize = 16384;
constexpr size_t kPathSize = 4096;
constexpr size_t kAltStackSize = 64 * 1024;

bool reportingEnabled = false;
bool autoSubmit = false;
bool handlerInstalled = false;
std::mutex contextLock;

std::map<uint64_t, std::string>& threadContexts()
{
    static std::map<uint64_t, std::string> contexts;
    return contexts;
}

char reporterPath[kPathSize];
char reportFolder[kPathSize];
char reportVendor[kFieldSize];
char reportProductName[kFieldSize];
char reportVersion[kFieldSize];
char reportServerUrl[kFieldSize];
char reportEmail[kFieldSize];
char reportComments[kFieldSize];
char annotationText[kAnnotationSize];
char logRing[kRingSize];
uint64_t logRingPosition = 0;
uint64_t logRingFill = 0;

alignas(16) char alternateStack[kAltStackSize];
std::terminate_handler previousTerminate = nullptr;

uint64_t currentThreadId() { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

void copyField(char* field, const std::string& text)
{
    size_t n = std::min(text.size(), kFieldSize - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// ---- async-signal-safe writing -------------------------------------------

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Formats v into buf (at least 21 bytes) and returns the start of the digits.
char* formatDecimal(uint64_t v, char* buf, size_t size)
{
    char* p = buf + size - 1;
    *p = 0;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return p;
}

void writeDecimal(int fd, uint64_t v)
{
    char buf[24];
    writeText(fd, formatDecimal(v, buf, sizeof buf));
}

void writeHex(int fd, uint64_t v)
{
    char buf[19];
    buf[0] = '0';
    buf[1] = 'x';
    for (int i = 0; i < 16; ++i) buf[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 15];
    buf[18] = 0;
    writeText(fd, buf);
}

// Bounded concatenation into a fixed buffer.
void appendBounded(char* dst, size_t capacity, const char* src)
{
    size_t len = std::strlen(dst);
    while (*src && len + 1 < capacity) dst[len++] = *src++;
    dst[len] = 0;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "terminate";
    }
}

void writeRegisters(int fd, const void* context)
{
    if (!context) return;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    static const struct {
        const char* name;
        int index;
    } regs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
    writeText(fd, "Registers:\n");
    for (const auto& r : regs) {
        writeText(fd, r.name);
        writeText(fd, "=");
        writeHex(fd, static_cast<uint64_t>(uc->uc_mcontext.gregs[r.index]));
        writeText(fd, "\n");
    }
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    writeText(fd, "Registers:\n");
    for (int i = 0; i < 31; ++i) {
        writeText(fd, "x");
        writeDecimal(fd, static_cast<uint64_t>(i));
        writeText(fd, "=");
        writeHex(fd, uc->uc_mcontext.regs[i]);
        writeText(fd, "\n");
    }
    writeText(fd, "sp=");
    writeHex(fd, uc->uc_mcontext.sp);
    writeText(fd, "\npc=");
    writeHex(fd, uc->uc_mcontext.pc);
    writeText(fd, "\n");
#else
    (void)fd;
#endif
}

void copyProcessMap(int fd)
{
    int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(maps, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        writeAll(fd, buf, static_cast<size_t>(n));
    }
    ::close(maps);
}

// The annotation file: annotations, contexts, then the ring oldest first.
void writeAnnotationFile(int fd)
{
    writeText(fd, annotationText);
    for (const auto& [tid, context] : threadContexts()) {
        if (context.empty()) continue;
        writeText(fd, "Backtrace_");
        writeDecimal(fd, tid);
        writeText(fd, "=");
        writeAll(fd, context.data(), context.size());
        writeText(fd, "\n");
    }
    uint64_t fill = std::min<uint64_t>(logRingFill, kRingSize);
    uint64_t pos = logRingPosition >= kRingSize ? 0 : logRingPosition;
    if (fill != 0) {
        writeText(fd, "XLog=");
        if (pos < fill) writeAll(fd, logRing + pos, fill - pos);
        writeAll(fd, logRing, pos);
        writeText(fd, "\n");
    }
}

// Writes "<id>.dmp" and "<id>.extra", starts the reporter and ends the process.
[[noreturn]] void handleCrash(int sig, const siginfo_t* info, const void* context, const char* what)
{
    char id[64] = "";
    char num[24];
    appendBounded(id, sizeof id, formatDecimal(static_cast<uint64_t>(::time(nullptr)), num, sizeof num));
    appendBounded(id, sizeof id, "-");
    appendBounded(id, sizeof id, formatDecimal(static_cast<uint64_t>(::getpid()), num, sizeof num));

    char dumpPath[kPathSize] = "";
    char extraPath[kPathSize] = "";
    appendBounded(dumpPath, kPathSize, reportFolder);
    appendBounded(dumpPath, kPathSize, "/");
    appendBounded(dumpPath, kPathSize, id);
    std::memcpy(extraPath, dumpPath, kPathSize);
    appendBounded(dumpPath, kPathSize, ".dmp");
    appendBounded(extraPath, kPathSize, ".extra");

    int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "Signal: ");
        writeDecimal(fd, static_cast<uint64_t>(sig));
        writeText(fd, " (");
        writeText(fd, signalName(sig));
        writeText(fd, ")\n");
        if (what) {
            writeText(fd, "Exception: ");
            writeText(fd, what);
            writeText(fd, "\n");
        }
        if (info) {
            writeText(fd, "Address: ");
            writeHex(fd, reinterpret_cast<uint64_t>(info->si_addr));
            writeText(fd, "\nCode: ");
            writeDecimal(fd, static_cast<uint64_t>(static_cast<uint32_t>(info->si_code)));
            writeText(fd, "\n");
        }
        writeText(fd, "Thread: ");
        writeDecimal(fd, currentThreadId());
        writeText(fd, "\n");
        writeRegisters(fd, context);
        writeText(fd, "Backtrace:\n");
        void* frames[128];
        int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        writeText(fd, "Maps:\n");
        copyProcessMap(fd);
        ::close(fd);
    }

    if (annotationText[0] != 0) {
        int extra = ::open(extraPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (extra >= 0) {
            writeAnnotationFile(extra);
            ::close(extra);
        }
    }

    if (reporterPath[0] != 0) {
        pid_t child = ::fork();
        if (child == 0) {
            char* argv[] = {reporterPath, dumpPath, nullptr};
            ::execve(reporterPath, argv, environ);
            ::_exit(127);
        }
    }
    ::_exit(1);
}

void signalHandler(int sig, siginfo_t* info, void* context) { handleCrash(sig, info, context, nullptr); }

void terminateHandler()
{
    const char* what = "unknown exception";
    std::string text;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = std::string(typeid(ex).name()) + ": " + ex.what();
            what = text.c_str();
        } catch (...) {
        }
    } else {
        what = "terminate called without an active exception";
    }
    handleCrash(0, nullptr, nullptr, what);
}

std::string dataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share";
    return std::string();
}

// Creates every missing folder of path; new folders are private to the user.
void makeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        }
    }
}

std::string executableFolder()
{
    char buf[kPathSize];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

size_t crashContextPush(const char* text)
{
    if (!reportingEnabled) return 0;
    uint64_t tid = currentThreadId();
    std::lock_guard<std::mutex> lock(contextLock);
    std::string& context = threadContexts()[tid];
    size_t length = context.size();
    if (length != 0) context += "\\n";
    if (text) context += text;
    return length;
}

void crashContextPop(size_t position)
{
    if (!reportingEnabled) return;
    uint64_t tid = currentThreadId();
    std::lock_guard<std::mutex> lock(contextLock);
    std::string& context = threadContexts()[tid];
    if (position < context.size()) context.resize(position);
}

std::string detail::escapeCrashLog(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

std::string detail::unescapeCrashLog(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char n = text[i + 1];
            if (n == '\\' || n == 'n' || n == 't') {
                out += n == '\\' ? '\\' : (n == 'n' ? '\n' : '\t');
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void crashLogAppend(const std::string& text)
{
    if (!reportingEnabled || text.empty()) return;
    std::string escaped = detail::escapeCrashLog(text);
    std::lock_guard<std::mutex> lock(contextLock);
    uint64_t pos = logRingPosition;
    uint64_t fill = logRingFill;
    size_t offset = 0;
    while (offset < escaped.size()) {
        if (pos == kRingSize) pos = 0;
        size_t n = std::min<size_t>(escaped.size() - offset, kRingSize - pos);
        std::memcpy(logRing + pos, escaped.data() + offset, n);
        pos += n;
        fill += n;
        offset += n;
    }
    logRingPosition = pos;
    logRingFill = std::min<uint64_t>(fill, kRingSize);
}

std::string crashReportText()
{
    std::lock_guard<std::mutex> lock(contextLock);
    std::string text = annotationText;
    for (const auto& [tid, context] : threadContexts()) {
        if (context.empty()) continue;
        text += "Backtrace_" + std::to_string(tid) + "=" + context + "\n";
    }
    uint64_t pos = logRingPosition >= kRingSize ? 0 : logRingPosition;
    if (logRingFill != 0) {
        text += "XLog=";
        if (pos < logRingFill) text.append(logRing + pos, logRingFill - pos);
        text.append(logRing, pos);
        text += "\n";
    }
    return text;
}

void setCrashAnnotation(const std::string& key, const std::string& value)
{
    std::map<std::string, std::string> entries;
    const char* p = annotationText;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        std::string line = end ? std::string(p, end) : std::string(p);
        size_t eq = line.find('=');
        if (eq == std::string::npos) entries[line] = std::string();
        else entries[line.substr(0, eq)] = line.substr(eq + 1);
        if (!end) break;
        p = end + 1;
    }
    entries[key] = value;
    std::string joined;
    for (const auto& [k, v] : entries) joined += k + "=" + v + "\n";
    if (joined.size() < kAnnotationSize) std::memcpy(annotationText, joined.c_str(), joined.size() + 1);
}

void setCrashReportVendor(const std::string& text) { copyField(reportVendor, text); }
void setCrashReportProductName(const std::string& text) { copyField(reportProductName, text); }
void setCrashReportServerUrl(const std::string& text) { copyField(reportServerUrl, text); }
void setCrashReportEmail(const std::string& text) { copyField(reportEmail, text); }
void setCrashReportComments(const std::string& text) { copyField(reportComments, text); }
void setCrashReportAutoSubmit(bool on) { autoSubmit = on; }

void setCrashReportVersion(int major, int minor, int patch, int build)
{
    std::snprintf(reportVersion, kFieldSize, "%d.%d.%d.%d", major, minor, patch, build);
}

std::string memorySizeText(double t)
{
    char buf[1000] = {};
    if (t > 10737418240.0) std::snprintf(buf, sizeof buf, "%.1lf GB", t / 1073741824.0);
    else if (t > 1073741824.0) std::snprintf(buf, sizeof buf, "%.2lf GB", t / 1073741824.0);
    else if (t > 1048576.0) std::snprintf(buf, sizeof buf, "%d MB", static_cast<int>(t / 1048576.0 + 0.5));
    return buf;
}

bool installCrashReporter()
{
    if (handlerInstalled) return true;

    std::string base = dataFolder();
    if (base.empty()) return false;
    std::string folder = base + "/" + reportVendor + "/" + reportProductName + "/Crash Reports";
    makeFolders(folder);
    ::chmod(folder.c_str(), 0700);
    if (folder.size() >= kPathSize) return false;
    std::memcpy(reportFolder, folder.c_str(), folder.size() + 1);
    ::setenv("MOZ_CRASHREPORTER_DATA_DIRECTORY", folder.c_str(), 1);

    std::string reporter = executableFolder() + "/crashreporter";
    if (reporter.size() < kPathSize) std::memcpy(reporterPath, reporter.c_str(), reporter.size() + 1);

    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    if (::sigaltstack(&stack, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_sigaction = signalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        if (::sigaction(sig, &action, nullptr) != 0) return false;
    }
    previousTerminate = std::set_terminate(terminateHandler);
    handlerInstalled = true;

    if (reportVendor[0]) setCrashAnnotation("Vendor", reportVendor);
    if (reportProductName[0]) setCrashAnnotation("ProductName", reportProductName);
    if (reportVersion[0]) setCrashAnnotation("Version", reportVersion);
    if (reportServerUrl[0]) setCrashAnnotation("ServerURL", reportServerUrl);
    if (reportEmail[0]) setCrashAnnotation("Email", reportEmail);
    if (reportComments[0]) setCrashAnnotation("Comments", reportComments);
    if (autoSubmit) setCrashAnnotation("AutoSubmit", "Yes");
    setCrashAnnotation("System", "Linux " + std::to_string(sizeof(void*) * 8) + "bit");
    std::string memory = memorySizeText(static_cast<double>(totalPhysicalMemory()));
    if (!memory.empty()) setCrashAnnotation("SystemMemory", memory);

    reportingEnabled = true;
    return true;
}

std::string crashReportFolder() { return reportFolder; }

void detail::resetCrashStateForTesting()
{
    std::lock_guard<std::mutex> lock(contextLock);
    threadContexts().clear();
    annotationText[0] = 0;
    logRingPosition = 0;
    logRingFill = 0;
}

void detail::setCrashReportingEnabledForTesting(bool on) { reportingEnabled = on; }

} // namespace omb
