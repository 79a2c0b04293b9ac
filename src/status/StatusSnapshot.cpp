#include "StatusSnapshot.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace Status {

namespace {

constexpr const char* Format = "kavrilo-status 1";

const char* CreateTable = "CREATE TABLE IF NOT EXISTS status_cache (key TEXT PRIMARY KEY, "
                          "checks_through INTEGER NOT NULL, files TEXT NOT NULL, "
                          "snapshot TEXT NOT NULL)";

struct TFinalize {
    void operator()(sqlite3_stmt* Statement) const { sqlite3_finalize(Statement); }
};
using TStatementPtr = std::unique_ptr<sqlite3_stmt, TFinalize>;

TStatementPtr Prepare(sqlite3* Db, const char* Sql) {
    sqlite3_stmt* Statement = nullptr;
    sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr);
    return TStatementPtr(Statement);
}

std::string ColumnText(sqlite3_stmt* Statement, int Column) {
    const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    return Text != nullptr
               ? std::string(Text,
                             static_cast<std::size_t>(sqlite3_column_bytes(Statement, Column)))
               : std::string();
}

void Bind(sqlite3_stmt* Statement, int Index, const std::string& Text) {
    sqlite3_bind_text(Statement, Index, Text.data(), static_cast<int>(Text.size()),
                      SQLITE_TRANSIENT);
}

// One value a line: newlines and backslashes escaped.
std::string Escaped(const std::string& Text) {
    std::string Out;
    for (const char C : Text)
        Out += C == '\n' ? std::string("\\n") : C == '\\' ? std::string("\\\\") : std::string(1, C);
    return Out;
}

std::string Unescaped(const std::string& Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\\' && I + 1 < Text.size()) {
            ++I;
            Out += Text[I] == 'n' ? '\n' : Text[I];
        } else {
            Out += Text[I];
        }
    }
    return Out;
}

std::string Number(double Value) {
    char Buffer[64];
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
    return {Buffer, End};
}

template <typename T> bool Parse(const std::string& Text, T& Value) {
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Error == std::errc() && End == Text.data() + Text.size();
}

template <typename T> bool ParseOptional(const std::string& Text, std::optional<T>& Value) {
    T Parsed{};
    if (!Parse(Text, Parsed))
        return false;
    Value = Parsed;
    return true;
}

class TWriter {
public:
    void Put(const char* Name, const std::string& Value) {
        Out << Name << '=' << Escaped(Value) << '\n';
    }
    void Put(const char* Name, double Value) { Put(Name, Number(Value)); }
    void Put(const char* Name, std::int64_t Value) { Put(Name, std::to_string(Value)); }
    template <typename T> void Put(const char* Name, const std::optional<T>& Value) {
        if (Value)
            Put(Name, *Value);
    }
    std::string Text() const { return Out.str(); }

private:
    std::ostringstream Out;
};

// Every field by name; false for a name or value that is not ours.
bool Read(TStatus& S, const std::string& Name, const std::string& Value) {
    const auto Text = [&](std::string& Field) { return Field = Value, true; };
    const auto Projection = [&]() -> TProjectionFields& {
        return S.Projection ? *S.Projection : S.Projection.emplace();
    };
    int Flag = 0;
    if (Name == "Account")
        return Text(S.Account);
    if (Name == "LastCheckUnix")
        return ParseOptional(Value, S.LastCheckUnix);
    if (Name == "LastCheckAt")
        return Text(S.LastCheckAt);
    if (Name == "LastCheckSuccess")
        return Parse(Value, Flag) && (S.LastCheckSuccess = Flag != 0, true);
    if (Name == "LastCheckError")
        return Text(S.LastCheckError);
    if (Name == "LastSuccessUnix")
        return ParseOptional(Value, S.LastSuccessUnix);
    if (Name == "LastSuccessAt")
        return Text(S.LastSuccessAt);
    if (Name == "DownloadMB")
        return Parse(Value, S.DownloadMB);
    if (Name == "UploadMB")
        return Parse(Value, S.UploadMB);
    if (Name == "IncludedMB")
        return ParseOptional(Value, S.IncludedMB);
    if (Name == "SharePercent")
        return ParseOptional(Value, S.SharePercent);
    if (Name == "MonthEndMB")
        return Parse(Value, Projection().MonthEndMB);
    if (Name == "MonthEndBill")
        return ParseOptional(Value, Projection().MonthEndBill);
    if (Name == "RateMBPerDay")
        return Parse(Value, Projection().RateMBPerDay);
    if (Name == "LimitCrossing")
        return Text(Projection().LimitCrossing);
    if (Name == "DailyBudgetMB")
        return ParseOptional(Value, Projection().DailyBudgetMB);
    if (Name == "TodayDate")
        return Text(S.TodayDate);
    if (Name == "TodayMB")
        return Parse(Value, S.TodayMB);
    if (Name == "Settled")
        return Parse(Value, Flag) && Flag >= 0 && Flag <= static_cast<int>(TClass::None) &&
               (S.Settled = static_cast<TClass>(Flag), true);
    if (Name == "StaleAfterSeconds")
        return Parse(Value, S.StaleAfterSeconds);
    if (Name == "Line")
        return S.ReportLines.push_back(Value), true;
    return false;
}

} // namespace

