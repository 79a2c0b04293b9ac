/*
 * Reads and writes the settings as a Windows registry export under HKEY_CURRENT_USER. ParseRegFile
 * decodes the bytes, splits them into lines and feeds section and value lines to a
 * TDocumentBuilder, noting each line it cannot read. FormatRegFile writes the TRegDocument back as
 * UTF-8 with CR LF line ends. Values are held as Windows holds them: a type number and raw bytes,
 * with texts as UTF-16LE ending in a NUL and dwords little-endian. Keys are stored by
 * RegKeySortKey, and names compare case-folded. TRegistryFile loads at construction, serves typed
 * reads and writes, and Save keeps an unreadable or partly read file aside before replacing it.
 */
#include "Registry.h"

#include "Cp1250.h"
#include "FileIo.h"
#include "Hex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Each section must name this root first, and FormatRegFile puts it back before every path.
const QString RootName = QStringLiteral("HKEY_CURRENT_USER");
// The first line that is neither blank nor a comment must equal this exactly, case included, once
// trimmed.
const QString Header = QStringLiteral("Windows Registry Editor Version 5.00");
// A settings file is a few hundred bytes; anything far larger is not ours to parse.
constexpr qint64 MaxFileSize = qint64{4} * 1024 * 1024;
// Hex data goes on in a new line before a byte would pass this column.
constexpr int WrapColumn = 76;

// Every comparison of key and value names goes through this, so "Settings" and "SETTINGS" are one
// name.
QString Lower(const QString& Text) {
    return Text.toCaseFolded();
}

// ---- reading -------------------------------------------------------------------------------

std::optional<QString> DecodeFileText(const QByteArray& Bytes) {
    // Only broken UTF-16 gives nothing. Text that is not UTF-8 falls back to Windows-1250.
    QByteArrayView View(Bytes);
    if (View.startsWith("\xFF\xFE")) {
        QStringDecoder Decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        QString Text = Decoder.decode(View.sliced(2));
        // The UTF-16 decoder passes unpaired surrogates, which no save could write back.
        if (Decoder.hasError() || !Text.isValidUtf16())
            return std::nullopt;
        return Text;
    }
    // A kept UTF-8 mark would start the header line and fail its exact comparison.
    if (View.startsWith("\xEF\xBB\xBF"))
        View = View.sliced(3);
    QStringDecoder Decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString Text = Decoder.decode(View);
    // Not UTF-8: a value edited by hand in a Windows-1250 editor, read as the tariff file is.
    if (Decoder.hasError() || !Text.isValidUtf16())
        return FromCp1250(View);
    return Text;
}

// Lines as Windows ends them: CR LF, LF or a lone CR.
std::vector<QStringView> PhysicalLines(QStringView Text) {
    std::vector<QStringView> Lines;
    qsizetype Start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] != QLatin1Char('\n') && Text[i] != QLatin1Char('\r'))
            continue;
        // Empty lines are kept, so each element's position plus one is the file's line number as
        // reported for skipped lines. "a\r\nb\rc\n" gives "a", "b" and "c".
        Lines.push_back(Text.sliced(Start, i - Start));
        if (Text[i] == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n'))
            ++i;
        Start = i + 1;
    }
    // A last line without a break still counts, and a final break adds no empty line.
    if (Start < Text.size())
        Lines.push_back(Text.sliced(Start));
    return Lines;
}

// What may follow a value's data on its line: blanks, then nothing or a ';' comment.
bool OnlyComment(QStringView Rest) {
    Rest = Rest.trimmed();
    return Rest.isEmpty() || Rest.front() == QLatin1Char(';');
}

// A quoted text at Pos with the escapes \\ and \"; Pos moves past the closing quote.
std::optional<QString> ParseQuoted(QStringView Line, qsizetype& Pos) {
    if (Pos >= Line.size() || Line[Pos] != QLatin1Char('"'))
        return std::nullopt;
    QString Text;
    for (++Pos; Pos < Line.size(); ++Pos) {
        const QChar C = Line[Pos];
        if (C == QLatin1Char('"')) {
            ++Pos;
            return Text;
        }
        if (C == QLatin1Char('\\')) {
            if (++Pos >= Line.size())
                return std::nullopt;
            const QChar Escaped = Line[Pos];
            if (Escaped != QLatin1Char('\\') && Escaped != QLatin1Char('"'))
                return std::nullopt;
            Text += Escaped;
        } else {
            Text += C;
        }
    }
    return std::nullopt;
}

