/*
 * Keeps the accounts after the first one as numbered values in the settings file's Accounts
 * section, and joins them with the first account into one list. ReadFurtherAccounts decodes each
 * numbered pair and keeps what decodes. WriteFurtherAccounts first checks the whole list with
 * ProblemOf, then deletes every numbered value an old or new count could reach, and writes the
 * count and the entries anew. The Load, Save and Change functions run these on a freshly opened
 * file or inside ChangeSettings. ChangeFurtherAccounts re-reads the list under the lock, so a
 * change made meanwhile by another process stays.
 */
#include "FurtherAccounts.h"

#include <QSet>

#include <algorithm>

#include "DataPair.h"
#include "SettingsStore.h"
#include "UnitParams.h"

namespace {

const QString Section = QStringLiteral("Accounts");
constexpr int MostAccounts = MostFurtherAccounts;

// Joins a value name and its number: "User" and 3 give "User3".
QString Numbered(const char* Name, int N) {
    return QLatin1String(Name) + QString::number(N);
}

// Gives the first problem in list order: an empty name, then a repeated name (exact,
// case-sensitive QString equality), then whatever AccountProblem says. The count is checked only
// after every entry passes, so an overlong list of valid accounts reports the count.
QString ProblemOf(const std::vector<TAccountEntry>& Accounts) {
    QSet<QString> Seen;
    for (const TAccountEntry& A : Accounts) {
        if (A.Username.isEmpty())
            return QStringLiteral("An account needs a name.");
        if (Seen.contains(A.Username))
            return QStringLiteral("The account %1 is in the list twice.").arg(A.Username);
        Seen.insert(A.Username);
        // Only the name and password go into the TParamData, so Bandwidth and Package are never
        // checked here.
        TParamData Params;
        Params.Username = A.Username;
        Params.Password = A.Password;
        if (QString Problem = AccountProblem(Params); !Problem.isEmpty())
            return Problem;
    }
    if (Accounts.size() > MostAccounts)
        return QStringLiteral("At most %1 further accounts can be stored.").arg(MostAccounts);
    return {};
}

} // namespace

std::vector<TAccountEntry> ReadFurtherAccounts(const TRegistryFile& Reg) {
    std::vector<TAccountEntry> Accounts;
    try {
        // A negative or missing count reads as 0, and a count of 1000 reads as 64, which bounds
        // the loop below.
        const int Count =
            std::clamp(ReadIniInteger(Reg, Section, QStringLiteral("Count"), 0), 0, MostAccounts);
        for (int N = 1; N <= Count; ++N) {
            const TDataPair Plain =
                DecodeDataPair({ReadIniString(Reg, Section, Numbered("User", N), {}),
                                ReadIniString(Reg, Section, Numbered("Password", N), {})});
            // An entry that does not decode gives an empty name and is dropped, so the entries
            // after it move up one place in the returned list.
            if (Plain.First.isEmpty())
                continue;
            // Bandwidth and Package are kept exactly as stored, without trimming.
            Accounts.push_back({Plain.First, Plain.Second,
                                ReadIniString(Reg, Section, Numbered("Bandwidth", N), {}),
                                ReadIniString(Reg, Section, Numbered("Package", N), {})});
        }
    } catch (const TRegistryError&) {
        // What was read before the damaged value stays.
    }
    return Accounts;
}

