#pragma once
// Pieces of the start-up report of the program and the machine.

#include <cstdint>
#include <string>

namespace omb {

// "CPU family: F model: M signature: XXXh" for a CPUID leaf-1 signature.
std::string cpuSignatureLine(uint32_t signature);
// The processor's brand name, trimmed; empty when unknown.
std::string processorName();
// The CPUID leaf-1 signature; 0 when unknown.
uint32_t processorSignature();

} // namespace omb