// One to eight digits, so the value always fits 32 bits: "ffffffff" is 0xFFFFFFFF, and nine digits
// give nothing.
std::optional<quint32> ParseHexNumber(QStringView Digits) {
    if (Digits.isEmpty() || Digits.size() > 8)
        return std::nullopt;
    quint32 Value = 0;
    for (QChar C : Digits) {
        const auto Digit = HexDigitValue(C);
        if (!Digit)
            return std::nullopt;
        Value = Value << 4 | static_cast<quint32>(*Digit);
    }
    return Value;
}

// Bytes of one or two digits, separated by commas, with blanks around them allowed. " 00, ff,"
// gives 00 FF, an empty text gives zero bytes, and an empty part as in "01,,02" gives nothing.
std::optional<QByteArray> ParseHexBytes(QStringView Text) {
    Text = Text.trimmed();
    if (Text.endsWith(QLatin1Char(','))) // Windows takes one trailing comma
        Text.chop(1);
    QByteArray Bytes;
    if (Text.trimmed().isEmpty())
        return Bytes;
    for (QStringView Part : Text.split(QLatin1Char(','))) {
        Part = Part.trimmed();
        if (Part.size() > 2)
            return std::nullopt;
        const auto Byte = ParseHexNumber(Part);
        if (!Byte)
            return std::nullopt;
        Bytes.append(static_cast<char>(*Byte));
    }
    return Bytes;
}

// One line's share of hex data: the text before a ';' comment, without the '\' that says
// the data goes on in the next line.
QStringView HexPiece(QStringView Text, bool& GoesOn) {
    if (const qsizetype Comment = Text.indexOf(QLatin1Char(';')); Comment >= 0)
        Text = Text.first(Comment);
    Text = Text.trimmed();
    GoesOn = Text.endsWith(QLatin1Char('\\'));
    if (GoesOn)
        Text.chop(1);
    return Text;
}

// A value line, read up to its data; hex data may go on in the next lines.
struct TValueLine {
    TRegValue Value;
    // Delete marks a "name"=- line. Hex says the data is hex, whose bytes are parsed only once
    // HexDigits holds every line's share. HexGoesOn says the first line ended in a backslash.
    bool Delete = false;
    bool Hex = false;
    bool HexGoesOn = false;
    QString HexDigits;
};

// An '@' or a quoted name comes first, then optional blanks and '='. The data takes one of four
// forms: '-' removes the value, a quoted text is stored as UTF-16LE with its NUL, "dword:" takes
// one to eight hex digits, and "hex:" or "hex(N):" gives N as the type number in hex.
std::optional<TValueLine> ParseValueLine(QStringView Line) {
    TValueLine Result;
    qsizetype Pos = 0;
    if (Line.startsWith(QLatin1Char('@'))) {
        Pos = 1;
    } else {
        const auto Name = ParseQuoted(Line, Pos);
        if (!Name)
            return std::nullopt;
        Result.Value.Name = *Name;
    }
    while (Pos < Line.size() && Line[Pos].isSpace())
        ++Pos;
    if (Pos >= Line.size() || Line[Pos] != QLatin1Char('='))
        return std::nullopt;
    const QStringView Data = Line.sliced(Pos + 1).trimmed();
    TRegValue& Value = Result.Value;
    if (Data.startsWith(QLatin1Char('-'))) {
        if (!OnlyComment(Data.sliced(1)))
            return std::nullopt;
        Result.Delete = true;
        return Result;
    }
    if (Data.startsWith(QLatin1Char('"'))) {
        qsizetype End = 0;
        const auto Text = ParseQuoted(Data, End);
        if (!Text || !OnlyComment(Data.sliced(End)))
            return std::nullopt;
        Value.Type = RegType::Sz;
        Value.Data = RegTextData(*Text);
        return Result;
    }
    if (Data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        QStringView Digits = Data.sliced(6);
        if (const qsizetype Comment = Digits.indexOf(QLatin1Char(';')); Comment >= 0)
            Digits = Digits.first(Comment);
        const auto Number = ParseHexNumber(Digits.trimmed());
        if (!Number)
            return std::nullopt;
        Value.Type = RegType::Dword;
        // Little-endian, as a dword is stored: "dword:0000002a" gives 2A 00 00 00.
        for (int i = 0; i < 4; ++i)
            Value.Data.append(static_cast<char>((*Number >> (8 * i)) & 0xFF));
        return Result;
    }
    if (!Data.startsWith(u"hex", Qt::CaseInsensitive))
        return std::nullopt;
    QStringView Rest = Data.sliced(3);
    Value.Type = RegType::Binary;
    if (Rest.startsWith(QLatin1Char('('))) {
        const qsizetype Close = Rest.indexOf(QLatin1Char(')'));
        const auto Type = Close > 0 ? ParseHexNumber(Rest.sliced(1, Close - 1)) : std::nullopt;
        if (!Type)
            return std::nullopt;
        Value.Type = *Type;
        Rest = Rest.sliced(Close + 1);
    }
    if (!Rest.startsWith(QLatin1Char(':')))
        return std::nullopt;
    // The bytes stay as digits here. ParseRegFile appends the following lines and parses them all
    // at once.
    Result.Hex = true;
    Result.HexDigits = HexPiece(Rest.sliced(1), Result.HexGoesOn).toString();
    return Result;
}

