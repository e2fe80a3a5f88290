// The interfaces that widl generates from brindle.idl and corvid.idl.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "corvid.h"
#include "brindle.h"
