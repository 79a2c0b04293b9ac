/*
 * Builds tray tooltips for several accounts and fits them within a given number of characters.
 * AccountTipLine turns one account's result, message and month figures into a line of name, state
 * and detail. AccountsTooltip first tries to fit by dropping details through WithFewerDetails. If
 * that fails, it splits the remaining room between names and states with FairShares, and
 * ShortNames keeps cut names from reading alike. OwnIconTooltip and StoppedTooltip build on the
 * usual tooltip's first or last line.
 */
#include "AccountsTray.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "FigureAge.h"
#include "NearestLimit.h"
#include "NumberFormat.h"
#include "Pricing.h"

namespace Views {

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString Separator = QStringLiteral(" · ");
const QString Colon = QStringLiteral(": ");
const QChar Ellipsis(0x2026);
// A name is not cut below this ("iva…") before the states give way.
constexpr qsizetype ShortestName = 4;

// Gives "name: state", with " · detail" added only when asked for and the detail is not empty.
QString LineText(const TTipLine& Line, bool WithDetail) {
    QString Text = Line.Account + Colon + Line.State;
    if (WithDetail && !Line.Detail.isEmpty())
        Text += Separator + Line.Detail;
    return Text;
}

qsizetype TextSize(const QStringList& Texts) {
    return Texts.join(LineBreak).size();
}

// Each what it wants while the budget lasts; what is left is shared alike by the rest, so
// that a short want never leaves room unused that a long one could take.
std::vector<qsizetype> FairShares(const std::vector<qsizetype>& Wants, qsizetype Budget) {
    // Indexes are sorted by want, smallest first; the sort is stable, so equal wants keep their
    // lines' order.
    std::vector<std::size_t> Order(Wants.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t A, std::size_t B) { return Wants[A] < Wants[B]; });
    std::vector<qsizetype> Given(Wants.size(), 0);
    // A negative budget counts as zero, which gives every want zero; with no wants the loop never
    // runs, so nothing is divided by zero.
    qsizetype Left = std::max<qsizetype>(Budget, 0);
    auto Remaining = static_cast<qsizetype>(Wants.size());
    for (const std::size_t I : Order) {
        // Each gets at most an equal part of what is left among those not yet served. With wants
        // 2, 10, 10 and budget 15: min(2, 15/3) = 2, then min(10, 13/2) = 6, then min(10, 7/1) =
        // 7.
        Given[I] = std::min(Wants[I], Left / Remaining--);
        Left -= Given[I];
    }
    return Given;
}

// A cut name is exactly Width long, its last place taken by the ellipsis: "ivana" at 4 gives
// "iva…". A width of zero or less gives an empty name.
QString ShortName(const QString& Name, qsizetype Width) {
    if (Name.size() <= Width)
        return Name;
    return Width <= 0 ? QString() : Name.left(Width - 1) + Ellipsis;
}

// Names cut to their widths; names that would read alike ("ivan.ho…" for two addresses of
// one person) keep their ends as well as their beginnings.
QStringList ShortNames(const std::vector<TTipLine>& Lines, const std::vector<qsizetype>& Widths) {
    QStringList Names;
    for (std::size_t I = 0; I < Lines.size(); ++I)
        Names << ShortName(Lines[I].Account, Widths[I]);
    // A copy of the first cuts, so that names rewritten in this loop do not change what later
    // names are compared with.
    const QStringList Cut = Names;
    for (qsizetype I = 0; I < Cut.size(); ++I) {
        const QString& Whole = Lines[static_cast<std::size_t>(I)].Account;
        const qsizetype Width = Widths[static_cast<std::size_t>(I)];
        bool Alike = false;
        for (qsizetype J = 0; J < Cut.size(); ++J)
            Alike = Alike || (J != I && Cut[J] == Cut[I] &&
                              Lines[static_cast<std::size_t>(J)].Account != Whole);
        if (Alike && Width >= 3 && Whole.size() > Width)
            Names[I] = Whole.left(Width / 2) + Ellipsis + Whole.right(Width - 1 - Width / 2);
    }
    return Names;
}

// The lines whole, else without the errors' texts, else without every line's traffic too, so
// that the lines still read alike.
std::optional<QString> WithFewerDetails(const std::vector<TTipLine>& Lines, qsizetype Length) {
    for (const int Kept : {2, 1, 0}) {
        QStringList Texts;
        for (const TTipLine& Line : Lines)
            Texts << LineText(Line, Kept == 2 || (Kept == 1 && !Line.Failed));
        // The joined size counts the two-character "\r\n" between lines.
        if (TextSize(Texts) <= Length)
            return Texts.join(LineBreak);
    }
    return std::nullopt;
}

} // namespace

