#include "ThreadStop.h"

#include <utility>

namespace {

thread_local std::stop_token Current;

} // namespace

TStopScope::TStopScope(std::stop_token Token) : Outer(std::exchange(Current, std::move(Token))) {}

TStopScope::~TStopScope() {
    Current = std::move(Outer);
}

bool StopRequested() {
    return Current.stop_requested();
}
