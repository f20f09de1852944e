/*
 * Turns the ECX and EDX registers of CPUID leaf 1 into named flags. Features() asks the processor
 * once and keeps the result for later calls, and StartupCheck() bases its answer on one of those
 * flags. On other processor families no flag is set and the check passes.
 */
#include "RTLExProcessor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace RTLEx::Processor {

TFeatures FeaturesFrom(unsigned ecx, unsigned edx) {
    // Moves bit b to the lowest place and masks the rest: edx 0x80 shifted right by 7 gives 1, so
    // AtomicRequired is true.
    auto bit = [](unsigned r, int b) { return ((r >> b) & 1u) != 0; };
    TFeatures f;
    f.AtomicRequired = bit(edx, 7);
    f.CMPXCHG16B = bit(ecx, 13);
    f.MMX = bit(edx, 23);
    f.SSE = bit(edx, 25);
    f.SSE2 = bit(edx, 26);
    f.HTT = bit(edx, 28);
    f.SSE3 = bit(ecx, 0);
    f.SSSE3 = bit(ecx, 9);
    f.FMA = bit(ecx, 12);
    f.SSE41 = bit(ecx, 19);
    f.SSE42 = bit(ecx, 20);
    f.MOVBE = bit(ecx, 22);
    f.POPCNT = bit(ecx, 23);
    f.AES = bit(ecx, 25);
    return f;
}

bool HasCPUID() {
#if defined(__x86_64__) || defined(__i386__)
    return __get_cpuid_max(0, nullptr) >= 1;
#else
    return false;
#endif
}

const TFeatures& Features() {
    static const TFeatures f = [] {
#if defined(__x86_64__) || defined(__i386__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (HasCPUID() && __get_cpuid(1, &a, &b, &c, &d)) return FeaturesFrom(c, d);
#endif
        return TFeatures{};
    }();
    return f;
}

bool StartupCheck() {
#if defined(__x86_64__) || defined(__i386__)
    return HasCPUID() && Features().AtomicRequired;
#else
    return true;  // the check belongs to x86 processors
#endif
}

}  // namespace RTLEx::Processor