// Each ancestor is made too: "A\B\C" makes "A", "A\B" and "A\B\C". try_emplace leaves a key
// already there with its values and the spelling it was first given.
void EnsureKey(TRegDocument& Keys, const QString& Path) {
    const QStringList Parts = Path.split(QLatin1Char('\\'));
    QString Prefix;
    for (const QString& Part : Parts) {
        Prefix += (Prefix.isEmpty() ? QString() : QStringLiteral("\\")) + Part;
        Keys.try_emplace(RegKeySortKey(Prefix), TRegKeyData{Prefix, {}});
    }
}

// A key and all its subkeys, found as one range: the separator sorts below every character,
// so the subkeys of K are exactly the sort keys from K + 1 up to K + 2.
template <typename TMap> void EraseKeyTree(TMap& Map, const QString& SortKey) {
    Map.erase(SortKey);
    // For the sort key "soft", the range holds "soft", U+0001, "x" and deeper keys. "softer" lies
    // beyond it, since 'e' sorts above U+0002.
    Map.erase(Map.lower_bound(SortKey + QChar(1)), Map.lower_bound(SortKey + QChar(2)));
}

// A name already there, in any case, is replaced in place, keeping its old spelling and position.
// A new name goes last. The search is linear in the key's values.
void SetValue(TRegKeyData& Key, TRegValue Value) {
    for (TRegValue& Old : Key.Values)
        if (Lower(Old.Name) == Lower(Value.Name)) {
            Value.Name = Old.Name;
            Old = std::move(Value);
            return;
        }
    Key.Values.push_back(std::move(Value));
}

bool RemoveValue(TRegKeyData& Key, const QString& Name) {
    return std::erase_if(Key.Values,
                         [&](const TRegValue& V) { return Lower(V.Name) == Lower(Name); }) > 0;
}

// The document while a file is read. Values are found by folded name and removed values only
// marked until the end, so that a hand-made or hostile file of many values, removals and key
// deletions still reads in linear time.
class TDocumentBuilder {
public:
    // Both pointers aim into map elements. Index, a std::map, keeps them valid on later inserts. A
    // key seen for the first time gets an empty index, which matches a key EnsureKey has just made
    // with no values.
    void OpenKey(const QString& Path) {
        EnsureKey(Keys, Path);
        const QString SortKey = RegKeySortKey(Path);
        Current = &Keys.at(SortKey);
        CurrentIndex = &Index[SortKey];
    }
    // No key is open afterwards, so the value lines up to the next section are skipped.
    void DeleteKeyTree(const QString& Path) {
        const QString SortKey = RegKeySortKey(Path);
        EraseKeyTree(Keys, SortKey);
        EraseKeyTree(Index, SortKey);
        Current = nullptr;
        CurrentIndex = nullptr;
    }
    void CloseKey() {
        Current = nullptr;
        CurrentIndex = nullptr;
    }
    bool KeyOpen() const { return Current != nullptr; }

