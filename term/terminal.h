// The full-screen interface on the terminal the program runs in.
#pragma once
#include <memory>

#include "host/frontend.h"

namespace vv::term {

// A front end on the controlling terminal; restores it when destroyed.
std::unique_ptr<host::Frontend> open_terminal();

}  // namespace vv::term