std::string SnapshotKey(const std::string& Account, const std::string& TariffsFile) {
    // Each part with its length, so that no two command lines or environments meet.
    std::string Key;
    const auto Add = [&](const std::string& Part) {
        Key += std::to_string(Part.size()) + ':' + Part;
    };
    Add(Account);
    Add(TariffsFile);
    for (const char* Name :
         {"HOME", "XDG_CONFIG_HOME", "TZ", "LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LANGUAGE"}) {
        const char* Value = std::getenv(Name);
        Add(Value != nullptr ? "=" + std::string(Value) : std::string());
    }
    return Key;
}

std::string FileStamp(const std::string& Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0)
        return "-";
    return std::to_string(Info.st_ino) + ' ' + std::to_string(Info.st_size) + ' ' +
           std::to_string(Info.st_mtim.tv_sec) + '.' + std::to_string(Info.st_mtim.tv_nsec);
}

std::string SnapshotText(const TStatus& S) {
    TWriter W;
    W.Put("Account", S.Account);
    W.Put("LastCheckUnix", S.LastCheckUnix);
    W.Put("LastCheckAt", S.LastCheckAt);
    W.Put("LastCheckSuccess", std::int64_t{S.LastCheckSuccess ? 1 : 0});
    W.Put("LastCheckError", S.LastCheckError);
    W.Put("LastSuccessUnix", S.LastSuccessUnix);
    W.Put("LastSuccessAt", S.LastSuccessAt);
    W.Put("DownloadMB", S.DownloadMB);
    W.Put("UploadMB", S.UploadMB);
    W.Put("IncludedMB", S.IncludedMB);
    W.Put("SharePercent", S.SharePercent);
    if (S.Projection) {
        W.Put("MonthEndMB", S.Projection->MonthEndMB);
        W.Put("MonthEndBill", S.Projection->MonthEndBill);
        W.Put("RateMBPerDay", S.Projection->RateMBPerDay);
        W.Put("LimitCrossing", S.Projection->LimitCrossing);
        W.Put("DailyBudgetMB", S.Projection->DailyBudgetMB);
    }
    W.Put("TodayDate", S.TodayDate);
    W.Put("TodayMB", S.TodayMB);
    W.Put("Settled", std::int64_t{static_cast<int>(S.Settled)});
    W.Put("StaleAfterSeconds", S.StaleAfterSeconds);
    for (const std::string& Line : S.ReportLines)
        W.Put("Line", Line);
    return std::string(Format) + '\n' + W.Text();
}

std::optional<TStatus> FromSnapshotText(const std::string& Text) {
    std::istringstream In(Text);
    std::string Line;
    if (!std::getline(In, Line) || Line != Format)
        return std::nullopt;
    TStatus S;
    while (std::getline(In, Line)) {
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string::npos ||
            !Read(S, Line.substr(0, Equals), Unescaped(Line.substr(Equals + 1))))
            return std::nullopt;
    }
    return S;
}

std::int64_t ChecksThrough(sqlite3* Db) {
    const TStatementPtr Max = Prepare(Db, "SELECT max(id) FROM checks");
    return Max && sqlite3_step(Max.get()) == SQLITE_ROW ? sqlite3_column_int64(Max.get(), 0) : 0;
}

void StoreSnapshot(sqlite3* Db, const TSnapshot& Snapshot) {
    sqlite3_busy_timeout(Db, 0);
    if (sqlite3_exec(Db, CreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    std::string Files;
    for (const std::string& File : Snapshot.Files)
        Files += File + '\t' + FileStamp(File) + '\n';
    const TStatementPtr Put =
        Prepare(Db, "INSERT OR REPLACE INTO status_cache (key, "
                    "checks_through, files, snapshot) VALUES (?1, ?2, ?3, ?4)");
    if (!Put)
        return;
    Bind(Put.get(), 1, Snapshot.Key);
    sqlite3_bind_int64(Put.get(), 2, Snapshot.ChecksThrough);
    Bind(Put.get(), 3, Files);
    Bind(Put.get(), 4, SnapshotText(Snapshot.Composed));
    sqlite3_step(Put.get());
}

std::optional<TStatus> FreshSnapshot(sqlite3* Db, const std::string& Key) {
    const TStatementPtr Get =
        Prepare(Db, "SELECT checks_through, files, snapshot FROM status_cache WHERE key = ?1");
    if (!Get)
        return std::nullopt;
    Bind(Get.get(), 1, Key);
    if (sqlite3_step(Get.get()) != SQLITE_ROW ||
        sqlite3_column_int64(Get.get(), 0) != ChecksThrough(Db))
        return std::nullopt;
    std::istringstream Files(ColumnText(Get.get(), 1));
    std::string Line;
    while (std::getline(Files, Line)) {
        const std::size_t Tab = Line.find('\t');
        if (Tab == std::string::npos || FileStamp(Line.substr(0, Tab)) != Line.substr(Tab + 1))
            return std::nullopt;
    }
    return FromSnapshotText(ColumnText(Get.get(), 2));
}

} // namespace Status
