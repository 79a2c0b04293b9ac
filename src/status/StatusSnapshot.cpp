/*
 * Keeps composed statuses in a small file per key, so a later poll can answer without composing.
 * StoreSnapshot writes a header (the key, the history's change count, an expiry and a stamp for
 * each source file), then one section per status, each with a separator line before it.
 * SnapshotText writes each section as one escaped name=value line per field. FreshSnapshot reads
 * the header back and rejects the file on any mismatch with the key, the clock, a file's current
 * stamp or the history's current change count; only then does it parse the sections. Any unknown
 * or malformed line makes the whole snapshot count as absent rather than partly read.
 */
#include "StatusSnapshot.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>

namespace Status {

namespace {

// FromSnapshotText refuses any other first line, so a change to the field layout needs a new value
// here or older files would be misread.
constexpr const char* Format = "kavrilo-status 3";

// The file's own header line, checked separately from the format line of each status section.
constexpr const char* FileFormat = "kavrilo-snapshot 1";
// Separates the header from the first status and each status from the next.
constexpr const char* StatusFollows = "--";

struct TFinalize {
    void operator()(sqlite3_stmt* Statement) const { sqlite3_finalize(Statement); }
};
using TStatementPtr = std::unique_ptr<sqlite3_stmt, TFinalize>;

// A failed prepare leaves Statement null, so the returned pointer is empty and callers test it
// before stepping.
TStatementPtr Prepare(sqlite3* Db, const char* Sql) {
    sqlite3_stmt* Statement = nullptr;
    sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr);
    return TStatementPtr(Statement);
}

// One value a line: newlines and backslashes escaped.
std::string Escaped(const std::string& Text) {
    // For example, a, newline, b becomes a, backslash, n, b, and each backslash doubles, so no
    // value can hold a raw newline that would split its line.
    std::string Out;
    for (const char C : Text)
        Out += C == '\n' ? std::string("\\n") : C == '\\' ? std::string("\\\\") : std::string(1, C);
    return Out;
}

// Reverses Escaped: a backslash takes the next character, turning n into a newline and keeping any
// other character as it is; a lone trailing backslash is kept.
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

// std::to_chars without a format writes the shortest text that parses back to the same double, so
// a stored figure reads back exactly.
std::string Number(double Value) {
    char Buffer[64];
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
    return {Buffer, End};
}

// The whole text must be a number: "12x" and the empty string both fail.
template <typename T> bool Parse(const std::string& Text, T& Value) {
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Error == std::errc() && End == Text.data() + Text.size();
}

// Value is set only on success; on failure the caller rejects the whole status anyway.
template <typename T> bool ParseOptional(const std::string& Text, std::optional<T>& Value) {
    T Parsed{};
    if (!Parse(Text, Parsed))
        return false;
    Value = Parsed;
    return true;
}

// Collects name=value lines. An absent optional writes no line, so reading it back leaves the
// field absent.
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
    // Text stores the raw value and reports success; every text field accepts any value.
    const auto Text = [&](std::string& Field) { return Field = Value, true; };
    // The first projection field that is read creates the projection, so a status with no
    // projection lines keeps none.
    const auto Projection = [&]() -> TProjectionFields& {
        return S.Projection ? *S.Projection : S.Projection.emplace();
    };
    int Flag = 0;
    if (Name == "Account")
        return Text(S.Account);
    if (Name == "Month")
        return Text(S.Month);
    // Flags are integers, and any nonzero value reads as true.
    if (Name == "MonthFigures")
        return Parse(Value, Flag) && (S.MonthFigures = Flag != 0, true);
    if (Name == "PreviousMonthMB")
        return ParseOptional(Value, S.PreviousMonthMB);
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
    if (Name == "SuspectReason")
        return Text(S.SuspectReason);
    // Only values from 0 up to TClass::None's value are accepted before the cast.
    if (Name == "Settled")
        return Parse(Value, Flag) && Flag >= 0 && Flag <= static_cast<int>(TClass::None) &&
               (S.Settled = static_cast<TClass>(Flag), true);
    if (Name == "StaleAfterSeconds")
        return Parse(Value, S.StaleAfterSeconds);
    // Each Line entry appends, so report lines come back in the order they were written.
    if (Name == "Line")
        return S.ReportLines.push_back(Value), true;
    return false;
}

} // namespace

std::string SnapshotKey(const std::string& FullTool, const std::string& Account,
                        const std::string& TariffsFile) {
    // Each part with its length, so that no two command lines or environments meet.
    std::string Key;
    const auto Add = [&](const std::string& Part) {
        Key += std::to_string(Part.size()) + ':' + Part;
    };
    Add(FullTool);
    Add(Account);
    Add(TariffsFile);
    for (const char* Name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TZ", "LC_ALL",
                             "LC_NUMERIC", "LC_TIME", "LANG", "LANGUAGE"}) {
        const char* Value = std::getenv(Name);
        // An unset variable adds "0:" and a set but empty one adds "1:=", so the two give
        // different keys.
        Add(Value != nullptr ? "=" + std::string(Value) : std::string());
    }
    return Key;
}

