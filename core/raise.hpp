// Raising the component's own numbered errors.
#pragma once

#include "brindle/error.hpp"

namespace brindle {

[[noreturn]] inline void Raise(ErrorNumber number) { throw Error(number); }

}  // namespace brindle
