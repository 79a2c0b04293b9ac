/*
 * Keeps each result's moment and its wall-clock TDateTime form in step, and reads a moment back
 * from whichever form a result holds.
 */
#include "ThreadResult.h"

void ClearThreadResult(TThreadResult& Result) {
    // Resetting first wipes every field, so no name, error or total of an earlier check survives
    // into the next one.
    Result = TThreadResult{};
    const QDateTime Moment = QDateTime::currentDateTime();
    SetStart(Result, Moment);
    SetEnd(Result, Moment);
}

void SetStart(TThreadResult& Result, const QDateTime& Moment) {
    Result.StartedAt = Moment;
    Result.StartTime = ToTDateTime(Moment);
}

void SetEnd(TThreadResult& Result, const QDateTime& Moment) {
    Result.EndedAt = Moment;
    Result.EndTime = ToTDateTime(Moment);
}

QDateTime StartMoment(const TThreadResult& Result) {
    return Result.StartedAt.isValid() ? Result.StartedAt : ToQDateTime(Result.StartTime);
}

QDateTime EndMoment(const TThreadResult& Result) {
    return Result.EndedAt.isValid() ? Result.EndedAt : ToQDateTime(Result.EndTime);
}
