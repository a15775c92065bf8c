include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <cfloat>
#include <limits>
static_assert(std::numeric_limits<long double>::is_iec559 || true);
static_assert(LDBL_MANT_DIG == 64, "64-bit significand");
static_assert(LDBL_MAX_EXP == 16384, "15-bit exponent");
static_assert(sizeof(long double) >= 10, "at least 10 bytes");
#if !(defined(__x86_64__) || defined(__i386__))
#error "not x87"
#endif
int main() { return 0; }
]=] VELMORA_LONG_DOUBLE_IS_X87_EXTENDED)
if(NOT VELMORA_LONG_DOUBLE_IS_X87_EXTENDED)
  message(FATAL_ERROR
    "velmora needs 'long double' to be the 80-bit x87 extended format "
    "(64-bit significand with explicit integer bit, 15-bit exponent), as g++ "
    "gives on x86-64 Linux. This compiler or target uses another format, so run "
    "files could not be read or written exactly. Build with g++ on x86-64.")
endif()
