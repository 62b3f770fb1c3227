#include "apps/shell/system_report.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "apps/shell/application_base.h"
#include "apps/shell/crash_reporter.h"
#include "base/memory_status.h"

namespace omb {

std::string cpuSignatureLine(uint32_t s)
{
    uint32_t family = ((s >> 8) & 0xF) + ((s >> 20) & 0xFF);
    uint32_t model = (((s >> 16) & 0xF) << 4) | ((s >> 4) & 0xF);
    char buf[96];
    std::snprintf(buf, sizeof buf, "CPU family: %u model: %u signature: %Xh", family, model, s);
    return buf;
}

std::string processorName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(colon + 1);
            size_t b = name.find_first_not_of(" \t");
            size_t e = name.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
        }
    }
    return std::string();
}

uint32_t processorSignature()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) return a;
#endif
    return 0;
}

void ApplicationBase::printSystemReport()
{
    std::cout << organizationName().toStdString() << " " << productName().toStdString()
              << " Version: " << versionText().toStdString() << " (" << bitnessText().toStdString() << ")"
              << std::endl;
    std::cout << "Platform: Linux" << std::endl;
    std::string cpu = processorName();
    if (!cpu.empty()) {
        setCrashAnnotation("CPU", cpu);
        std::cout << "CPU: " << cpu << std::endl;
    }
    if (uint32_t s = processorSignature()) std::cout << cpuSignatureLine(s) << std::endl;
    std::string memory = memorySizeText(static_cast<double>(totalPhysicalMemory()));
    if (!memory.empty()) std::cout << "RAM: " << memory << std::endl;
}

} // namespace omb
