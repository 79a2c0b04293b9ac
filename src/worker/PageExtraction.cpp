// The portal's pages are read as the bytes it sent (Windows-1250): searches and splits work
// on bytes, and only the pieces kept are decoded.

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ByteText.h"
#include "Cp1250.h"
#include "UnitThreadKavrilo.h"

namespace {

QByteArray WithoutLineBreaks(QByteArrayView Page) {
    QByteArray Out;
    Out.reserve(Page.size());
    for (const char C : Page)
        if (C != '\r' && C != '\n')
            Out.append(C);
    return Out;
}

// Removes "<...>" pieces from the front on; a '>' before the next '<' ends the removal and
// everything from there on stays as it is.
QByteArray StripMarkup(QByteArrayView Text) {
    QByteArray Out;
    Out.reserve(Text.size());
    qsizetype Pos = 0;
    for (;;) {
        const qsizetype Open = Text.indexOf('<', Pos);
        const qsizetype Close = Text.indexOf('>', Pos);
        if (Open < 0 || Close < 0 || Close < Open)
            break;
        Out.append(Text.sliced(Pos, Open - Pos));
        Pos = Close + 1;
    }
    Out.append(Text.sliced(Pos));
    return Out;
}

[[noreturn]] void BadLine(int LineNumber) {
    throw ETextDumpError(
        QStringLiteral("Ispis spajanja nije ispravan (redak %1).").arg(LineNumber).toStdString());
}

// A column is the text before a tab: without one it is empty, so a line short of tabs fails
// on the first number it lacks.
QByteArrayView TakeColumn(QByteArrayView& Line) {
    const qsizetype Tab = Line.indexOf('\t');
    if (Tab < 0)
        return {};
    const QByteArrayView Column = Line.first(Tab);
    Line = Line.sliced(Tab + 1);
    return Column;
}

// Machine data from the portal: the same under every locale, '.' or ',' as the decimal
// separator, no grouping, blanks around it allowed.
std::optional<double> ToDouble(QByteArrayView Column) {
    const auto Text = TrimControls(Column);
    std::array<char, 64> Buffer{};
    if (Text.isEmpty() || Text.size() > static_cast<qsizetype>(Buffer.size()))
        return std::nullopt;
    char* Out = Buffer.data();
    bool Comma = false;
    bool Point = false;
    for (const char C : Text) {
        Comma = Comma || C == ',';
        Point = Point || C == '.';
        *Out++ = C == ',' ? '.' : C;
    }
    if (Comma && Point)
        return std::nullopt;
    const char* Begin = Buffer.data();
    if (*Begin == '+' && ++Begin != Out && (*Begin == '+' || *Begin == '-'))
        return std::nullopt;
    double Value = 0;
    const auto [Ptr, Ec] = std::from_chars(Begin, Out, Value);
    if (Begin == Out || Ec != std::errc() || Ptr != Out || !std::isfinite(Value))
        return std::nullopt;
    return Value;
}

// Decimal with an optional sign; blanks before it are allowed, after it not.
std::optional<std::int32_t> ToInt32(QByteArrayView Column) {
    while (!Column.isEmpty() && Column.front() == ' ')
        Column = Column.sliced(1);
    bool Negative = false;
    if (!Column.isEmpty() && (Column.front() == '+' || Column.front() == '-')) {
        Negative = Column.front() == '-';
        Column = Column.sliced(1);
    }
    if (Column.isEmpty() || Column.front() == '-' || Column.front() == '+')
        return std::nullopt;
    std::int64_t Magnitude = 0;
    const auto* End = Column.data() + Column.size();
    const auto [Ptr, Ec] = std::from_chars(Column.data(), End, Magnitude);
    if (Ec != std::errc() || Ptr != End)
        return std::nullopt;
    const std::int64_t Value = Negative ? -Magnitude : Magnitude;
    if (Value < INT32_MIN || Value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(Value);
}

// Whole bytes of one connection: none negative, none beyond what a double counts exactly.
std::optional<double> ToByteCount(QByteArrayView Column) {
    const auto Value = ToDouble(Column);
    if (!Value || !(*Value >= 0 && *Value <= MaxLineBytes))
        return std::nullopt;
    return Value;
}

TTextDumpLine ParseLine(QByteArrayView Line, int LineNumber) {
    TTextDumpLine Out;
    Out.LineNumber = LineNumber;
    Out.Column1Text = TakeColumn(Line);
    Out.Column2Text = TakeColumn(Line);
    const auto Download = ToByteCount(TakeColumn(Line));
    const auto Upload = ToByteCount(TakeColumn(Line));
    const auto Duration = ToInt32(TakeColumn(Line));
    if (!Download || !Upload || !Duration || *Duration < 0)
        BadLine(LineNumber);
    Out.DownloadBytes = *Download;
    Out.UploadBytes = *Upload;
    Out.DurationSeconds = *Duration;
    Out.RestText = Line;
    return Out;
}

// Where the first line ends: at its CR or LF, or at the end of the text. memchr keeps a
// month's listing a matter of milliseconds.
qsizetype LineEnd(QByteArrayView Text) {
    const auto* Begin = Text.data();
    const auto Size = static_cast<std::size_t>(Text.size());
    const void* Lf = std::memchr(Begin, '\n', Size);
    const std::size_t Limit =
        Lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(Lf) - Begin) : Size;
    const void* Cr = std::memchr(Begin, '\r', Limit);
    return static_cast<qsizetype>(Cr != nullptr ? static_cast<const char*>(Cr) - Begin : Limit);
}

// An estimate of the line count to size the result once: lone CRs are rare enough.
qsizetype CountLineFeeds(QByteArrayView Text) {
    qsizetype Count = 0;
    const char* P = Text.data();
    const char* const End = P + Text.size();
    while ((P = static_cast<const char*>(
                std::memchr(P, '\n', static_cast<std::size_t>(End - P)))) != nullptr) {
        ++Count;
        ++P;
    }
    return Count;
}

} // namespace

