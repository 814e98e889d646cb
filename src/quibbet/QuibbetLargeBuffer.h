// Room for buffers that may hold whole files.
#pragma once

#include <cstddef>
#include <string>

// Makes room for n bytes in s, keeping its contents. A large buffer is first offered to the kernel for
// huge pages: faulting in fresh memory 4 KiB at a time can cost more than converting it.
void QuibbetReserveLarge(std::string& s, size_t n);