// Passes straight through to Figures::NearestLimit.
std::size_t NearestLimit(const std::vector<std::optional<double>>& Shares) {
    return Figures::NearestLimit(Shares);
}

TTipLine AccountTipLine(const QString& Account, const TThreadResult& Result, const QString& Message,
                        const Figures::TMonthFigures& Month, bool Stopped, const QLocale& Locale) {
    // A message, such as a running check's, is the state alone, with no detail.
    TTipLine Line{Account, Message, {}};
    if (!Message.isEmpty())
        return Line;
    // Said before the failure it may be: a changed portal is no ordinary error.
    if (Month.AnswerSuspect()) {
        Line.State = QStringLiteral("sumnjiv odgovor portala");
    } else if (!Result.ErrorText.isEmpty()) {
        Line.State = Stopped ? QStringLiteral("provjere zaustavljene") : QStringLiteral("greška");
        Line.Detail = Result.ErrorText;
        Line.Failed = true;
    } else {
        const QString MB =
            FormatFloat(QStringLiteral("#,###,##0"),
                        Figures::TotalMB(Result.UploadBytes, Result.DownloadBytes), Locale) +
            QStringLiteral(" MB");
        // The share is shown only when known and finite. It is floored, so 93.7 shows "93 %" and
        // the month's MB moves to the detail; without a share, the MB are the state and there is
        // no detail.
        const bool Share = Month.SharePercent && std::isfinite(*Month.SharePercent);
        Line.State =
            Share ? QStringLiteral("%1 %").arg(std::floor(*Month.SharePercent), 0, 'f', 0) : MB;
        Line.Detail = Share ? MB : QString();
    }
    return Line;
}

QString AccountsTooltip(const std::vector<TTipLine>& Lines, qsizetype Length) {
    if (Lines.empty())
        return {};
    if (const auto Fits = WithFewerDetails(Lines, Length))
        return *Fits;
    const auto Count = static_cast<qsizetype>(Lines.size());
    // The room left for names and states once every line break and ": " is paid for. With 3 lines
    // and Length 60: 60 − 2·2 − 3·2 = 50.
    const qsizetype Room = Length - (Count - 1) * LineBreak.size() - Count * Colon.size();
    std::vector<qsizetype> NameWants, StateWants;
    for (const TTipLine& Line : Lines) {
        NameWants.push_back(Line.Account.size());
        StateWants.push_back(Line.State.size());
    }
    const qsizetype States = std::accumulate(StateWants.begin(), StateWants.end(), qsizetype{0});
    std::vector<qsizetype> NameWidths, StateWidths = StateWants;
    // States stay whole when the rest still gives each name at least ShortestName. Otherwise names
    // are held to ShortestName, or kept whole if shorter, and the states share what remains.
    if (Room - States >= Count * ShortestName) {
        NameWidths = FairShares(NameWants, Room - States);
    } else {
        for (const qsizetype Want : NameWants)
            NameWidths.push_back(std::min(Want, ShortestName));
        StateWidths = FairShares(
            StateWants, Room - std::accumulate(NameWidths.begin(), NameWidths.end(), qsizetype{0}));
    }
    const QStringList Names = ShortNames(Lines, NameWidths);
    QStringList Texts;
    for (std::size_t I = 0; I < Lines.size(); ++I)
        Texts << Names[static_cast<qsizetype>(I)] + Colon +
                     ShortenedAtWord(Lines[I].State, StateWidths[I]);
    // The final cut keeps the text within Length even when Room is negative and the breaks and
    // colons alone are too long.
    return Texts.join(LineBreak).left(Length);
}

QString OwnIconTooltip(const TTipLine& Line, const QString& UsualTip, qsizetype Length) {
    // The usual tooltip's last line is kept; without a line break the tooltip is one line, and the
    // account's line stands alone.
    const qsizetype Break = UsualTip.lastIndexOf(LineBreak);
    if (Break < 0)
        return AccountsTooltip({Line}, Length);
    QString Last = UsualTip.mid(Break + LineBreak.size()).left(Length);
    // The account line gets what the kept last line and one break leave; with nothing left, only
    // the last line is shown.
    const qsizetype Room = Length - Last.size() - LineBreak.size();
    if (Room <= 0)
        return Last;
    return AccountsTooltip({Line}, Room) + LineBreak + Last;
}

QString StoppedTooltip(const QString& UsualTip) {
    // section(…, 0, 0) takes the text before the first break, or the whole tip when there is none.
    return UsualTip.section(LineBreak, 0, 0) + LineBreak + QStringLiteral("Provjere zaustavljene.");
}

} // namespace Views
