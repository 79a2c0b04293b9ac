#pragma once
// Every way the tests' portal can answer a check, for one person whose values are easy to
// find: the pages carry them the way real pages might (Windows-1250, UTF-8, percent-encoded in
// links, HTML entities, hidden fields, echoed form values), so that a test can look for them
// afterwards in whatever the check left behind.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

#include "TestPortal.h"

struct TPortalPerson {
    QString Account = QStringLiteral("zzacctqq");
    QString Password = QStringLiteral("pw!Šđ<&>\"x");
    QString EMail = QStringLiteral("zzmailqq@example.org");
    QString IPAddress = QStringLiteral("10.77.66.55");
    QString ConnectionStart = QStringLiteral("17.12.2026 07:41:09");
    QString FullName = QStringLiteral("Zqqdenko Čqqđević-Šqqžić");
    // Session values the pages hand out beside the cookie.
    QString Token = QStringLiteral("tok98765432abcdef");
    QString SessionId = QStringLiteral("sid0123456789abcdef");
};

struct TPortalScenario {
    std::string Name;
    TTestPortalConfig Config;
    bool Succeeds = false;
    bool ReachesLogin = true; // the login form was posted
    // A portal that stalls: the check gives up after the worker's limits are shortened.
    bool Stalls = false;
};

// The user page of a good check, as Windows-1250 bytes or (a portal that changed) UTF-8.
std::string ScenarioUserPage(const TPortalPerson& Person, bool Utf8 = false);
// The scenarios, the good check first.
std::vector<TPortalScenario> PortalScenarios(const TPortalPerson& Person);

// Every form the scenarios write a value in, and then some: UTF-8, Windows-1250 (when it can
// hold the value), percent-encoded from either (upper- and lower-case hex, and as QUrl
// encodes), HTML-escaped (named entities, decimal and hexadecimal ones) and \uXXXX escapes.
std::vector<QByteArray> EncodedForms(const QString& Value);
