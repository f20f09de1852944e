#pragma once
// Processor feature flags read once from CPUID leaf 1, and the start-up check of the feature the
// atomic operations rely on (flag 1, EDX bit 7).
namespace RTLEx::Processor {

struct TFeatures {
    bool AtomicRequired = false;  // EDX bit 7
    bool CMPXCHG16B = false, MMX = false, SSE = false, SSE2 = false, HTT = false, SSE3 = false, SSSE3 = false,
         FMA = false, SSE41 = false, SSE42 = false, MOVBE = false, POPCNT = false, AES = false;
};

// All false when the processor has no CPUID instruction.
const TFeatures& Features();
bool HasCPUID();
// Leaf 1's registers to flags (the unit's mapping, testable with any values).
TFeatures FeaturesFrom(unsigned ecx, unsigned edx);
// False when the program must not run on this processor.
bool StartupCheck();

}  // namespace RTLEx::Processor