    // Only while a key is open, since CurrentIndex is dereferenced. A name found in Positions is
    // live, so replacing it keeps its slot, and its Removed flag stays false.
    void Set(TRegValue Value) {
        const QString Folded = Lower(Value.Name);
        if (const auto Found = CurrentIndex->Positions.constFind(Folded);
            Found != CurrentIndex->Positions.cend()) {
            TRegValue& Old = Current->Values[*Found];
            Value.Name = Old.Name;
            Old = std::move(Value);
            return;
        }
        // The new slot is the value's index in Values. Removed grows in step, so both keep the
        // same length.
        CurrentIndex->Positions.insert(Folded, Current->Values.size());
        Current->Values.push_back(std::move(Value));
        CurrentIndex->Removed.push_back(false);
    }
    void Remove(const QString& Name) {
        const auto Found = CurrentIndex->Positions.constFind(Lower(Name));
        if (Found == CurrentIndex->Positions.cend())
            return;
        // Dropping the name from Positions lets a later Set append the value anew at the end, as
        // RemoveValue then SetValue would. A name not present is ignored.
        CurrentIndex->Removed[*Found] = true;
        CurrentIndex->AnyRemoved = true;
        CurrentIndex->Positions.erase(Found);
    }

    // Only keys with a removal are compacted, and the order of the rest is kept. Keys is moved
    // out, so the builder is spent afterwards.
    TRegDocument Finish() {
        for (auto& [SortKey, KeyIndex] : Index) {
            if (!KeyIndex.AnyRemoved)
                continue;
            auto& Values = Keys.at(SortKey).Values;
            std::size_t Kept = 0;
            for (std::size_t i = 0; i < Values.size(); ++i)
                if (!KeyIndex.Removed[i])
                    Values[Kept++] = std::move(Values[i]);
            Values.resize(Kept);
        }
        return std::move(Keys);
    }

private:
    // Positions maps each live folded name to its slot in the key's Values, and Removed runs
    // parallel to Values.
    struct TKeyIndex {
        QHash<QString, std::size_t> Positions;
        std::vector<bool> Removed;
        bool AnyRemoved = false;
    };

    TRegDocument Keys;
    std::map<QString, TKeyIndex> Index; // by the same sort keys
    TRegKeyData* Current = nullptr;
    TKeyIndex* CurrentIndex = nullptr;
};

