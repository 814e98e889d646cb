/*
 * Chooses the kernel table that the Unicode operations call. CPURuns asks the processor what it
 * supports, and FirstChoice takes the widest such kernel unless TALLOWBY_KERNEL names a narrower
 * one. The choice lives in one function-local static, built on the first call to TheChoice. Use
 * replaces the kernel and its table with relaxed atomic stores, and quibbet_kernels::Active hands
 * out that table.
 */
#include "quibbet/QuibbetKernels.h"

#include <atomic>
#include <cstdlib>

#include "quibbet/QuibbetUnicodeKernels.h"

namespace {

bool CPURuns(QuibbetKernel k) {
#if defined(__x86_64__) || defined(__i386__)
  // Must run before __builtin_cpu_supports is asked, since this may be reached from static
  // initialisation.
  __builtin_cpu_init();
  switch (k) {
    case QuibbetKernel::SSE2:
      return true;
    case QuibbetKernel::AVX2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case QuibbetKernel::AVX512:
      return CPURuns(QuibbetKernel::AVX2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  // Elsewhere the SSE2 table holds the portable code.
  return k == QuibbetKernel::SSE2;
#endif
}

const quibbet_kernels::UnicodeKernels* TableOf(QuibbetKernel k) {
  switch (k) {
    case QuibbetKernel::AVX2: return &quibbet_kernels::kAVX2;
    // Until the Unicode operations have AVX-512 kernels of their own, they run the AVX2 ones.
    case QuibbetKernel::AVX512:
      // A null validUTF8Prefix in kAVX512 means that table is not filled, so the AVX2 one stands
      // in.
      return quibbet_kernels::kAVX512.validUTF8Prefix ? &quibbet_kernels::kAVX512 : &quibbet_kernels::kAVX2;
    default: return &quibbet_kernels::kSSE2;
  }
}

QuibbetKernel FirstChoice() {
  QuibbetKernel best = QuibbetKernel::SSE2;
  // Available lists kernels narrowest first, so the loop leaves the widest one the processor runs.
  for (QuibbetKernel k : QuibbetKernels::Available()) best = k;
  const char* asked = std::getenv("TALLOWBY_KERNEL");
  QuibbetKernel k;
  // Compares enum order: on an AVX-512 machine "AVX2" is taken, while on an AVX2-only machine
  // "avx512" is ignored and AVX2 stays.
  if (asked && QuibbetKernels::FromName(asked, k) && static_cast<int>(k) < static_cast<int>(best)) return k;
  return best;
}

struct Choice {
  std::atomic<QuibbetKernel> kernel{FirstChoice()};
  // Declared after kernel, so kernel is already set when this initialiser reads it.
  std::atomic<const quibbet_kernels::UnicodeKernels*> table{TableOf(kernel.load())};
};

Choice& TheChoice() {
  static Choice choice;
  return choice;
}

}  // namespace

namespace QuibbetKernels {

std::vector<QuibbetKernel> Available() {
  std::vector<QuibbetKernel> out;
  for (QuibbetKernel k : {QuibbetKernel::SSE2, QuibbetKernel::AVX2, QuibbetKernel::AVX512})
    if (CPURuns(k)) out.push_back(k);
  return out;
}

bool Runs(QuibbetKernel k) { return CPURuns(k); }

QuibbetKernel Active() { return TheChoice().kernel.load(std::memory_order_relaxed); }

bool Use(QuibbetKernel k) {
  if (!CPURuns(k)) return false;
  TheChoice().kernel.store(k, std::memory_order_relaxed);
  TheChoice().table.store(TableOf(k), std::memory_order_relaxed);
  return true;
}

std::string_view Name(QuibbetKernel k) {
  switch (k) {
    case QuibbetKernel::SSE2: return "sse2";
    case QuibbetKernel::AVX2: return "avx2";
    case QuibbetKernel::AVX512: return "avx512";
  }
  return "";
}

bool FromName(std::string_view name, QuibbetKernel& k) {
  for (QuibbetKernel c : {QuibbetKernel::SSE2, QuibbetKernel::AVX2, QuibbetKernel::AVX512}) {
    std::string_view own = Name(c);
    if (name.size() != own.size()) continue;
    bool same = true;
    // OR with 0x20 lowers ASCII capitals and leaves the digits of the names unchanged, so "AVX2"
    // matches "avx2".
    for (size_t i = 0; i < own.size(); ++i) same = same && (name[i] | 0x20) == own[i];
    if (same) {
      k = c;
      return true;
    }
  }
  return false;
}

}  // namespace QuibbetKernels

namespace quibbet_kernels {
const UnicodeKernels& Active() { return *TheChoice().table.load(std::memory_order_relaxed); }
}  // namespace quibbet_kernels
