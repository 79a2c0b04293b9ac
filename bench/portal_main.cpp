// The test portal as a program of its own, for benchmarks that run the real executables.
// Prints "<base address> <CA file>" on the first line of standard output, then serves on
// 127.0.0.1 until SIGTERM or SIGINT. With --listing FILE it serves that file as the listing.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "TestPortal.h"

int main(int argc, char** argv) {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    if (argc == 3 && std::string(argv[1]) == "--listing") {
        std::ifstream File(argv[2], std::ios::binary);
        if (!File) {
            std::cerr << "kavrilo_bench_portal: cannot read " << argv[2] << '\n';
            return 1;
        }
        Config.Listing.assign(std::istreambuf_iterator<char>(File), {});
    } else if (argc != 1) {
        std::cerr << "usage: kavrilo_bench_portal [--listing FILE]\n";
        return 2;
    }
    // Blocked before the server threads start, so that only sigwait below takes them.
    sigset_t Stop;
    sigemptyset(&Stop);
    sigaddset(&Stop, SIGTERM);
    sigaddset(&Stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &Stop, nullptr);

    const TTestPortal Portal(std::move(Config));
    std::cout << Portal.BaseAddress() << ' ' << Portal.CAFile() << std::endl;
    int Signal = 0;
    sigwait(&Stop, &Signal);
    return 0;
}
