/*
 * Sends a real-time signal to the panel processes of this user. It scans /proc and first filters
 * each process by its comm name, compared against the panel names cut to the kernel's length. For
 * a match it opens a pidfd, then rereads status to confirm the name and that the real and
 * effective uids are this user's. The signal is then sent through that pidfd. TPanelSignal keeps
 * its offset and names under a mutex, and Publish copies them, so SetSettings from another thread
 * never races a send.
 */
#include "PanelSignal.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "FileIo.h"

namespace {

// The kernel stores a process name in 16 bytes including its terminating NUL, so 15 visible bytes
// remain.
constexpr qsizetype KernelNameLength = 15;

// One "Name:\tvalue" line of /proc/PID/status.
QByteArray Field(const QByteArray& Status, const QByteArray& Name) {
    for (const QByteArray& Line : Status.split('\n'))
        if (Line.startsWith(Name + ':'))
            return Line.mid(Name.size() + 1).trimmed();
    return {};
}

bool OwnUser(const QByteArray& Status) {
    // The Uid line lists real, effective, saved and filesystem ids, separated by tabs. Only the
    // first two must equal getuid(), so "1000\t1000\t1000\t1000" passes for user 1000.
    const QList<QByteArray> Ids = Field(Status, "Uid").split('\t');
    const QByteArray Me = QByteArray::number(getuid());
    return Ids.size() >= 2 && Ids[0] == Me && Ids[1] == Me;
}

// By the system calls themselves: Debian 12's <sys/pidfd.h> declares them without C linkage.
class TPidFd {
public:
    // If pidfd_open fails, for example because the process is gone, Fd is -1 and Valid is false.
    explicit TPidFd(pid_t Pid) : Fd(static_cast<int>(syscall(SYS_pidfd_open, Pid, 0))) {}
    ~TPidFd() {
        if (Fd >= 0)
            close(Fd);
    }
    TPidFd(const TPidFd&) = delete;
    TPidFd& operator=(const TPidFd&) = delete;
    bool Valid() const { return Fd >= 0; }
    bool Send(int Signal) const {
        // With null info and zero flags, this behaves like kill on the process the pidfd holds.
        return syscall(SYS_pidfd_send_signal, Fd, Signal, nullptr, 0) == 0;
    }

private:
    int Fd;
};

QByteArray ProcFile(pid_t Pid, const char* Name) {
    return ReadRegularFile(QStringLiteral("/proc/%1/%2").arg(Pid).arg(QLatin1String(Name)),
                           64 * 1024)
        .Bytes;
}

// Signals Pid when it is one of the named panels and this user's; an error, else empty.
QString SignalOne(pid_t Pid, int Signal, const QStringList& Names) {
    // Comparing comm is a cheap filter, so a pidfd is opened only for processes whose name already
    // matches.
    if (!Names.contains(QString::fromUtf8(ProcFile(Pid, "comm").trimmed())))
        return {};
    // Held before the process is looked at again: should it end and its pid be taken by
    // another meanwhile, the signal goes nowhere.
    const TPidFd Process(Pid);
    if (!Process.Valid())
        return {};
    const QByteArray Status = ProcFile(Pid, "status");
    const QString Name = QString::fromUtf8(Field(Status, "Name"));
    if (!Names.contains(Name) || !OwnUser(Status))
        return {};
    // ESRCH means the process ended after the pidfd was taken, so it is not reported as an error.
    if (!Process.Send(Signal) && errno != ESRCH)
        return QStringLiteral("%1 (pid %2): %3")
            .arg(Name)
            .arg(Pid)
            .arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
}

} // namespace

QString SignalPanels(int Offset, const QStringList& Names) {
    const int Signal = SIGRTMIN + Offset;
    // With the common SIGRTMIN 34 and SIGRTMAX 64, offsets 1 to 30 are valid and 31 is rejected.
    // Offset 0 is rejected as well.
    if (Offset < 1 || Signal > SIGRTMAX)
        return QStringLiteral("SIGRTMIN+%1 nije signal u stvarnom vremenu").arg(Offset);
    QStringList KernelNames;
    for (const QString& N : Names)
        KernelNames << QString::fromUtf8(N.toUtf8().left(KernelNameLength));
    QStringList Errors;
    const pid_t Self = getpid();
    for (const QString& Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool Number = false;
        const pid_t Pid = Entry.toInt(&Number);
        if (Number && Pid != Self)
            Errors << SignalOne(Pid, Signal, KernelNames);
    }
    // SignalOne returns an empty text for every unmatched process, and those are removed before
    // joining.
    Errors.removeAll(QString());
    return Errors.join(QStringLiteral("; "));
}

TPanelSignal::TPanelSignal(const TOutputSettings& Settings) {
    SetSettings(Settings);
}

void TPanelSignal::SetSettings(const TOutputSettings& Settings) {
    const std::lock_guard Lock(Guard);
    Offset = Settings.PanelSignal;
    const QString List = Settings.PanelProcesses.trimmed();
    // An empty list falls back to the defaults. simplified collapses runs of whitespace into
    // single spaces before the split.
    Names = (List.isEmpty() ? DefaultPanelProcesses : List)
                .simplified()
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString TPanelSignal::Name() const {
    return QStringLiteral("Signal ploči");
}

QString TPanelSignal::Publish(const TCheckOutcome&) {
    int Now = 0;
    QStringList To;
    {
        const std::lock_guard Lock(Guard);
        Now = Offset;
        To = Names;
    }
    // An offset of 0 turns the output off, and /proc is not scanned.
    return Now == 0 ? QString() : SignalPanels(Now, To);
}
