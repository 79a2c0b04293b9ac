#include "ThreadResult.h"

void ClearThreadResult(TThreadResult& Result) {
    Result = TThreadResult{};
    Result.StartTime = Now();
    Result.EndTime = Now();
}
