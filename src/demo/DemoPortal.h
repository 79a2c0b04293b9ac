#pragma once
// The demonstration's portal: HTTPS on 127.0.0.1 (a port the system picks) with a certificate
// authority made at start, serving the sign-in, the user page and the month's listing of the
// demonstration's accounts as the provider's portal does (and of any other name with their
// password, as an account added in the demonstration). Its CA can vouch for 127.0.0.1 alone,
// its key never leaves memory, and only the demonstration's checks are told to trust it.

#include <QString>

#include <memory>

class TDemoPortal {
public:
    // Profile: the demonstration's folder; the CA's certificate and the month's extra traffic
    // are kept there. Throws std::runtime_error when the portal cannot start.
    explicit TDemoPortal(const QString& Profile);
    ~TDemoPortal();
    TDemoPortal(const TDemoPortal&) = delete;
    TDemoPortal& operator=(const TDemoPortal&) = delete;

    QString BaseAddress() const;      // "https://127.0.0.1:<port>"
    QString CAFile() const;           // PEM of the CA's certificate
    long long ListingsServed() const; // this month, over every run of the profile

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
