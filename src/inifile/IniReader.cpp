#include "IniReader.h"

#include "Cp1250.h"

#include <QStringDecoder>
#include <QStringTokenizer>

// Debian's packaged inih is built to strip ';' inline comments (names must stay verbatim),
// to join indented lines to the previous value, to cut lines at 200 bytes and to report no
// section without keys (such a section still counts as an entry), so the reader is our own.

namespace {

QStringView Trimmed(QStringView Text) {
    // Only blanks and tabs: other characters are part of the value.
    qsizetype Begin = 0;
    qsizetype End = Text.size();
    while (Begin < End && (Text[Begin] == u' ' || Text[Begin] == u'\t'))
        ++Begin;
    while (End > Begin && (Text[End - 1] == u' ' || Text[End - 1] == u'\t'))
        --End;
    return Text.sliced(Begin, End - Begin);
}

// Windows drops one pair of matching quotes around a whole value.
QStringView Unquoted(QStringView Value) {
    if (Value.size() >= 2 && (Value.front() == u'"' || Value.front() == u'\'') &&
        Value.back() == Value.front())
        return Value.sliced(1, Value.size() - 2);
    return Value;
}

void ParseLine(QStringView Line, std::vector<TIniSection>& Sections) {
    Line = Trimmed(Line);
    if (Line.isEmpty() || Line.front() == u';' || Line.front() == u'#')
        return;
    if (Line.front() == u'[') {
        const qsizetype Close = Line.lastIndexOf(u']');
        if (Close > 0)
            Sections.push_back({Trimmed(Line.sliced(1, Close - 1)).toString(), {}});
        return;
    }
    const qsizetype Equals = Line.indexOf(u'=');
    if (Sections.empty() || Equals < 0)
        return;
    const QStringView Key = Trimmed(Line.first(Equals));
    if (Key.isEmpty())
        return;
    Sections.back().Values.emplace_back(Key.toString(),
                                        Unquoted(Trimmed(Line.sliced(Equals + 1))).toString());
}

} // namespace

QString DecodeIniBytes(QByteArrayView Bytes) {
    static constexpr QByteArrayView Bom("\xEF\xBB\xBF");
    if (Bytes.startsWith(Bom))
        return QString::fromUtf8(Bytes.sliced(Bom.size()));
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString Text = Utf8.decode(Bytes);
    if (!Utf8.hasError())
        return Text;
    return FromCp1250(Bytes);
}

std::vector<TIniSection> ParseIniText(QStringView Text) {
    std::vector<TIniSection> Sections;
    // CR LF, LF and a lone CR all end a line; the empty pieces of CR LF are blank lines.
    for (const QStringView Line : qTokenize(Text, u'\n'))
        for (const QStringView Piece : qTokenize(Line, u'\r'))
            ParseLine(Piece, Sections);
    return Sections;
}

std::optional<QString> FindIniValue(const TIniSection& Section, QStringView Key) {
    for (const auto& [Name, Value] : Section.Values)
        if (QStringView(Name).compare(Key, Qt::CaseInsensitive) == 0)
            return Value;
    return std::nullopt;
}
