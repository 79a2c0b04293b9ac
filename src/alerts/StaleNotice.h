#pragma once
// A day without a successful check while automatic checks are on: the figures the user sees
// are a day old. Said once, and once more only after a success in between; a refused login
// has its own announcement and stops the automatic checks, so it never counts here.

#include <QDateTime>
#include <QString>

#include <optional>

#include "Announcements.h"

class TStaleNotice {
public:
    static constexpr qint64 AfterSeconds = qint64{24} * 3600;

    // LastSuccess: the newest successful check the history knows, so that the day counts
    // across restarts; without one the day counts from the first failure seen.
    std::optional<TAnnouncement> CheckEnded(bool Succeeded, bool Automatic,
                                            const std::optional<QDateTime>& LastSuccess,
                                            const QDateTime& Now, const QString& ErrorText);

private:
    bool Said = false;
    std::optional<QDateTime> FirstFailure;
};
