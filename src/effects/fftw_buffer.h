// Zeroed float arrays from FFTW's allocator: aligned for its SIMD code, so plans made on one
// such array may be executed on any other (fftwf_execute_dft_* needs the same alignment).
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace effects {

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
using FftwFloats = std::unique_ptr<float[], FftwFree>;

inline FftwFloats fftwFloats(std::size_t count) {
    float* p = fftwf_alloc_real(count);
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, count * sizeof(float));
    return FftwFloats(p);
}

}  // namespace effects
