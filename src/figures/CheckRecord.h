#pragma once
// A finished check as the history keeps it; the program and kavrilo-check record alike.

#include <QString>

#include "HistoryStore.h"
#include "ThreadResult.h"

History::TCheckRecord CheckRecordOf(const TThreadResult& Result, const QString& Account,
                                    const QString& Portal);
