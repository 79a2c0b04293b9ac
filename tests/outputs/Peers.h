#pragma once
// The real programs the outputs talk to, started by a test on 127.0.0.1 with free ports and
// temporary folders: a process that ends with the test, a free port, a socket that listens
// and never answers, one that drops its clients, one that cuts a connection before its end,
// and a plain HTTP GET.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

int FreePort();
// Whether something accepts connections on Port within Seconds.
bool WaitForPort(int Port, int Seconds = 20);
// The body of an HTTP GET, nothing when it failed.
std::optional<std::string> HttpGet(const std::string& Url);
// Runs Program to its end; its standard output, nothing when it failed (its error printed).
std::optional<QByteArray> RunToEnd(const QString& Program, const QStringList& Arguments,
                                   int Seconds = 30);

class TPeer {
public:
    TPeer(const QString& Program, const QStringList& Arguments);
    ~TPeer();
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;
    bool Running() const { return Process.state() == QProcess::Running; }
    QString Output(); // what it said so far, for a failure's message
    // Whether it says Text within Milliseconds (or said it before).
    bool WaitFor(const QString& Text, int Milliseconds = 10000);

private:
    QProcess Process;
    QString Said;
};

// Accepts every connection and closes it at once, as a broker that drops its clients.
class TDroppingListener {
public:
    TDroppingListener();
    ~TDroppingListener();
    TDroppingListener(const TDroppingListener&) = delete;
    TDroppingListener& operator=(const TDroppingListener&) = delete;
    int Port() const { return Port_; }

private:
    int Fd = -1;
    int Port_ = 0;
    std::thread Acceptor;
};

// Accepts connections in the kernel's backlog but never reads or answers: a broker that hangs.
class TSilentListener {
public:
    TSilentListener();
    ~TSilentListener();
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;
    int Port() const { return Port_; }

private:
    int Fd = -1;
    int Port_ = 0;
};

// Passes MQTT connections on to a broker on 127.0.0.1, one at a time, and cuts both sides
// where a client says DISCONNECT, without passing it on: a connection the network loses after
// everything else was sent and acknowledged.
class TCuttingProxy {
public:
    explicit TCuttingProxy(int BrokerPort);
    ~TCuttingProxy();
    TCuttingProxy(const TCuttingProxy&) = delete;
    TCuttingProxy& operator=(const TCuttingProxy&) = delete;
    int Port() const { return Port_; }
    // Whether a connection was cut, waiting up to Milliseconds for it.
    bool WaitForCut(int Milliseconds = 10000) const;

private:
    void Pass(int Client) const;

    int Fd = -1;
    int Port_ = 0;
    int BrokerPort;
    mutable std::atomic<bool> Cut{false};
    std::thread Acceptor;
};
