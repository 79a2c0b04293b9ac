/*
 * Turns a support-report request into a folder and a running capture. ProposedReportFolder picks a
 * timestamped name not yet on disk under the base that DefaultReportBase chooses.
 * StartSupportReport hands the request to a capture worker, whose termination callback reduces the
 * outcome to one sentence for Done. After Resume the worker owns itself, so the caller keeps no
 * handle and learns of the end only through Done.
 */
#include "SupportReport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

#include "FileVersion.h"
#include "PortalCapture.h"
#include "VersionText.h"

QString ProposedReportFolder(const QString& Base, const QDateTime& Now) {
    const QString Stem = Base + QStringLiteral("/kavrilo-izvjestaj-") +
                         Now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString Folder = Stem;
    // Counting starts at 2: if the stem and "-2" are taken, the loop returns the stem plus "-3". A
    // dangling symlink counts as taken too, because exists() follows the link and would call it
    // free.
    for (int Next = 2; QFileInfo(Folder).exists() || QFileInfo(Folder).isSymLink(); ++Next)
        Folder = Stem + QStringLiteral("-%1").arg(Next);
    return Folder;
}

QString DefaultReportBase(const QString& StateFolder) {
    QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location equal to the home folder is refused, so reports never land loose in
    // home.
    if (!Documents.isEmpty() && QFileInfo(Documents).isDir() && Documents != QDir::homePath())
        return Documents;
    return StateFolder;
}

void StartSupportReport(const TSupportReportRequest& Request,
                        std::function<void(const QString& Sentence)> Done) {
    // The base folder may not exist yet (a state folder before the first log); the report's
    // own folder is made private by the capture.
    QDir().mkpath(QFileInfo(Request.Folder).path());
    auto Worker = Capture::CaptureThreadFor(Request, GetVersionText(ExecutablePath()));
    Worker->OnTerminate = [Done = std::move(Done), Folder = Request.Folder](TThread* Sender) {
        const auto* Capture = static_cast<const Capture::TCaptureThread*>(Sender);
        if (!Capture->ReportError.isEmpty())
            Done(QStringLiteral("Izvještaj za podršku nije spremljen: ") + Capture->ReportError);
        else if (!Capture->ThreadResult.Success)
            Done(QStringLiteral("Provjera nije uspjela (%1); izvještaj za podršku spremljen je u "
                                "mapu %2")
                     .arg(Capture->ThreadResult.ErrorText, QDir::toNativeSeparators(Folder)));
        else
            Done(QStringLiteral("Izvještaj za podršku spremljen je u mapu %1")
                     .arg(QDir::toNativeSeparators(Folder)));
    };
    Worker->Resume();
    static_cast<void>(Worker.release()); // frees itself once its OnTerminate has run
}
