// kavrilo-check as installed: a panel polls `--status` every few seconds, so that one path
// answers here from the status snapshot beside the history, loading nothing but SQLite. Every
// other command line, and a status whose snapshot is missing or stale, goes on to the full
// tool (kavrilo-check-full, which links Qt, the keyring and libcurl) with the same arguments.

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "StatusSnapshot.h"

namespace {

// How long a poll waits for a writer that holds the history, at most.
constexpr int LockWaitMs = 150;

struct TStatusRequest {
    std::string Account, TariffsFile;
    Status::TForm Form = Status::TForm::Line;
    bool All = false;
};

// Only the plain forms, each option once and every value a separate word: anything the full
// tool's parser might read otherwise goes to it, so that both always answer alike.
std::optional<TStatusRequest> StatusRequest(int argc, char** argv) {
    TStatusRequest Request;
    bool Status = false, Json = false, Waybar = false, Account = false, Tariffs = false;
    for (int I = 1; I < argc; ++I) {
        const std::string_view Word = argv[I];
        const auto Once = [](bool& Seen) { return !std::exchange(Seen, true); };
        const auto Value = [&](std::string& Into, bool& Seen) {
            if (!Once(Seen) || I + 1 >= argc || argv[I + 1][0] == '-' || argv[I + 1][0] == 0)
                return false;
            Into = argv[++I];
            return true;
        };
        const bool Fine = Word == "--status"    ? Once(Status)
                          : Word == "--json"    ? Once(Json)
                          : Word == "--waybar"  ? Once(Waybar)
                          : Word == "--all"     ? Once(Request.All)
                          : Word == "--user"    ? Value(Request.Account, Account)
                          : Word == "--tariffs" ? Value(Request.TariffsFile, Tariffs)
                                                : false;
        if (!Fine)
            return std::nullopt;
    }
    if (!Status || (Json && Waybar) || (Request.All && Account))
        return std::nullopt;
    Request.Form = Json     ? Status::TForm::Json
                   : Waybar ? Status::TForm::Waybar
                            : Status::TForm::Line;
    return Request;
}

// As the full tool finds it: $XDG_STATE_HOME/kavrilo/history.sqlite3, ~/.local/state when
// unset or relative.
std::string HistoryFile() {
    const char* State = std::getenv("XDG_STATE_HOME");
    const char* Home = std::getenv("HOME");
    const std::string Base = State != nullptr && State[0] == '/' ? State
                             : Home != nullptr ? std::string(Home) + "/.local/state"
                                               : std::string();
    return Base + "/kavrilo/history.sqlite3";
}

std::string LocalDay(std::time_t Now) {
    std::tm Local{};
    localtime_r(&Now, &Local);
    char Day[16];
    std::strftime(Day, sizeof Day, "%Y-%m-%d", &Local);
    return Day;
}

// Beside this program in a build tree; in the library-executable folder once installed.
std::string FullTool() {
    char Self[PATH_MAX];
    const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
    const std::string Folder =
        Length > 0 ? std::string(Self, static_cast<std::size_t>(Length)) : std::string();
    const std::string Dir = Folder.substr(0, Folder.rfind('/') + 1);
    for (const std::string& Candidate :
         {Dir + "kavrilo-check-full", Dir + KAVRILO_FULL_TOOL_FROM_BINDIR})
        if (access(Candidate.c_str(), X_OK) == 0)
            return Candidate;
    return Dir + KAVRILO_FULL_TOOL_FROM_BINDIR;
}

// The full tool's own file, as it names itself in the snapshot's key.
std::string Resolved(const std::string& Path) {
    char Real[PATH_MAX];
    return realpath(Path.c_str(), Real) != nullptr ? std::string(Real) : Path;
}

std::optional<int> AnswerFromSnapshot(const TStatusRequest& Request, const std::string& Full) {
    const std::time_t Now = std::time(nullptr);
    const auto Composed = Status::FreshSnapshot(
        Status::SnapshotKey(Resolved(Full), Request.All ? Status::AllAccountsKey : Request.Account,
                            Request.TariffsFile),
        HistoryFile(), Now, LockWaitMs);
    if (!Composed || Composed->empty() || (!Request.All && Composed->size() != 1))
        return std::nullopt;
    std::vector<Status::TStatus> All;
    for (const Status::TStatus& S : *Composed)
        All.push_back(Status::AtMoment(S, Now, LocalDay(Now)));
    if (Request.All) {
        std::cout << Status::WrittenAll(All, Request.Form) << '\n' << std::flush;
        return std::cout ? Status::ExitStatusAll(All, Request.Form) : 1;
    }
    std::cout << Status::Written(All.front(), Request.Form) << '\n' << std::flush;
    return std::cout ? Status::ExitStatus(All.front(), Request.Form) : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string Full = FullTool();
    if (const auto Request = StatusRequest(argc, argv))
        if (const auto Exit = AnswerFromSnapshot(*Request, Full))
            return *Exit;
    execv(Full.c_str(), argv);
    std::cerr << "kavrilo-check: " << Full << ": " << std::strerror(errno) << '\n';
    return 1;
}
