/* The C dialect check compiled as C++ (98 to 20): the same declarations, now
 * with the type-encoded overloads and the exception specification. */
#include "header_dialects.c"