QString TThreadKavrilo::ExtractField(QByteArrayView Page, QStringView Label) {
    const QByteArray Needle = ToCp1250(Label);
    if (Needle.isEmpty() || Page.indexOf(Needle) < 0)
        return {};
    const QByteArray Flat = WithoutLineBreaks(Page);
    QByteArrayView Text = QByteArrayView(Flat).sliced(Flat.indexOf(Needle));
    if (const qsizetype RowEnd = Text.indexOf(QByteArrayView("</tr>")); RowEnd >= 0)
        Text = Text.first(RowEnd);
    const QByteArray Stripped = StripMarkup(Text);
    const qsizetype Colon = Stripped.indexOf(':');
    if (Colon < 0)
        return {};
    QByteArrayView Value = TrimControls(QByteArrayView(Stripped).sliced(Colon + 1));
    if (const qsizetype More = Value.indexOf(QByteArrayView("::")); More >= 0)
        Value = TrimControls(Value.first(More));
    return FromCp1250(Value);
}

QByteArray NormaliseTextDump(QByteArray Listing) {
    if (!Listing.contains("\r\n"))
        Listing.replace("\n", "\r\n");
    return Listing;
}

TTextDumpLines ParseTextDump(QByteArrayView Text) {
    if (const qsizetype Nul = Text.indexOf('\0'); Nul >= 0)
        Text = Text.first(Nul);
    if (Text.isEmpty())
        throw ETextDumpError(QStringLiteral("Ispis spajanja je prazan.").toStdString());
    TTextDumpLines Lines;
    Lines.reserve(static_cast<std::size_t>(CountLineFeeds(Text) + 1));
    int LineNumber = 0;
    while (!Text.isEmpty()) {
        const qsizetype End = LineEnd(Text);
        ++LineNumber;
        if (LineNumber > 1 && End > 0)
            Lines.push_back(ParseLine(Text.first(End), LineNumber));
        // CR LF, a lone LF and a lone CR each end one line.
        const bool CrLf = End + 1 < Text.size() && Text[End] == '\r' && Text[End + 1] == '\n';
        Text = Text.sliced(std::min(Text.size(), End + (CrLf ? 2 : 1)));
    }
    return Lines;
}

void SumTextDump(const TTextDumpLines& Lines, TThreadResult& Result) {
    Result.ConnectionCount = static_cast<std::int32_t>(Lines.size());
    // All four restart from zero, so the totals never depend on what the record held.
    Result.UploadBytes = 0;
    Result.DownloadBytes = 0;
    Result.OnlineSeconds = 0;
    for (const auto& Line : Lines) {
        Result.UploadBytes += Line.UploadBytes;
        Result.DownloadBytes += Line.DownloadBytes;
        Result.OnlineSeconds += Line.DurationSeconds;
        // Lines need not come from the parser; a total that is no number must not pass as one.
        if (!std::isfinite(Result.UploadBytes) || !std::isfinite(Result.DownloadBytes) ||
            !std::isfinite(Result.OnlineSeconds))
            BadLine(Line.LineNumber);
    }
}
