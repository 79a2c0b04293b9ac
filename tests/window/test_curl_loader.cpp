// The tray program's libcurl loader, linked as the program links it (the loader in place of
// libcurl, as-needed): libcurl is not in the process until the first check, and a check
// through the loader is the same good check.

#include <link.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TestPortal.h"
#include "UnitThreadKavrilo.h"

namespace {

bool LibcurlLoaded() {
    bool Found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void* Data) {
            if (Info->dlpi_name != nullptr &&
                std::strstr(Info->dlpi_name, "/libcurl.so") != nullptr)
                *static_cast<bool*>(Data) = true;
            return 0;
        },
        &Found);
    return Found;
}

} // namespace

TEST(CurlLoader, LibcurlComesWithTheFirstCheckAndTheCheckSucceeds) {
    ASSERT_FALSE(LibcurlLoaded()) << "libcurl was loaded at start-up";

    TTestPortal Portal;
    auto Worker = std::make_unique<TThreadKavrilo>();
    Worker->PortalAddress = QString::fromStdString(Portal.BaseAddress());
    Worker->CAFile = QString::fromStdString(Portal.CAFile());
    const bool Success = Worker->CheckTraffic(QStringLiteral("ivan.horvat"), QStringLiteral("x"));
    const TThreadResult& Result = Worker->ThreadResult;

    EXPECT_TRUE(LibcurlLoaded());
    ASSERT_TRUE(Success) << Result.ErrorText.toStdString();
    EXPECT_EQ(Result.UserName, "ivan.horvat");
    EXPECT_EQ(Result.ConnectionCount, 3);
    EXPECT_DOUBLE_EQ(Result.DownloadBytes, 6000.5);
    EXPECT_DOUBLE_EQ(Result.UploadBytes, 900.25);
    // The multipart login and the session cookie went through the loaded library.
    const auto Requests = Portal.Requests();
    ASSERT_EQ(Requests.size(), 3U);
    EXPECT_EQ(Requests[1].ContentType.rfind("multipart/form-data", 0), 0U);
    EXPECT_FALSE(Requests[2].Cookie.empty());
}

TEST(CurlLoader, ARefusedConnectionReadsAsLibcurlWordsIt) {
    auto Worker = std::make_unique<TThreadKavrilo>();
    Worker->PortalAddress = QStringLiteral("https://127.0.0.1:1");
    EXPECT_FALSE(Worker->CheckTraffic(QStringLiteral("ivan.horvat"), QStringLiteral("x")));
    EXPECT_TRUE(Worker->ThreadResult.ErrorText.contains(QStringLiteral("connect")))
        << Worker->ThreadResult.ErrorText.toStdString();
}
