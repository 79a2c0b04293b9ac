#pragma once
// kavrilo-check --capture DIR: one check written, redacted, as a report for support.

#include <QCoreApplication>
#include <QString>

#include "PortalCapture.h"

using TCaptureRequest = Capture::TCaptureRequest;

// Runs the check on the worker thread and writes the report; says on standard error where it
// went. 0: the check succeeded and its report is written; 1: the check failed (its report is
// written all the same) or no report could be written.
int CaptureCheck(QCoreApplication& App, const TCaptureRequest& Request);
