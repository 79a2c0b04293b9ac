// The tray program's libcurl loader with a library that is missing or too old (built twice,
// see window.cmake): the check fails at once as the installation's fault, in one message
// that names the library and why it cannot be used.

#include <gtest/gtest.h>

#include <memory>

#include "UnitThreadKavrilo.h"

TEST(CurlLoaderBroken, TheCheckFailsAsTheInstallationsFaultNamingTheLibrary) {
    auto Worker = std::make_unique<TThreadKavrilo>();
    Worker->PortalAddress = QStringLiteral("https://127.0.0.1:1");
    EXPECT_FALSE(Worker->CheckTraffic(QStringLiteral("ivan.horvat"), QStringLiteral("x")));
    const TThreadResult& Result = Worker->ThreadResult;
    EXPECT_EQ(Result.FailureKind, TFailureKind::Installation);
    EXPECT_TRUE(Result.ErrorText.contains(QStringLiteral(KAVRILO_EXPECTED_TEXT)))
        << Result.ErrorText.toStdString();
    EXPECT_TRUE(Result.ErrorText.endsWith(QStringLiteral("Program nije ispravno instaliran.")))
        << Result.ErrorText.toStdString();
}