// "[HKEY_CURRENT_USER\Path]" or "[-HKEY_CURRENT_USER\Path]": the path, or nothing.
std::optional<QString> SectionPath(QStringView Inner) {
    // Inner is the text between the brackets, after any '-'. The root matches in any case, but it
    // must end there or go on with '\', so "HKEY_CURRENT_USERX" is refused. A root followed by
    // "\A\\B\" gives "A\B".
    if (!Inner.startsWith(RootName, Qt::CaseInsensitive))
        return std::nullopt;
    QStringView Rest = Inner.sliced(RootName.size());
    if (!Rest.isEmpty() && !Rest.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    const QString Path = NormalizeRegKeyPath(Rest.toString());
    if (Path.isEmpty())
        return std::nullopt; // the root itself holds no values here
    return Path;
}

// ---- writing -------------------------------------------------------------------------------

QString Escape(const QString& Text) {
    // This inverts ParseQuoted. Backslashes go first, so the ones added before quotes are not
    // doubled again.
    QString Result = Text;
    Result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    Result.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return Result;
}

// REG_SZ data that the quoted form holds exactly.
std::optional<QString> PlainText(const TRegValue& Value) {
    // Decoding and encoding again must give the very same bytes. Data without its NUL, of odd
    // length or with bytes after the first NUL therefore stays hex. Line breaks are refused, since
    // they would end the line.
    if (Value.Type != RegType::Sz)
        return std::nullopt;
    auto Text = RegDataText(Value.Data);
    // An unpaired surrogate has no UTF-8 form: such data is kept as hex.
    if (!Text || RegTextData(*Text) != Value.Data || !Text->isValidUtf16() ||
        Text->contains(QLatin1Char('\n')) || Text->contains(QLatin1Char('\r')))
        return std::nullopt;
    return Text;
}

// Column is where the data starts on its line, and each byte takes three columns. Before a byte
// that would pass WrapColumn, a backslash, CR LF and two blanks start a new line, but never before
// the last byte. ParseRegFile reads such lines back, since their first character after trimming is
// a hex digit.
QString HexBytes(const QByteArray& Data, qsizetype Column) {
    QString Result;
    for (qsizetype i = 0; i < Data.size(); ++i) {
        const QString Byte =
            QStringLiteral("%1").arg(static_cast<uchar>(Data[i]), 2, 16, QLatin1Char('0'));
        const bool Last = i + 1 == Data.size();
        if (Column + 3 > WrapColumn && !Last) {
            Result += QStringLiteral("\\\r\n  ");
            Column = 2;
        }
        Result += Byte + (Last ? QString() : QStringLiteral(","));
        Column += 3;
    }
    return Result;
}

// Quoted text is used where PlainText allows it, and eight-digit "dword:" for a four-byte dword.
// Hex with the type is used otherwise: 42 as a dword gives "dword:0000002a", while a dword of
// another size gives "hex(N):" with N its type in hex.
QString FormatValue(const TRegValue& Value) {
    QString Line =
        Value.Name.isEmpty() ? QStringLiteral("@=") : QLatin1Char('"') + Escape(Value.Name) + "\"=";
    if (const auto Text = PlainText(Value))
        return Line + QLatin1Char('"') + Escape(*Text) + QLatin1Char('"');
    if (Value.Type == RegType::Dword && Value.Data.size() == 4) {
        quint32 Number = 0;
        for (int i = 0; i < 4; ++i)
            Number |= quint32{static_cast<uchar>(Value.Data[i])} << (8 * i);
        return Line + QStringLiteral("dword:%1").arg(Number, 8, 16, QLatin1Char('0'));
    }
    Line += Value.Type == RegType::Binary ? QStringLiteral("hex:")
                                          : QStringLiteral("hex(%1):").arg(Value.Type, 0, 16);
    return Line + HexBytes(Value.Data, Line.size());
}

bool HasControl(const QString& Text) {
    return std::any_of(Text.cbegin(), Text.cend(),
                       [](QChar C) { return C.unicode() < 0x20 || C.unicode() == 0x7F; });
}

// A text that would not come back from the file whole is refused rather than stored mangled.
void RequireWholeText(const QString& Name, const QString& Text) {
    if (!Text.isValidUtf16())
        throw TRegistryError(
            QStringLiteral("The text of '%1' holds an unpaired surrogate.").arg(Name));
}

// Local time to the second. KeepAside adds a counter when two copies would share a name.
QString Timestamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

// Normalized and folded first, so "Software\App" and "software\\app\" give one key.
QString RegKeySortKey(const QString& Path) {
    // Separator below every character, so that a key sorts right before its subkeys.
    QString Key = Lower(NormalizeRegKeyPath(Path));
    Key.replace(QLatin1Char('\\'), QChar(1));
    return Key;
}

// Empty parts go: "\A\\B\" gives "A\B", and a path of backslashes alone gives an empty one.
QString NormalizeRegKeyPath(const QString& Path) {
    return Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// UTF-16LE with two NUL bytes after it: "A" gives 41 00 00 00. The reserve counts the NUL.
QByteArray RegTextData(const QString& Text) {
    QByteArray Data;
    Data.reserve((Text.size() + 1) * 2);
    for (QChar C : Text) {
        Data.append(static_cast<char>(C.unicode() & 0xFF));
        Data.append(static_cast<char>(C.unicode() >> 8));
    }
    Data.append(2, '\0');
    return Data;
}

// Stops at the first NUL unit and ignores an odd last byte. Data without a NUL is read whole.
std::optional<QString> RegDataText(const QByteArray& Data) {
    QString Text;
    for (qsizetype i = 0; i + 1 < Data.size(); i += 2) {
        const auto Unit = static_cast<char16_t>(static_cast<uchar>(Data[i]) |
                                                (static_cast<uchar>(Data[i + 1]) << 8));
        if (Unit == 0)
            return Text;
        Text += QChar(Unit);
    }
    return Text;
}

// Gives nothing when the text cannot be decoded, when the first line that counts is not the
// header, or when there is no header at all. Otherwise it gives the document, and SkippedLines,
// when given, gets the 1-based numbers of the unread lines.
std::optional<TRegDocument> ParseRegFile(const QByteArray& Bytes, std::vector<int>* SkippedLines) {
    const auto Text = DecodeFileText(Bytes);
    if (!Text)
        return std::nullopt;
    TDocumentBuilder Document;
    std::vector<int> Skipped;
    bool SeenHeader = false;
    // Hex data that goes on in the next lines.
    std::optional<TValueLine> Hex;
    int HexLine = 0;
    // Bad digits drop the whole value and record the line it began on. A value of that name
    // already there stays.
    const auto FinishHex = [&] {
        if (auto Data = ParseHexBytes(Hex->HexDigits)) {
            Hex->Value.Data = std::move(*Data);
            Document.Set(std::move(Hex->Value));
        } else {
            Skipped.push_back(HexLine);
        }
        Hex.reset();
    };
    int Number = 0;
    for (const QStringView Raw : PhysicalLines(*Text)) {
        ++Number;
        const QStringView Line = Raw.trimmed();
        if (Hex) {
            // Blank lines and comments inside wrapped data are passed over, as Windows does;
            // a line that is no hex data ends the value unread and counts on its own.
            if (Line.isEmpty() || Line.front() == QLatin1Char(';'))
                continue;
            // Continuation lines are known by a first hex digit. One that ends without a backslash
            // completes the value.
            if (HexDigitValue(Line.front())) {
                bool GoesOn = false;
                Hex->HexDigits += HexPiece(Line, GoesOn);
                if (!GoesOn)
                    FinishHex();
                continue;
            }
            // Falls through, so the line that ended the data is read as any other is.
            Skipped.push_back(HexLine);
            Hex.reset();
        }
        if (Line.isEmpty() || Line.front() == QLatin1Char(';') || Line.front() == QLatin1Char('#'))
            continue;
        if (!SeenHeader) {
            if (Line != Header)
                return std::nullopt;
            SeenHeader = true;
            continue;
        }
        if (Line.startsWith(QLatin1Char('['))) {
            const bool Delete = Line.startsWith(QLatin1String("[-"));
            // Nothing may follow the closing bracket, not even a comment: "[HKEY_CURRENT_USER\A] ;
            // x" is skipped.
            const auto Path = Line.endsWith(QLatin1Char(']'))
                                  ? SectionPath(Line.sliced(Delete ? 2 : 1).chopped(1))
                                  : std::nullopt;
            if (!Path) {
                // The values below a key that cannot be read have nowhere to go.
                Skipped.push_back(Number);
                Document.CloseKey();
            } else if (Delete) {
                Document.DeleteKeyTree(*Path);
            } else {
                Document.OpenKey(*Path);
            }
            continue;
        }
        // Values before any section, or after a deleted or unreadable one, have no key and are
        // skipped.
        auto Value = Document.KeyOpen() ? ParseValueLine(Line) : std::nullopt;
        if (!Value) {
            Skipped.push_back(Number);
        } else if (Value->Delete) {
            Document.Remove(Value->Value.Name);
        } else if (!Value->Hex) {
            Document.Set(std::move(Value->Value));
        } else {
            Hex = std::move(Value);
            HexLine = Number;
            if (!Hex->HexGoesOn)
                FinishHex();
        }
    }
    // Data still going on at the end of the file is read from what came.
    if (Hex)
        FinishHex();
    // An empty file, or one of comments only, has no header.
    if (!SeenHeader)
        return std::nullopt;
    if (SkippedLines)
        *SkippedLines = std::move(Skipped);
    return Document.Finish();
}

// Every key is written, also one with no values, in sort-key order, so each key comes right before
// its subkeys. Paths keep their stored spelling, and the text is UTF-8 without a byte-order mark.
QByteArray FormatRegFile(const TRegDocument& Document) {
    QString Text = Header + QStringLiteral("\r\n\r\n");
    for (const auto& [SortKey, Key] : Document) {
        Text += QLatin1Char('[') + RootName + QLatin1Char('\\') + Key.Path + "]\r\n";
        for (const TRegValue& Value : Key.Values)
            Text += FormatValue(Value) + QStringLiteral("\r\n");
        Text += QStringLiteral("\r\n");
    }
    return Text.toUtf8();
}

// XDG_CONFIG_HOME counts only when it is absolute. Otherwise ~/.config is used.
QString ConfigHomePath() {
    const QString Configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!Configured.isEmpty() && QDir::isAbsolutePath(Configured))
        return QDir::cleanPath(Configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString RegistryFileName(const QString& Vendor, const QString& Title) {
    return ConfigHomePath() + QLatin1Char('/') + Vendor + QLatin1Char('/') + Title +
           QStringLiteral(".reg");
}

// A missing file leaves an empty document that is not unreadable, so the first Save simply creates
// it. A read that reports an error, or a failed parse, marks the file unreadable with no keys, and
// Save then keeps it aside before replacing it. Lines skipped in a good parse lead to the same
// copy.
TRegistryFile::TRegistryFile(QString FileName) : Name(std::move(FileName)) {
    const TFileRead File = ReadRegularFile(Name, MaxFileSize);
    if (File.Missing)
        return;
    std::optional<TRegDocument> Parsed;
    if (File.Error.isEmpty())
        Parsed = ParseRegFile(File.Bytes, &Skipped);
    if (Parsed)
        Keys = std::move(*Parsed);
    else
        IsUnreadable = true;
}

QString TRegistryFile::SkippedLinesText() const {
    if (Skipped.empty())
        return {};
    const QString Count =
        Skipped.size() == 1 ? QString() : QStringLiteral(" (and %1 more)").arg(Skipped.size() - 1);
    return QStringLiteral("The settings file '%1': line %2%3 could not be read and was skipped; "
                          "the file as it is will be kept aside at the next save.")
        .arg(Name)
        .arg(Skipped.front())
        .arg(Count);
}

// Found by sort key, so any case and stray backslashes still find the key.
const TRegKeyData* TRegistryFile::FindKey(const QString& Key) const {
    const auto Found = Keys.find(RegKeySortKey(Key));
    return Found == Keys.end() ? nullptr : &Found->second;
}

bool TRegistryFile::KeyExists(const QString& Key) const {
    return FindKey(Key) != nullptr;
}

// Throws before any change for an empty path or one with control characters. Ancestors are created
// along with the key.
void TRegistryFile::CreateKey(const QString& Key) {
    const QString Path = NormalizeRegKeyPath(Key);
    if (Path.isEmpty() || HasControl(Path))
        throw TRegistryError(QStringLiteral("Invalid registry key name."));
    EnsureKey(Keys, Path);
}

// An empty Name asks for the default value. The lookup is a linear scan, in any case.
std::optional<TRegValue> TRegistryFile::Value(const QString& Key, const QString& Name) const {
    if (const TRegKeyData* Data = FindKey(Key))
        for (const TRegValue& V : Data->Values)
            if (Lower(V.Name) == Lower(Name))
                return V;
    return std::nullopt;
}

bool TRegistryFile::ValueExists(const QString& Key, const QString& Name) const {
    return Value(Key, Name).has_value();
}

// Sz and ExpandSz read alike, with nothing expanded, and the text ends at the first NUL. Throws
// when the value is missing or of another type.
QString TRegistryFile::ReadString(const QString& Key, const QString& Name) const {
    const auto V = Value(Key, Name);
    if (!V)
        throw TRegistryError(QStringLiteral("Registry value '%1' does not exist.").arg(Name));
    if (V->Type != RegType::Sz && V->Type != RegType::ExpandSz)
        throw TRegistryError(QStringLiteral("Invalid data type for '%1'.").arg(Name));
    return RegDataText(V->Data).value_or(QString());
}

std::int32_t TRegistryFile::ReadInteger(const QString& Key, const QString& Name) const {
    const auto V = Value(Key, Name);
    if (!V)
        throw TRegistryError(QStringLiteral("Registry value '%1' does not exist.").arg(Name));
    if (V->Type != RegType::Dword || V->Data.size() != 4)
        throw TRegistryError(QStringLiteral("Invalid data type for '%1'.").arg(Name));
    quint32 Number = 0;
    for (int i = 0; i < 4; ++i)
        Number |= quint32{static_cast<uchar>(V->Data[i])} << (8 * i);
    return static_cast<std::int32_t>(Number);
}

void TRegistryFile::WriteValue(const QString& Key, TRegValue Value) {
    // A line break in a name would end its line in the file; the rest of the controls go too.
    if (HasControl(Value.Name))
        throw TRegistryError(QStringLiteral("Invalid registry value name."));
    // The name is checked first, so a refused name creates no key. CreateKey normalizes Key as
    // RegKeySortKey does, so at() finds it.
    CreateKey(Key);
    SetValue(Keys.at(RegKeySortKey(Key)), std::move(Value));
}

void TRegistryFile::WriteString(const QString& Key, const QString& Name, const QString& Text) {
    // Checked before any change, so a refused text leaves the document as it was.
    RequireWholeText(Name, Text);
    WriteValue(Key, TRegValue{Name, RegType::Sz, RegTextData(Text)});
}

void TRegistryFile::WriteExpandString(const QString& Key, const QString& Name,
                                      const QString& Text) {
    RequireWholeText(Name, Text);
    WriteValue(Key, TRegValue{Name, RegType::ExpandSz, RegTextData(Text)});
}

void TRegistryFile::WriteInteger(const QString& Key, const QString& Name, std::int32_t Number) {
    QByteArray Data;
    // The bits as written: -1 is stored as FF FF FF FF, and ReadInteger gives -1 back.
    const auto Bits = static_cast<quint32>(Number);
    for (int i = 0; i < 4; ++i)
        Data.append(static_cast<char>((Bits >> (8 * i)) & 0xFF));
    WriteValue(Key, TRegValue{Name, RegType::Dword, Data});
}

// False when the key or the value is not there. The key itself stays, even with no values left.
bool TRegistryFile::DeleteValue(const QString& Key, const QString& Name) {
    const auto Found = Keys.find(RegKeySortKey(Key));
    return Found != Keys.end() && RemoveValue(Found->second, Name);
}

// Copies the file beside itself as <name>.unreadable-<time> or <name>.skipped-lines-<time>, adding
// -1, -2 and so on while the name is taken. Returns empty on success, and also when there is no
// regular file to copy.
QString TRegistryFile::KeepAside() const {
    // Only a regular file: copying a FIFO or a device could block or never end.
    if (!QFileInfo(Name).isFile())
        return {};
    const QString Base =
        Name + (IsUnreadable ? QStringLiteral(".unreadable-") : QStringLiteral(".skipped-lines-")) +
        Timestamp();
    QString Target = Base;
    for (int i = 1; QFileInfo::exists(Target); ++i)
        Target = Base + QLatin1Char('-') + QString::number(i);
    if (!QFile::copy(Name, Target))
        return QStringLiteral("Cannot keep the settings file '%1' aside as '%2'.")
            .arg(Name, Target);
    // The copy may hold the account; keep it as private as the file itself.
    QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

// Keeping aside comes first, because the write replaces the only copy of what could not be read,
// and a failed copy stops the save. The flags are cleared only after a successful write, so after
// a failed one the next Save keeps the file aside again.
QString TRegistryFile::Save() {
    if (IsUnreadable || !Skipped.empty())
        if (QString Error = KeepAside(); !Error.isEmpty())
            return Error;
    const QString Folder = QFileInfo(Name).absolutePath();
    if (!MakePrivatePath(Folder))
        return QStringLiteral("Cannot create the settings folder '%1'.").arg(Folder);
    if (const QString Error =
            WriteFileDurably(Name, FormatRegFile(Keys), QFile::ReadOwner | QFile::WriteOwner);
        !Error.isEmpty())
        return QStringLiteral("Cannot save the settings file '%1': %2").arg(Name, Error);
    IsUnreadable = false;
    Skipped.clear();
    return {};
}
