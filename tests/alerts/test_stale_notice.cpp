#include <QDateTime>

#include <gtest/gtest.h>

#include "StaleNotice.h"

namespace {
const QDateTime Success(QDate(2026, 12, 16), QTime(14, 5));
const QString Error = QStringLiteral("Nema veze s mrežom.");
} // namespace

// Failures every hour after a success: the day is passed once, said once; a success re-arms.
TEST(StaleNotice, OnceADayWithoutSuccessAndAgainOnlyAfterASuccess) {
    TStaleNotice Notice;
    int Said = 0;
    std::optional<TAnnouncement> First;
    for (int Hour = 1; Hour <= 30; ++Hour)
        if (auto A = Notice.CheckEnded(false, true, Success, Success.addSecs(Hour * 3600), Error)) {
            ++Said;
            EXPECT_EQ(Hour, 24);
            First = A;
        }
    EXPECT_EQ(Said, 1);
    ASSERT_TRUE(First);
    EXPECT_EQ(First->Kind, TAnnouncementKind::NoRecentSuccess);
    EXPECT_EQ(First->Body, QStringLiteral("Zadnja uspješna provjera: 16.12.2026. 14:05. Zadnja "
                                          "greška: Nema veze s mrežom."));

    const QDateTime Later = Success.addDays(2);
    EXPECT_FALSE(Notice.CheckEnded(true, true, Later, Later, QString()));
    EXPECT_FALSE(Notice.CheckEnded(false, true, Later, Later.addSecs(23 * 3600), Error));
    EXPECT_TRUE(Notice.CheckEnded(false, true, Later, Later.addSecs(24 * 3600), Error));
    EXPECT_FALSE(Notice.CheckEnded(false, true, Later, Later.addSecs(48 * 3600), Error));
}

TEST(StaleNotice, OnlyWhileAutomaticChecksAreOn) {
    TStaleNotice Notice;
    EXPECT_FALSE(Notice.CheckEnded(false, false, Success, Success.addDays(3), Error));
    // Turned on again, the stale day is said at the next failure.
    EXPECT_TRUE(Notice.CheckEnded(false, true, Success, Success.addDays(3), Error));
}

// An empty history: the day counts from the first failure this program saw.
TEST(StaleNotice, WithoutAKnownSuccessFromTheFirstFailure) {
    TStaleNotice Notice;
    EXPECT_FALSE(Notice.CheckEnded(false, true, std::nullopt, Success, Error));
    EXPECT_FALSE(Notice.CheckEnded(false, true, std::nullopt, Success.addSecs(86399), Error));
    const auto A = Notice.CheckEnded(false, true, std::nullopt, Success.addSecs(86400), Error);
    ASSERT_TRUE(A);
    EXPECT_TRUE(A->Body.startsWith(QStringLiteral("Nijedna provjera nije uspjela.")));
}
