/*
 * Turns one thread's result into the history's record of a check, stamped with the given account
 * and portal. Most fields are copied as they are. Only the success flag and the online time are
 * worked out.
 */
#include "CheckRecord.h"

#include <cmath>

History::TCheckRecord CheckRecordOf(const TThreadResult& Result, const QString& Account,
                                    const QString& Portal) {
    History::TCheckRecord R;
    R.Account = Account;
    R.Portal = Portal;
    R.StartedAt = StartMoment(Result);
    R.EndedAt = EndMoment(Result);
    // The views tell a failure by its text; the history says so in one column.
    R.Success = Result.Success && Result.ErrorText.isEmpty();
    R.ErrorText = Result.ErrorText;
    R.UnknownPage = Result.UnknownPage;
    R.DownloadBytes = Result.DownloadBytes;
    R.UploadBytes = Result.UploadBytes;
    R.ConnectionCount = Result.ConnectionCount;
    // Rounds to whole seconds only while the value is finite and below 9e18, which is under the
    // int64 limit of about 9.22e18, so llround always fits. NaN, infinity and larger values are
    // stored as 0.
    R.OnlineSeconds = std::isfinite(Result.OnlineSeconds) && std::abs(Result.OnlineSeconds) < 9e18
                          ? static_cast<std::int64_t>(std::llround(Result.OnlineSeconds))
                          : 0;
    return R;
}
