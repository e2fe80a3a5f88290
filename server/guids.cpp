// Defines the GUIDs of the generated headers, and IID_IDispatchEx, which
// MinGW's libuuid lacks.
#include <windows.h>
#include <ole2.h>

#include <initguid.h>

#include <dispex.h>

#include "server/generated_headers.hpp"
