/* The C dialect check compiled as C++ (98 to 20): the same declarations, now
 * with the type-encoded overloads and the noexcept or throw() clause. */
#include "header_dialects.c"
