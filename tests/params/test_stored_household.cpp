// The accounts as a change of the settings file sees them: a store changes what it is given,
// a removal re-prices nobody, and a name that would read back as another is refused.

#include "ConfigHome.h"

#include "FileIo.h"
#include "SettingsStore.h"
#include "StoredHousehold.h"
#include "UnitParams.h"

#include <QFileInfo>

namespace {

const TAccountEntry Ivan{"ivan", "i-lozinka", "ADSL 2048/384", "Mali 1 GB"};
const TAccountEntry Ana{"ana", "a-lozinka", "ADSL 4096/512", "Veliki 15 GB"};
const TAccountEntry Marko{"marko", "m-lozinka", {}, {}}; // the first one's tariff

THousehold Three() {
    return {Ivan, {Ana, Marko}};
}

TEST(HouseholdTest, AStoreChangesOnlyWhatItIsGiven) {
    struct Case {
        const char* What;
        THousehold Before;
        TAccountChange Change;
        THousehold After;
    };
    const auto Renamed = [](TAccountEntry A, const char* Password) {
        A.Password = QString::fromUtf8(Password);
        return A;
    };
    TAccountEntry AnaOnSmall = Ana;
    AnaOnSmall.Package = "Mali 1 GB";
    const Case Cases[] = {
        {"the first account while there is none",
         {},
         {"ivan", "p", {}, {}},
         {{"ivan", "p", {}, {}}, {}}},
        {"the first account's password",
         Three(),
         {"ivan", "nova", {}, {}},
         {Renamed(Ivan, "nova"), {Ana, Marko}}},
        {"a further account's password keeps its tariff",
         Three(),
         {"ana", "nova", {}, {}},
         {Ivan, {Renamed(Ana, "nova"), Marko}}},
        {"a further account's package alone",
         Three(),
         {"ana", {}, {}, "Mali 1 GB"},
         {Ivan, {AnaOnSmall, Marko}}},
        {"a new account goes last, with no tariff of its own",
         Three(),
         {"iva", "p", {}, {}},
         {Ivan, {Ana, Marko, {"iva", "p", {}, {}}}}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(WithStored(C.Before, C.Change), C.After) << C.What;
}

TEST(HouseholdTest, RemovingTheFirstAccountRepricesNobody) {
    const auto After = WithoutAccount(Three(), "ivan");
    ASSERT_TRUE(After);
    EXPECT_EQ(After->First, Ana); // the next one, on its own tariff
    ASSERT_EQ(After->Further.size(), 1U);
    // Marko was priced on Ivan's tariff: he keeps it as his own.
    EXPECT_EQ(After->Further[0],
              (TAccountEntry{"marko", "m-lozinka", Ivan.Bandwidth, Ivan.Package}));

    // The next one on the first one's tariff takes it along to the first place.
    const auto MarkoFirst = WithoutAccount({Ivan, {Marko}}, "ivan");
    ASSERT_TRUE(MarkoFirst);
    EXPECT_EQ(MarkoFirst->First,
              (TAccountEntry{"marko", "m-lozinka", Ivan.Bandwidth, Ivan.Package}));

    // The last account gone: no name, the tariff stays for the settings page.
    const auto None = WithoutAccount({Ivan, {}}, "ivan");
    ASSERT_TRUE(None);
    EXPECT_EQ(None->First, (TAccountEntry{{}, {}, Ivan.Bandwidth, Ivan.Package}));
}

TEST(HouseholdTest, RemovalTakesOnlyTheNamedAccount) {
    const auto After = WithoutAccount(Three(), "ana");
    ASSERT_TRUE(After);
    EXPECT_EQ(*After, (THousehold{Ivan, {Marko}}));
    for (const char* Name : {"", " ana", "ana ", "Ana", "nitko"})
        EXPECT_EQ(WithoutAccount(Three(), QString::fromUtf8(Name)), std::nullopt) << Name;
    // A first account named again in the list (an older file) does not come back.
    const auto Twice = WithoutAccount({Ivan, {Ana, {"ivan", {}, {}, {}}}}, "ivan");
    ASSERT_TRUE(Twice);
    EXPECT_EQ(*Twice, (THousehold{Ana, {}}));
}

TEST(HouseholdTest, NamesThatWouldReadBackAsAnotherAreRefused) {
    for (const char* Name : {" netko2", "netko2 ", "\tnetko2", "net\nko2", "net\x7Fko2",
                             "netko2\xC2\xA0", "net\xC2\x85ko2"})
        EXPECT_FALSE(AccountNameProblem(QString::fromUtf8(Name)).isEmpty()) << Name;
    for (const char* Name : {"netko2", "ivan.horvat", "ana marić", ""})
        EXPECT_EQ(AccountNameProblem(QString::fromUtf8(Name)), QString()) << Name;
    TParamData P;
    P.Username = "netko2 ";
    EXPECT_EQ(AccountProblem(P), AccountNameProblem(P.Username));
}

class HouseholdFileTest : public ConfigHomeTest {};

// Read and written as one change: the first account and the list as the file holds them,
// and a refused account leaves the file as it was.
TEST_F(HouseholdFileTest, AChangeWritesWhatDiffersAndRefusesAsAWhole) {
    const auto Store = [](const THousehold& Now) {
        return ChangeSettings(
            [&Now](TRegistryFile& Reg) { WriteHousehold(Reg, Now, ReadHousehold(Reg)); });
    };
    ASSERT_EQ(Store(Three()), QString());
    EXPECT_EQ(ReadHousehold(TRegistryFile(SettingsFileName())), Three());
    EXPECT_EQ(QFileInfo(SettingsFileName() + ".lock").permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const QByteArray Before = ReadAll(SettingsFileName());
    ASSERT_EQ(Store(Three()), QString()); // nothing changed: nothing written
    EXPECT_EQ(ReadAll(SettingsFileName()), Before);
    THousehold Bad = Three();
    Bad.Further.push_back({" ana", "p", {}, {}});
    EXPECT_EQ(Store(Bad), AccountNameProblem(" ana"));
    EXPECT_EQ(ReadAll(SettingsFileName()), Before);
}

} // namespace
