#include "Peers.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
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

bool Connects(int Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(Port));
    const bool Done = connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Fd);
    return Done;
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
    return QString::fromUtf8(Process.readAll());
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
