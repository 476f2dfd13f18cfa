// The few C library calls the core uses, as compiler built-ins so that the
// core links against whatever C runtime its platform brings.
#pragma once
#include <cstddef>

namespace vv {

inline void* mem_copy(void* d, const void* s, size_t n) { return __builtin_memcpy(d, s, n); }
inline void* mem_set(void* d, int c, size_t n) { return __builtin_memset(d, c, n); }
inline int mem_cmp(const void* a, const void* b, size_t n) { return __builtin_memcmp(a, b, n); }
inline size_t str_len(const char* s) { return __builtin_strlen(s); }
inline int str_cmp(const char* a, const char* b) { return __builtin_strcmp(a, b); }

}  // namespace vv
