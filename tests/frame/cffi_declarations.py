# The header, preprocessed with TAVREL_CDEF, read by cffi and used to call the
# library: the declarations the README tells cffi users to generate.
# usage: cffi_declarations.py CC HEADER LIBRARY
import subprocess
import sys

import cffi

cc, header, library = sys.argv[1:4]
text = subprocess.run([cc, "-E", "-P", "-DTAVREL_CDEF", header], check=True, capture_output=True, text=True).stdout
ffi = cffi.FFI()
ffi.cdef(text)
lib = ffi.dlopen(library)
x = ffi.new("double[]", [1.0, 2.0, 4.0])
assert lib.VectorSum(x, 3) == 7.0
perm = ffi.new("tv_long[]", 3)
y = ffi.new("double[]", [3.0, 1.0, 2.0])
lib.SortArrayUp(y, 3, perm)
assert list(y) == [1.0, 2.0, 3.0] and list(perm) == [1, 2, 0]
assert lib.Per == ffi.NULL
