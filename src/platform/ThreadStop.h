#pragma once
// A request to stop the work of one thread, seen where that work waits without being passed
// down to it: a thread that runs work for an owner who may end first (the outputs' thread at
// the program's end) holds the owner's stop token in a scope, and a long wait inside that work
// (a broker's answer) asks StopRequested() between its steps.

#include <stop_token>

class TStopScope {
public:
    explicit TStopScope(std::stop_token Token);
    ~TStopScope();
    TStopScope(const TStopScope&) = delete;
    TStopScope& operator=(const TStopScope&) = delete;

private:
    std::stop_token Outer;
};

// True once the owner of this thread's innermost scope asked for a stop; false outside one.
bool StopRequested();