void WriteFurtherAccounts(TRegistryFile& Reg, const std::vector<TAccountEntry>& Accounts) {
    // The check runs before Reg is touched, so a refused list throws with Reg unchanged.
    if (QString Problem = ProblemOf(Accounts); !Problem.isEmpty())
        throw TRegistryError(Problem);
    // DeleteValue takes the full key path rather than a section name, so the path is built here.
    const QString Key = SettingsKeyPath() + QLatin1Char('\\') + Section;
    int Before = 0;
    try {
        Before =
            std::clamp(ReadIniInteger(Reg, Section, QStringLiteral("Count"), 0), 0, MostAccounts);
    } catch (const TRegistryError&) {
        Before = MostAccounts; // a damaged count: every numbered value may be there
    }
    // Deleting up to the larger count removes stale entries when the list shrinks: going from 5
    // entries to 2 deletes User3 to User5 and their companions.
    for (int N = 1; N <= std::max(Before, static_cast<int>(Accounts.size())); ++N)
        for (const char* Name : {"User", "Password", "Bandwidth", "Package"})
            Reg.DeleteValue(Key, Numbered(Name, N));
    WriteIniInteger(Reg, Section, QStringLiteral("Count"),
                    static_cast<std::int32_t>(Accounts.size()));
    int N = 0;
    for (const TAccountEntry& A : Accounts) {
        ++N;
        // EncodeDataPair draws a new random key at each call, so rewriting even an unchanged
        // account changes its stored text.
        const TDataPair Stored = EncodeDataPair({A.Username, A.Password});
        WriteIniString(Reg, Section, Numbered("User", N), Stored.First);
        WriteIniString(Reg, Section, Numbered("Password", N), Stored.Second);
        WriteIniString(Reg, Section, Numbered("Bandwidth", N), A.Bandwidth);
        WriteIniString(Reg, Section, Numbered("Package", N), A.Package);
    }
}

std::vector<TAccountEntry> LoadFurtherAccounts() {
    return ReadFurtherAccounts(TRegistryFile(SettingsFileName()));
}

// Checked here so that a refused list never takes the settings lock; WriteFurtherAccounts checks
// again inside.
QString SaveFurtherAccounts(const std::vector<TAccountEntry>& Accounts) {
    if (QString Problem = ProblemOf(Accounts); !Problem.isEmpty())
        return Problem;
    return ChangeSettings([&Accounts](TRegistryFile& Reg) { WriteFurtherAccounts(Reg, Accounts); });
}

QString ChangeFurtherAccounts(const std::function<void(std::vector<TAccountEntry>&)>& Change) {
    return ChangeSettings([&Change](TRegistryFile& Reg) {
        // Change works on the decoded list. The write happens only when the list differs, because
        // re-encoding would change the document and make ChangeSettings save a file whose accounts
        // are the same.
        std::vector<TAccountEntry> Accounts = ReadFurtherAccounts(Reg);
        const std::vector<TAccountEntry> Before = Accounts;
        Change(Accounts);
        if (Accounts != Before)
            WriteFurtherAccounts(Reg, Accounts);
    });
}

// A missing value, one of the wrong type, or an unreadable file all give false.
bool LoadTrayPerAccount() {
    try {
        return ReadIniBool(TRegistryFile(SettingsFileName()), Section,
                           QStringLiteral("TrayPerAccount"), false);
    } catch (const TRegistryError&) {
        return false;
    }
}

QString SaveTrayPerAccount(bool On) {
    return ChangeSettings([On](TRegistryFile& Reg) {
        WriteIniBool(Reg, Section, QStringLiteral("TrayPerAccount"), On);
    });
}

// Matches on the exact name and replaces the whole entry, password included; a new entry goes at
// the end and the order is kept.
std::vector<TAccountEntry> WithAccount(std::vector<TAccountEntry> Accounts,
                                       const TAccountEntry& Account) {
    const auto Found = std::find_if(Accounts.begin(), Accounts.end(), [&Account](const auto& A) {
        return A.Username == Account.Username;
    });
    if (Found == Accounts.end())
        Accounts.push_back(Account);
    else
        *Found = Account;
    return Accounts;
}

std::vector<TAccountEntry> AllAccounts(const TParamData& First,
                                       const std::vector<TAccountEntry>& Further) {
    // Without a first name the result is empty, even when further accounts exist.
    if (First.Username.isEmpty())
        return {};
    std::vector<TAccountEntry> All{
        {First.Username, First.Password, First.Bandwidth, First.Package}};
    // Taken by value, so filling in the first account's tariff never alters Further. An entry with
    // the first account's name is skipped, but repeats within Further are kept.
    for (TAccountEntry A : Further) {
        if (A.Username == First.Username)
            continue;
        if (A.Bandwidth.isEmpty())
            A.Bandwidth = First.Bandwidth;
        if (A.Package.isEmpty())
            A.Package = First.Package;
        All.push_back(std::move(A));
    }
    return All;
}
