#include "AccountsTray.h"

#include <algorithm>
#include <cmath>

#include "FigureAge.h"
#include "NearestLimit.h"
#include "NumberFormat.h"
#include "Pricing.h"

namespace Views {

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString Separator = QStringLiteral(" · ");

} // namespace

std::size_t NearestLimit(const std::vector<std::optional<double>>& Shares) {
    return Figures::NearestLimit(Shares);
}

QString AccountTipLine(const QString& Account, const TThreadResult& Result, const QString& Message,
                       const Figures::TMonthFigures& Month, const QLocale& Locale) {
    QString State = Message;
    // Said before the failure it may be: a changed portal is no ordinary error.
    if (State.isEmpty() && Month.AnswerSuspect())
        State = QStringLiteral("sumnjiv odgovor portala");
    if (State.isEmpty() && !Result.ErrorText.isEmpty())
        State = QStringLiteral("greška");
    if (State.isEmpty()) {
        // The share first: a line cut to fit keeps what matters most.
        const QString MB =
            FormatFloat(QStringLiteral("#,###,##0"),
                        Figures::TotalMB(Result.UploadBytes, Result.DownloadBytes), Locale) +
            QStringLiteral(" MB");
        State = Month.SharePercent && std::isfinite(*Month.SharePercent)
                    ? QStringLiteral("%1 %").arg(std::floor(*Month.SharePercent), 0, 'f', 0) +
                          Separator + MB
                    : MB;
    }
    return Account + QStringLiteral(": ") + State;
}

QString AccountsTooltip(const QStringList& Lines, qsizetype Length) {
    const QString Whole = Lines.join(LineBreak);
    if (Whole.size() <= Length || Lines.isEmpty())
        return Whole.left(Length);
    // First the traffic goes and the share stays, then every line is cut alike.
    QStringList Shares;
    for (const QString& Line : Lines)
        Shares << Line.section(Separator, 0, 0);
    if (QString Short = Shares.join(LineBreak); Short.size() <= Length)
        return Short;
    const qsizetype Breaks = (Lines.size() - 1) * LineBreak.size();
    const qsizetype Each = std::max<qsizetype>(1, (Length - Breaks) / Lines.size());
    QStringList Cut;
    for (const QString& Line : Shares)
        Cut << ShortenedAtWord(Line, Each);
    return Cut.join(LineBreak).left(Length);
}

} // namespace Views
