#pragma once
// The password lives in the process's memory while it runs; a core file would put it on disk.

// Makes the process write no core file and refuse other processes' peeks into its memory.
// Call first thing in main, before a secret is read. True when it took effect.
bool DisableCoreDumps();

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which the program
// reports like any failed write, instead of the signal ending it without a word.
void IgnoreFileSizeLimitSignal();
