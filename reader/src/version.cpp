// The version the reader was built as, for programs to compare with the
// headers they were compiled with.
#include "fmp.h"

int fmp_version(void) {
    return FMP_VERSION_NUMBER;
}
