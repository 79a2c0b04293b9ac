/*
 * Tests TNotifier's desktop notices, sent over a private D-Bus daemon that the whole suite shares,
 * and its fallbacks when no service takes them. Each test builds its notifier with Make. Make
 * connects it under a connection name the test picks and sends its tray and status-bar fallbacks
 * into the fixture's lists, so a test can see which path a notice took. Calls and replies cross
 * the bus asynchronously, so the tests poll with WaitFor or Spin. Clicks come from the service's
 * Click and Close and are seen through a QSignalSpy on Activated: argument 0 is the number given
 * to Notify, argument 1 the account string.
 */
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "EventWait.h"
#include "FakeNotifications.h"
#include "Notifier.h"

namespace {

using TestWait::Spin;
using TestWait::WaitFor;

class NotifierTest : public testing::Test {
protected:
    // Started once in SetUpTestSuite and destroyed in TearDownTestSuite, so every test in the
    // suite talks to the same daemon address.
    static inline std::unique_ptr<TPrivateBus> Bus;
    QStringList TrayMessages, StatusTexts;
    // Return value of the tray callback. Setting it to false makes the tray report that it showed
    // nothing, and Notify then goes on to StatusText.
    bool TrayShows = true;

    static void SetUpTestSuite() { Bus = std::make_unique<TPrivateBus>(); }
    static void TearDownTestSuite() { Bus.reset(); }

    void SetUp() override {
        // An empty address means the daemon never started; failing here gives the install hint
        // instead of a later, less clear bus error.
        ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon did not start (package dbus-daemon)";
    }

    std::unique_ptr<TNotifier> Make(const QString& ConnectionName) {
        auto N = std::make_unique<TNotifier>(
            QDBusConnection::connectToBus(Bus->Address, ConnectionName));
        N->AppName = QStringLiteral("Kavrilo - Provjera prometa");
        N->IconName = QStringLiteral("kavrilo");
        N->Icon = QImage(32, 32, QImage::Format_ARGB32);
        N->Icon.fill(Qt::green);
        // Summary and body are joined with '|' so one comparison checks both, e.g. "Naslov|Tekst".
        N->TrayMessage = [this](const QString& Summary, const QString& Body) {
            TrayMessages << Summary + QLatin1Char('|') + Body;
            return TrayShows;
        };
        N->StatusText = [this](const QString& Text) { StatusTexts << Text; };
        return N;
    }
};

} // namespace

