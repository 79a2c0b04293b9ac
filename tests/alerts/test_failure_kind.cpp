#include <gtest/gtest.h>

#include "TestPortal.h"
#include "UnitThreadKavrilo.h"

namespace {

TFailureKind KindOf(const TTestPortalConfig& Config, const QString& Address = {}) {
    TTestPortal Portal(Config);
    TThreadKavrilo Worker;
    Worker.PortalAddress =
        Address.isEmpty() ? QString::fromStdString(Portal.BaseAddress()) : Address;
    Worker.CAFile = QString::fromStdString(Portal.CAFile());
    Worker.ConnectTimeout = std::chrono::milliseconds{3000};
    Worker.CheckTraffic(QStringLiteral("ivan.horvat"), QStringLiteral("tajna"));
    return Worker.ThreadResult.FailureKind;
}

TTestPortalConfig WithLogin(std::string Page) {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.LoginPage = std::move(Page);
    return Config;
}

} // namespace

// The kind is set where the failure arises, so nobody has to read it from the message.
TEST(FailureKindTest, EachFailureSaysWhetherTheAccountOrTheNetworkWasToBlame) {
    EXPECT_EQ(KindOf(TTestPortal::DefaultConfig()), TFailureKind::None);
    // Every login refusal: the wrong password, the unknown user, the form back, no user type.
    EXPECT_EQ(KindOf(WithLogin("Lozinka je pogre\x9ana!")), TFailureKind::Account);
    EXPECT_EQ(KindOf(WithLogin("namijenjene su registriranim Norvel korisnicima.")),
              TFailureKind::Account);
    EXPECT_EQ(KindOf(WithLogin(TTestPortal::LoginFormPage())), TFailureKind::Account);
    EXPECT_EQ(KindOf(WithLogin("<html>nothing</html>")), TFailureKind::Account);

    TTestPortalConfig ServerError = TTestPortal::DefaultConfig();
    ServerError.ListingStatus = 503;
    EXPECT_EQ(KindOf(ServerError), TFailureKind::Portal);
    EXPECT_EQ(KindOf(TTestPortal::DefaultConfig(), QStringLiteral("http://127.0.0.1:1")),
              TFailureKind::Portal)
        << "a plain-http address is a setting to mend, not a network to wait for";
    // Nothing listens on port 1 of the loopback: connection refused.
    EXPECT_EQ(KindOf(TTestPortal::DefaultConfig(), QStringLiteral("https://127.0.0.1:1")),
              TFailureKind::Network);
    EXPECT_EQ(KindOf(TTestPortal::DefaultConfig(), QStringLiteral("https://name.invalid")),
              TFailureKind::Network);
}
