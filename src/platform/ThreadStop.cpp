/*
 * Scopes nest by swapping a thread-local stop token in and back.
 */
#include "ThreadStop.h"

#include <utility>

namespace {

// A default token has no stop state, so it reports false.
thread_local std::stop_token CurrentStop;

} // namespace

TStopScope::TStopScope(std::stop_token Token)
    : Outer(std::exchange(CurrentStop, std::move(Token))) {}

TStopScope::~TStopScope() {
    CurrentStop = std::move(Outer);
}

bool StopRequested() {
    return CurrentStop.stop_requested();
}