// Uses the inode, the size and the modification time to the nanosecond, so a file replaced by a
// rename gets a new stamp even when its size and time match. A file that cannot be stat'ed stamps
// as "-", so the file appearing later also changes the stamp.
std::string FileStamp(const std::string& Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0)
        return "-";
    return std::to_string(Info.st_ino) + ' ' + std::to_string(Info.st_size) + ' ' +
           std::to_string(Info.st_mtim.tv_sec) + '.' + std::to_string(Info.st_mtim.tv_nsec);
}

// The format line comes first, and projection fields are written only when a projection exists.
std::string SnapshotText(const TStatus& S) {
    TWriter W;
    W.Put("Account", S.Account);
    W.Put("Month", S.Month);
    W.Put("MonthFigures", std::int64_t{S.MonthFigures ? 1 : 0});
    W.Put("PreviousMonthMB", S.PreviousMonthMB);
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
    W.Put("SuspectReason", S.SuspectReason);
    W.Put("Settled", std::int64_t{static_cast<int>(S.Settled)});
    W.Put("StaleAfterSeconds", S.StaleAfterSeconds);
    for (const std::string& Line : S.ReportLines)
        W.Put("Line", Line);
    return std::string(Format) + '\n' + W.Text();
}

// A line without '=', or one that Read refuses, fails the whole status; a text with only the
// format line gives a default TStatus.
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

namespace {

// Only absolute values of these variables count; a relative or unset one falls through to the next
// choice.
std::string Folder() {
    const auto Absolute = [](const char* Name) -> std::string {
        const char* Value = std::getenv(Name);
        return Value != nullptr && Value[0] == '/' ? Value : "";
    };
    if (const std::string Runtime = Absolute("XDG_RUNTIME_DIR"); !Runtime.empty())
        return Runtime + "/kavrilo";
    if (const std::string Cache = Absolute("XDG_CACHE_HOME"); !Cache.empty())
        return Cache + "/kavrilo";
    return Absolute("HOME") + "/.cache/kavrilo";
}

// FNV-1a: a name of fixed length for a key of any length.
std::string Hash(const std::string& Text) {
    std::uint64_t H = 14695981039346656037ULL;
    for (const char C : Text) {
        H ^= static_cast<unsigned char>(C);
        H *= 1099511628211ULL;
    }
    char Name[17];
    // The hash is zero-padded to 16 hex digits. Two keys with the same hash share one file, and
    // FreshSnapshot tells them apart by the stored Key.
    std::snprintf(Name, sizeof Name, "%016llx", static_cast<unsigned long long>(H));
    return Name;
}

// Writes to a temporary file beside Path, then renames it over Path, so a reader sees either the
// old file or the new one whole. The process id in the temporary's name keeps two writers from
// sharing one.
bool WriteWhole(const std::string& Path, const std::string& Text) {
    const std::string Temporary = Path + ".tmp-" + std::to_string(::getpid());
    // O_NOFOLLOW refuses a symbolic link at the temporary's path, and mode 0600 gives access to
    // the owner only.
    const int Fd =
        ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0)
        return false;
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Wrote = ::write(Fd, Text.data() + Done, Text.size() - Done);
        // A write error or a write of zero bytes stops the loop; Done then falls short and the
        // temporary file is removed.
        if (Wrote <= 0)
            break;
        Done += static_cast<std::size_t>(Wrote);
    }
    const bool Written = ::close(Fd) == 0 && Done == Text.size();
    if (Written && ::rename(Temporary.c_str(), Path.c_str()) == 0)
        return true;
    ::unlink(Temporary.c_str());
    return false;
}

// Gives nothing for a missing or unopenable file or a read error.
std::optional<std::string> ReadSmall(const std::string& Path) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (Fd < 0)
        return std::nullopt;
    std::string Text;
    char Buffer[4096];
    ssize_t Got = 0;
    // A snapshot is a few kilobytes; anything far larger is not one of ours.
    while ((Got = ::read(Fd, Buffer, sizeof Buffer)) > 0 && Text.size() < (1u << 20))
        Text.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Fd);
    // Got is 0 only at the end of the file. A read error leaves it negative, and a file past 1 MiB
    // stops the loop with Got still positive, so both give nothing.
    return Got == 0 ? std::optional(Text) : std::nullopt;
}

// "-" stands for no history file, so stored and current counts can be compared as text.
std::string ChangesText(const std::optional<std::int64_t>& Changes) {
    return Changes ? std::to_string(*Changes) : "-";
}

} // namespace

std::string SnapshotFile(const std::string& Key) {
    return Folder() + "/status-" + Hash(Key);
}

