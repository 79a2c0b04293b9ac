#include "FreedMemory.h"

#include <cstdlib> // tells whether this is the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    // Also the arenas of threads that have ended, where a check's TLS and listing lived.
    malloc_trim(0);
#endif
}
