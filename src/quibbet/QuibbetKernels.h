// Choice of the vector kernels behind the Unicode operations of Quibbet. The widest kernel the
// processor runs is chosen once, at first use; TALLOWBY_KERNEL=sse2|avx2|avx512 in the environment
// asks for a narrower one (a wider one than the processor has is never taken). Tests and
// benchmarks switch kernels with Use, so every kernel the machine runs is checked.
#pragma once

#include <string_view>
#include <vector>

enum class QuibbetKernel { SSE2, AVX2, AVX512 };

namespace QuibbetKernels {

// The kernels this processor runs, narrowest first.
std::vector<QuibbetKernel> Available();
bool Runs(QuibbetKernel k);
// The kernel in use.
QuibbetKernel Active();
// Switches to k; false, with nothing changed, when the processor does not run it.
bool Use(QuibbetKernel k);
std::string_view Name(QuibbetKernel k);
// "sse2", "avx2" or "avx512" (any letter case); false for another name.
bool FromName(std::string_view name, QuibbetKernel& k);

}  // namespace QuibbetKernels
