#pragma once
// The About page's report for support: one check of an account, recorded on the program's
// worker thread into a new private folder, and a sentence saying where it went.

#include <QDateTime>
#include <QString>

#include "PortalCapture.h"

#include <functional>

using TSupportReportRequest = Capture::TCaptureRequest;

// A new folder under Base named after the moment: "kavrilo-izvjestaj-YYYYMMDD-HHMMSS", with
// "-2", "-3"... when that name is taken.
QString ProposedReportFolder(const QString& Base, const QDateTime& Now);

// Where the reports go when nothing else is said: the user's documents folder when there is
// one, else the program's state folder.
QString DefaultReportBase(const QString& StateFolder);

// Starts the check; Done runs on the main thread with the sentence for the user. Throws when
// the worker cannot be started.
void StartSupportReport(const TSupportReportRequest& Request,
                        std::function<void(const QString& Sentence)> Done);