TEST_F(NotifierTest, ServiceGetsTheNoticeAndItsClickOpensTheRightPage) {
    TFakeNotifications Service;
    ASSERT_TRUE(Service.Register(Bus->Address, QStringLiteral("service-1")));
    auto N = Make(QStringLiteral("client-1"));
    QSignalSpy Activated(N.get(), &TNotifier::Activated);
    // The third argument, 2 here and 1 below, is what Activated reports back when that notice is
    // clicked.
    N->Notify(QStringLiteral("Prekoračen uključeni promet"), QStringLiteral("Više"), 2,
              QStringLiteral("ivan"));
    N->Notify(QStringLiteral("Portal je odbio prijavu"), QStringLiteral("Lozinka"), 1,
              QStringLiteral("ana"));
    // Both calls reach the service asynchronously; the clicks below assume it numbered them 101
    // and 102 in order of arrival.
    ASSERT_TRUE(WaitFor([&] { return Service.Calls.size() == 2; }));
    const TNotifyCall& Call = Service.Calls[0];
    EXPECT_EQ(Call.AppName, QStringLiteral("Kavrilo - Provjera prometa"));
    EXPECT_EQ(Call.AppIcon, QStringLiteral("kavrilo"));
    EXPECT_EQ(Call.Summary, QStringLiteral("Prekoračen uključeni promet"));
    EXPECT_EQ(Call.Body, QStringLiteral("Više"));
    // The "default" action is the one a plain click reports; Click(101, "other") below sends
    // another key and must not count.
    EXPECT_EQ(Call.Actions.value(0), QStringLiteral("default"));
    EXPECT_EQ(Call.Hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("kavrilo"));
    // The image travels as (iiibiiay): 32 x 32 RGBA.
    const auto Image = Call.Hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int Width = 0, Height = 0, Stride = 0, Bits = 0, Channels = 0;
    bool Alpha = false;
    QByteArray Data;
    // The hint's fields must be read in signature order (width, height, row stride, has-alpha,
    // bits per sample, channels, bytes) inside begin/endStructure, or the demarshalling reads the
    // wrong types.
    Image.beginStructure();
    Image >> Width >> Height >> Stride >> Alpha >> Bits >> Channels >> Data;
    Image.endStructure();
    EXPECT_EQ(Width, 32);
    EXPECT_EQ(Height, 32);
    EXPECT_EQ(Channels, 4);
    // The pixel bytes cover every row at the reported stride; a 32-row image holds 32 strides.
    EXPECT_EQ(Data.size(), Stride * Height);

    // Wait until both ids are known, then click: an unknown id and another action do nothing.
    Spin(std::chrono::milliseconds(200));
    Service.Click(999);
    Service.Click(101, QStringLiteral("other"));
    Service.Click(102);
    ASSERT_TRUE(WaitFor([&] { return Activated.count() == 1; }));
    // Id 102 is the second Notify, so its number 1 and its account come back, not those of 101.
    EXPECT_EQ(Activated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(Activated.at(0).at(1).toString(), QStringLiteral("ana")) << "the account it is about";
    // Once the service reports 101 closed, the notifier drops that id, so the click that follows
    // finds nothing to match.
    Service.Close(101);
    Service.Click(101);
    Spin(std::chrono::milliseconds(300));
    EXPECT_EQ(Activated.count(), 1) << "a closed notification is forgotten";
    // With a service answering, neither fallback is used.
    EXPECT_TRUE(TrayMessages.isEmpty());
    EXPECT_TRUE(StatusTexts.isEmpty());
}

TEST_F(NotifierTest, TheFirstNoticeAloneCarriesTheNote) {
    TFakeNotifications Service;
    ASSERT_TRUE(Service.Register(Bus->Address, QStringLiteral("service-4")));
    auto N = Make(QStringLiteral("client-4"));
    // The note is added to the first notice's body after a blank line; the second notice's body
    // stays as it was given.
    N->FirstNote = QStringLiteral("Ovo je demonstracija.");
    N->Notify(QStringLiteral("Prekoračen uključeni promet"), QStringLiteral("Više"), 2);
    N->Notify(QStringLiteral("Prekoračen uključeni promet"), QStringLiteral("Još"), 2);
    ASSERT_TRUE(WaitFor([&] { return Service.Calls.size() == 2; }));
    EXPECT_EQ(Service.Calls[0].Body, QStringLiteral("Više\n\nOvo je demonstracija."));
    EXPECT_EQ(Service.Calls[1].Body, QStringLiteral("Još"));
}

// Any peer on the bus can send the service's signal; only the name's owner speaks for the
// user's click.
TEST_F(NotifierTest, AClickFromAPeerThatDoesNotOwnTheServiceIsIgnored) {
    TFakeNotifications Service;
    TFakeNotifications Impostor;
    // Register takes a name on the bus, while Connect only joins it, so the impostor can send the
    // same signal without owning the name.
    ASSERT_TRUE(Service.Register(Bus->Address, QStringLiteral("service-4")));
    ASSERT_TRUE(Impostor.Connect(Bus->Address, QStringLiteral("impostor-4")));
    auto N = Make(QStringLiteral("client-4"));
    QSignalSpy Activated(N.get(), &TNotifier::Activated);
    N->Notify(QStringLiteral("Prekoračen uključeni promet"), QStringLiteral("Više"), 2);
    ASSERT_TRUE(WaitFor([&] { return Service.Calls.size() == 1; }));
    Spin(std::chrono::milliseconds(200)); // the id is known
    // The impostor reports a click on the real id 101; the notifier does not act on it, because
    // the sender does not own the service name.
    Impostor.Click(101);
    Spin(std::chrono::milliseconds(300));
    EXPECT_EQ(Activated.count(), 0);
    Service.Click(101);
    ASSERT_TRUE(WaitFor([&] { return Activated.count() == 1; })) << "the owner's click counts";
    EXPECT_EQ(Activated.at(0).at(0).toInt(), 2);
}

// No service object exists in this test, so nobody owns the name and Notify falls back to the tray
// callback.
TEST_F(NotifierTest, WithoutAServiceTheTrayThenTheStatusBar) {
    auto N = Make(QStringLiteral("client-2"));
    QSignalSpy Activated(N.get(), &TNotifier::Activated);
    N->Notify(QStringLiteral("Naslov"), QStringLiteral("Tekst"), 3, QStringLiteral("ana"));
    ASSERT_TRUE(WaitFor([&] { return !TrayMessages.isEmpty(); }));
    EXPECT_EQ(TrayMessages, QStringList{QStringLiteral("Naslov|Tekst")});
    // Called directly, as the tray would on a click; it reports the last tray notice's number and
    // account, and only once.
    N->TrayMessageClicked();
    ASSERT_EQ(Activated.count(), 1);
    EXPECT_EQ(Activated.at(0).at(0).toInt(), 3);
    EXPECT_EQ(Activated.at(0).at(1).toString(), QStringLiteral("ana"));
    N->TrayMessageClicked();
    EXPECT_EQ(Activated.count(), 1) << "one click per message";

    TrayShows = false;
    // Once the tray refuses, the status text joins summary and body with ": ".
    N->Notify(QStringLiteral("Naslov"), QStringLiteral("Drugi"), 0);
    ASSERT_TRUE(WaitFor([&] { return !StatusTexts.isEmpty(); }));
    EXPECT_EQ(StatusTexts, QStringList{QStringLiteral("Naslov: Drugi")});
}

TEST_F(NotifierTest, NoBusOrNotificationsOffGoStraightToTheFallback) {
    TFakeNotifications Service;
    ASSERT_TRUE(Service.Register(Bus->Address, QStringLiteral("service-3")));
    // The socket path does not exist, so this connection is never connected; Notify then calls
    // TrayMessage before returning, which is why no wait comes before the check.
    TNotifier Unconnected(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    Unconnected.TrayMessage = [this](const QString& S, const QString&) {
        TrayMessages << S;
        return true;
    };
    Unconnected.Notify(QStringLiteral("Bez sabirnice"), {}, 0);
    EXPECT_EQ(TrayMessages, QStringList{QStringLiteral("Bez sabirnice")}) << "at once";

    auto Off = Make(QStringLiteral("client-3"));
    // When disabled, the notifier skips both the registered service and the tray, even though
    // TrayShows is still true, and writes only the status text.
    Off->Enabled = false;
    Off->Notify(QStringLiteral("Isključeno"), QStringLiteral("Tekst"), 0);
    EXPECT_EQ(StatusTexts, QStringList{QStringLiteral("Isključeno: Tekst")});
    Spin(std::chrono::milliseconds(300));
    // After the spin the service still has no calls, and the tray list holds only the unconnected
    // notifier's message.
    EXPECT_TRUE(Service.Calls.empty());
    EXPECT_EQ(TrayMessages.size(), 1);
}
