#pragma once
// The allocator keeps what a finished task freed, in case it is wanted again. A program that
// then rests for minutes had rather give it back.

// Returns the memory freed by now to the system; a no-op where the C library cannot.
void ReturnFreedMemory();
