/*
 * Runs one capture check on a worker thread while the main event loop waits, then reports the
 * outcome on standard error and turns it into an exit status.
 */
#include "CheckCapture.h"

#include "FileVersion.h"
#include "PortalCapture.h"
#include "ProgressText.h"
#include "ToolLines.h"
#include "VersionText.h"

int CaptureCheck(QCoreApplication& App, const TCaptureRequest& Request) {
    // release() hands ownership to the thread, which deletes itself once OnTerminate returns.
    Capture::TCaptureThread* Worker =
        Capture::CaptureThreadFor(Request, GetVersionText(ExecutablePath()))
            .release(); // frees itself after OnTerminate
    Worker->OnProgress = [Address = Request.PortalAddress](int Step) {
        PrintErr(ProgressText(Step, Address));
    };
    TThreadResult Result;
    QString ReportError;
    // The results are copied out before the thread frees itself; capturing by reference works
    // because App.exec() returns only after this App.quit().
    Worker->OnTerminate = [&](TThread* Sender) {
        const auto* Done = static_cast<Capture::TCaptureThread*>(Sender);
        Result = Done->ThreadResult;
        ReportError = Done->ReportError;
        App.quit();
    };
    Worker->Resume();
    App.exec();
    // A report error takes precedence over the check's own result.
    if (!ReportError.isEmpty()) {
        PrintErr(QStringLiteral("kavrilo-check: no report: ") + ReportError);
        return 1;
    }
    if (!Result.Success)
        PrintErr(QStringLiteral("kavrilo-check: ") + Result.ErrorText);
    PrintErr(QStringLiteral("kavrilo-check: the report for support is in ") + Request.Folder);
    return Result.Success ? 0 : 1;
}
