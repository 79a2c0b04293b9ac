#include "Peers.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

int BoundSocket(int& Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr*>(&Address), Size) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
        return -1;
    Port = ntohs(Address.sin_port);
    return Fd;
}

// A connected socket, or -1.
int ConnectTo(int Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(Port));
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
        close(Fd);
        return -1;
    }
    return Fd;
}

bool Connects(int Port) {
    const int Fd = ConnectTo(Port);
    if (Fd >= 0)
        close(Fd);
    return Fd >= 0;
}

bool SendAll(int Fd, const char* Data, std::size_t Size) {
    while (Size > 0) {
        const ssize_t Sent = send(Fd, Data, Size, MSG_NOSIGNAL);
        if (Sent <= 0)
            return false;
        Data += Sent;
        Size -= static_cast<std::size_t>(Sent);
    }
    return true;
}

// The length of the MQTT control packet at the start of Buffer, or 0 while it is incomplete.
std::size_t PacketSize(const std::string& Buffer) {
    std::size_t Remaining = 0;
    for (std::size_t I = 1; I < 5 && I < Buffer.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Buffer[I]);
        Remaining |= static_cast<std::size_t>(Byte & 0x7F) << (7 * (I - 1));
        if ((Byte & 0x80) == 0)
            return Buffer.size() >= I + 1 + Remaining ? I + 1 + Remaining : 0;
    }
    return 0;
}

std::size_t Append(char* Data, std::size_t Size, std::size_t Count, void* Body) {
    static_cast<std::string*>(Body)->append(Data, Size * Count);
    return Size * Count;
}

} // namespace

int FreePort() {
    int Port = 0;
    const int Fd = BoundSocket(Port);
    if (Fd >= 0)
        close(Fd);
    return Port;
}

bool WaitForPort(int Port, int Seconds) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Connects(Port)) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::optional<std::string> HttpGet(const std::string& Url) {
    CURL* Curl = curl_easy_init();
    std::string Body;
    curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Body);
    curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(Curl, CURLOPT_FAILONERROR, 1L);
    const CURLcode Code = curl_easy_perform(Curl);
    curl_easy_cleanup(Curl);
    if (Code != CURLE_OK)
        return std::nullopt;
    return Body;
}

std::optional<QByteArray> RunToEnd(const QString& Program, const QStringList& Arguments,
                                   int Seconds) {
    QProcess Process;
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(Seconds * 1000) || Process.exitStatus() != QProcess::NormalExit ||
        Process.exitCode() != 0) {
        std::cerr << Program.toStdString() << ": " << Process.readAllStandardError().toStdString()
                  << Process.errorString().toStdString() << '\n';
        Process.kill();
        Process.waitForFinished();
        return std::nullopt;
    }
    return Process.readAllStandardOutput();
}

TPeer::TPeer(const QString& Program, const QStringList& Arguments) {
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(Program, Arguments);
    Process.waitForStarted();
}

TPeer::~TPeer() {
    Process.terminate();
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished();
    }
}

QString TPeer::Output() {
    Said += QString::fromUtf8(Process.readAll());
    return Said;
}

bool TPeer::WaitFor(const QString& Text, int Milliseconds) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (!Output().contains(Text)) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        Process.waitForReadyRead(50);
    }
    return true;
}

TDroppingListener::TDroppingListener() {
    Fd = BoundSocket(Port_);
    if (Fd < 0 || listen(Fd, 8) != 0)
        return;
    Acceptor = std::thread([Listening = Fd] {
        for (int Client; (Client = accept(Listening, nullptr, nullptr)) >= 0;)
            close(Client);
    });
}

TDroppingListener::~TDroppingListener() {
    if (Fd >= 0) {
        shutdown(Fd, SHUT_RDWR); // ends the accept the thread waits in
        if (Acceptor.joinable())
            Acceptor.join();
        close(Fd);
    }
}

TSilentListener::TSilentListener() {
    Fd = BoundSocket(Port_);
    if (Fd >= 0)
        listen(Fd, 8);
}

TSilentListener::~TSilentListener() {
    if (Fd >= 0)
        close(Fd);
}

TCuttingProxy::TCuttingProxy(int BrokerPort) : BrokerPort(BrokerPort) {
    Fd = BoundSocket(Port_);
    if (Fd < 0 || listen(Fd, 8) != 0)
        return;
    Acceptor = std::thread([this] {
        for (int Client; (Client = accept(Fd, nullptr, nullptr)) >= 0;)
            Pass(Client);
    });
}

TCuttingProxy::~TCuttingProxy() {
    if (Fd >= 0) {
        shutdown(Fd, SHUT_RDWR);
        if (Acceptor.joinable())
            Acceptor.join();
        close(Fd);
    }
}

bool TCuttingProxy::WaitForCut(int Milliseconds) const {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (!Cut) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TCuttingProxy::Pass(int Client) const {
    constexpr unsigned char Disconnect = 0xE0;
    const int Broker = ConnectTo(BrokerPort);
    std::string FromClient;
    for (bool Open = Broker >= 0; Open;) {
        pollfd Both[] = {{Client, POLLIN, 0}, {Broker, POLLIN, 0}};
        if (poll(Both, 2, 10000) <= 0)
            break;
        char Data[4096];
        if (Both[1].revents != 0) {
            const ssize_t Read = recv(Broker, Data, sizeof Data, 0);
            Open = Read > 0 && SendAll(Client, Data, static_cast<std::size_t>(Read));
        }
        if (Open && Both[0].revents != 0) {
            const ssize_t Read = recv(Client, Data, sizeof Data, 0);
            Open = Read > 0;
            if (Open)
                FromClient.append(Data, static_cast<std::size_t>(Read));
            for (std::size_t Size; Open && (Size = PacketSize(FromClient)) > 0;) {
                if ((static_cast<unsigned char>(FromClient[0]) & 0xF0) == Disconnect) {
                    Cut = true;
                    Open = false;
                    break;
                }
                Open = SendAll(Broker, FromClient.data(), Size);
                FromClient.erase(0, Size);
            }
        }
    }
    if (Broker >= 0)
        close(Broker);
    close(Client);
}