void StoreSnapshot(const TSnapshot& Snapshot) {
    // Folder() starts with a slash, so the search below begins past it: for /a/b/c the loop makes
    // /a, then /a/b, then the whole path, where find returns npos and the loop ends.
    const std::string Dir = Folder();
    // The folders on the way, as `mkdir -p` would, each private when it is new.
    for (std::size_t Slash = Dir.find('/', 1);; Slash = Dir.find('/', Slash + 1)) {
        const std::string Part = Dir.substr(0, Slash);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (Slash == std::string::npos)
            break;
    }
    // Header lines come first, then each status after its separator line; key and file entries are
    // escaped so that a newline inside them cannot break the line layout.
    std::string Text = std::string(FileFormat) + '\n';
    Text += "Key=" + Escaped(Snapshot.Key) + '\n';
    Text += "Changes=" + ChangesText(Snapshot.Changes) + '\n';
    Text += "Expires=" + std::to_string(Snapshot.ExpiresUnix) + '\n';
    // Each source file is stored with the stamp it has now, separated from its path by a tab.
    for (const std::string& File : Snapshot.Files)
        Text += "File=" + Escaped(File + '\t' + FileStamp(File)) + '\n';
    for (const TStatus& S : Snapshot.Composed)
        Text += std::string(StatusFollows) + '\n' + SnapshotText(S);
    WriteWhole(SnapshotFile(Snapshot.Key), Text);
}

// Checks run cheapest first: the header's key, expiry and file stamps, then the history's change
// count, which opens the database, and only then the statuses.
std::optional<std::vector<TStatus>> FreshSnapshot(const std::string& Key,
                                                  const std::string& HistoryFile,
                                                  std::int64_t NowUnix, int LockWaitMs) {
    const auto Text = ReadSmall(SnapshotFile(Key));
    if (!Text)
        return std::nullopt;
    std::istringstream In(*Text);
    std::string Line;
    if (!std::getline(In, Line) || Line != FileFormat)
        return std::nullopt;
    std::optional<std::string> StoredChanges;
    // Expired starts true, so a header with no Expires line, or one that cannot be parsed, is
    // never fresh.
    bool KeyMatches = false, Expired = true;
    // Header lines run up to the first separator, and any name not known here rejects the
    // snapshot.
    while (std::getline(In, Line) && Line != StatusFollows) {
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string::npos)
            return std::nullopt;
        const std::string Name = Line.substr(0, Equals);
        const std::string Value = Unescaped(Line.substr(Equals + 1));
        std::int64_t Expires = 0;
        if (Name == "Key") {
            // Two keys with the same hash land in one file; this comparison tells them apart.
            KeyMatches = Value == Key;
        } else if (Name == "Changes") {
            StoredChanges = Value;
        } else if (Name == "Expires") {
            // At exactly the expiry second the snapshot already counts as stale.
            Expired = !Parse(Value, Expires) || NowUnix >= Expires;
        } else if (Name == "File") {
            // A file whose stamp differs from the stored one, including one that has since
            // appeared or vanished, rejects the snapshot.
            const std::size_t Tab = Value.find('\t');
            if (Tab == std::string::npos ||
                FileStamp(Value.substr(0, Tab)) != Value.substr(Tab + 1))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Line equals the separator only when the loop stopped at one, so a file with a header and no
    // status is never fresh.
    if (!KeyMatches || Expired || !StoredChanges || Line != StatusFollows)
        return std::nullopt;
    bool Failed = false;
    // Failed is read only after this call, which leaves it false when the history file does not
    // exist.
    const auto Changes = HistoryChanges(HistoryFile, LockWaitMs, Failed);
    if (Failed || ChangesText(Changes) != *StoredChanges)
        return std::nullopt;
    std::vector<TStatus> All;
    // Each pass collects lines up to the next separator or the end of the text; reaching the end
    // clears More after the last section.
    for (bool More = true; More;) {
        std::string One;
        while ((More = static_cast<bool>(std::getline(In, Line))) && Line != StatusFollows)
            One += Line + '\n';
        auto S = FromSnapshotText(One);
        if (!S)
            return std::nullopt;
        All.push_back(std::move(*S));
    }
    return All;
}

std::optional<std::int64_t> HistoryChanges(const std::string& HistoryFile, int LockWaitMs,
                                           bool& Failed) {
    struct stat Info {};
    // Only a file that does not exist gives no count with Failed untouched; any other stat error
    // goes on to the open, which then decides.
    if (::stat(HistoryFile.c_str(), &Info) != 0 && errno == ENOENT)
        return std::nullopt;
    sqlite3* Db = nullptr;
    // Read-write without create, as the full tool's read: a missing -shm may need rebuilding.
    // Nothing is written: one read of one number.
    Failed = true;
    if (sqlite3_open_v2(HistoryFile.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed on
        // this path too.
        sqlite3_close(Db);
        return std::nullopt;
    }
    // The step waits up to LockWaitMs on a locked database before it gives up.
    sqlite3_busy_timeout(Db, LockWaitMs);
    std::optional<std::int64_t> Changes;
    // The count is read from row 1 of check_changes; a missing table or row leaves Failed set.
    if (const TStatementPtr Get = Prepare(Db, "SELECT n FROM check_changes WHERE id = 1");
        Get && sqlite3_step(Get.get()) == SQLITE_ROW) {
        Changes = sqlite3_column_int64(Get.get(), 0);
        Failed = false;
    }
    sqlite3_close(Db);
    return Changes;
}

} // namespace Status
