// The NIF command: reads the input box, has the logic judge the entry, and shows the outcome.
#pragma once

#include "heap_text.hpp"

// What the last NIF command wrote to the output box, in the ANSI code page. Termination
// releases it.
extern HeapText ResultText;

// Reads the input box, evaluates it, and shows the outcome. False when memory ran out while the
// entry was read or the outcome stored; the boxes and ResultText are then as they were.
[[nodiscard]] bool HandleNifCommand();
