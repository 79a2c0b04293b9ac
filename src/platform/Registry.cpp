#include "Registry.h"

#include "Hex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QString RootName = QStringLiteral("HKEY_CURRENT_USER");
const QString Header = QStringLiteral("Windows Registry Editor Version 5.00");
// A settings file is a few hundred bytes; anything far larger is not ours to parse.
constexpr qint64 MaxFileSize = qint64{4} * 1024 * 1024;
constexpr int WrapColumn = 76;

QString Lower(const QString& Text) {
    return Text.toCaseFolded();
}

// ---- reading -------------------------------------------------------------------------------

std::optional<QString> DecodeFileText(const QByteArray& Bytes) {
    QByteArrayView View(Bytes);
    auto Encoding = QStringConverter::Utf8;
    if (View.startsWith("\xEF\xBB\xBF")) {
        View = View.sliced(3);
    } else if (View.startsWith("\xFF\xFE")) {
        View = View.sliced(2);
        Encoding = QStringConverter::Utf16LE;
    }
    QStringDecoder Decoder(Encoding, QStringConverter::Flag::Stateless);
    QString Text = Decoder.decode(View);
    // The UTF-16 decoder passes unpaired surrogates, which no save could write back.
    if (Decoder.hasError() || !Text.isValidUtf16())
        return std::nullopt;
    return Text;
}

// Joins lines ending in '\' (how long hex data is wrapped) with the line after them. Works on
// Pending in place: copying it for every wrapped line made long data quadratic.
QStringList LogicalLines(const QString& Text) {
    QStringList Result;
    QString Pending;
    bool Continued = false;
    for (QString Line : Text.split(QLatin1Char('\n'))) {
        if (Line.endsWith(QLatin1Char('\r')))
            Line.chop(1);
        Pending += Continued ? Line.trimmed() : Line;
        qsizetype End = Pending.size();
        while (End > 0 && Pending[End - 1].isSpace())
            --End;
        qsizetype Start = 0;
        while (Start < End && Pending[Start].isSpace())
            ++Start;
        Continued = Start < End && Pending[End - 1] == QLatin1Char('\\') &&
                    Pending[Start] != QLatin1Char('[');
        if (Continued) {
            Pending.truncate(End - 1);
            Pending.remove(0, Start);
            continue;
        }
        Result.append(Pending);
        Pending.clear();
    }
    if (Continued)
        Result.append(Pending);
    return Result;
}

// A quoted text at Pos with the escapes \\ and \"; Pos moves past the closing quote.
std::optional<QString> ParseQuoted(const QString& Line, qsizetype& Pos) {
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

std::optional<QByteArray> ParseHexBytes(QStringView Text) {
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

// The data after '=': nothing when it cannot be read.
std::optional<TRegValue> ParseData(QStringView Data) {
    Data = Data.trimmed();
    TRegValue Value;
    if (Data.startsWith(QLatin1Char('"'))) {
        const QString Line = Data.toString();
        qsizetype Pos = 0;
        const auto Text = ParseQuoted(Line, Pos);
        if (!Text || !QStringView(Line).sliced(Pos).trimmed().isEmpty())
            return std::nullopt;
        Value.Type = RegType::Sz;
        Value.Data = RegTextData(*Text);
        return Value;
    }
    if (Data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const auto Number = ParseHexNumber(Data.sliced(6).trimmed());
        if (!Number)
            return std::nullopt;
        Value.Type = RegType::Dword;
        for (int i = 0; i < 4; ++i)
            Value.Data.append(static_cast<char>((*Number >> (8 * i)) & 0xFF));
        return Value;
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
    const auto Bytes = ParseHexBytes(Rest.sliced(1));
    if (!Bytes)
        return std::nullopt;
    Value.Data = *Bytes;
    return Value;
}

void EnsureKey(TRegDocument& Keys, const QString& Path) {
    const QStringList Parts = Path.split(QLatin1Char('\\'));
    QString Prefix;
    for (const QString& Part : Parts) {
        Prefix += (Prefix.isEmpty() ? QString() : QStringLiteral("\\")) + Part;
        Keys.try_emplace(RegKeySortKey(Prefix), TRegKeyData{Prefix, {}});
    }
}

void RemoveKeyTree(TRegDocument& Keys, const QString& Path) {
    const QString Key = RegKeySortKey(Path);
    const QString Below = Key + QChar(1);
    std::erase_if(Keys, [&](const auto& Entry) {
        return Entry.first == Key || Entry.first.startsWith(Below);
    });
}

void SetValue(TRegKeyData& Key, TRegValue Value) {
    for (TRegValue& Old : Key.Values)
        if (Lower(Old.Name) == Lower(Value.Name)) {
            Value.Name = Old.Name;
            Old = std::move(Value);
            return;
        }
    Key.Values.push_back(std::move(Value));
}

// Value positions by folded name, per key, while a file is read: a hand-made or hostile file
// with thousands of values in one key still reads in linear time.
class TValueIndex {
public:
    void Set(TRegKeyData& Key, TRegValue Value) {
        auto& Positions = For(Key);
        const QString Folded = Lower(Value.Name);
        if (const auto Found = Positions.constFind(Folded); Found != Positions.cend()) {
            TRegValue& Old = Key.Values[*Found];
            Value.Name = Old.Name;
            Old = std::move(Value);
            return;
        }
        Positions.insert(Folded, Key.Values.size());
        Key.Values.push_back(std::move(Value));
    }
    // Removing shifts the positions of that key; removing keys may free their addresses.
    void Forget(const TRegKeyData& Key) { Index.erase(&Key); }
    void ForgetAll() { Index.clear(); }

private:
    QHash<QString, std::size_t>& For(const TRegKeyData& Key) {
        const auto [Entry, Added] = Index.try_emplace(&Key);
        if (Added)
            for (std::size_t i = 0; i < Key.Values.size(); ++i)
                Entry->second.insert(Lower(Key.Values[i].Name), i);
        return Entry->second;
    }

    std::map<const TRegKeyData*, QHash<QString, std::size_t>> Index;
};

bool RemoveValue(TRegKeyData& Key, const QString& Name) {
    return std::erase_if(Key.Values,
                         [&](const TRegValue& V) { return Lower(V.Name) == Lower(Name); }) > 0;
}

// "[HKEY_CURRENT_USER\Path]" or "[-HKEY_CURRENT_USER\Path]": the path, or nothing.
std::optional<QString> SectionPath(QStringView Inner) {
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
    QString Result = Text;
    Result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    Result.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return Result;
}

// REG_SZ data that the quoted form holds exactly.
std::optional<QString> PlainText(const TRegValue& Value) {
    if (Value.Type != RegType::Sz)
        return std::nullopt;
    auto Text = RegDataText(Value.Data);
    if (!Text || RegTextData(*Text) != Value.Data || Text->contains(QLatin1Char('\n')) ||
        Text->contains(QLatin1Char('\r')))
        return std::nullopt;
    return Text;
}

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

QString Timestamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

QString RegKeySortKey(const QString& Path) {
    // Separator below every character, so that a key sorts right before its subkeys.
    QString Key = Lower(NormalizeRegKeyPath(Path));
    Key.replace(QLatin1Char('\\'), QChar(1));
    return Key;
}

QString NormalizeRegKeyPath(const QString& Path) {
    return Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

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

std::optional<TRegDocument> ParseRegFile(const QByteArray& Bytes) {
    const auto Text = DecodeFileText(Bytes);
    if (!Text)
        return std::nullopt;
    TRegDocument Keys;
    TRegKeyData* Current = nullptr;
    TValueIndex Values;
    bool SeenHeader = false;
    for (const QString& Raw : LogicalLines(*Text)) {
        const QString Line = Raw.trimmed();
        if (Line.isEmpty() || Line.startsWith(QLatin1Char(';')))
            continue;
        if (!SeenHeader) {
            if (Line != Header)
                return std::nullopt;
            SeenHeader = true;
            continue;
        }
        if (Line.startsWith(QLatin1Char('['))) {
            if (!Line.endsWith(QLatin1Char(']')))
                return std::nullopt;
            const bool Delete = Line.startsWith(QLatin1String("[-"));
            const auto Path = SectionPath(QStringView(Line).sliced(Delete ? 2 : 1).chopped(1));
            if (!Path)
                return std::nullopt;
            Current = nullptr;
            if (Delete) {
                RemoveKeyTree(Keys, *Path);
                Values.ForgetAll();
            } else {
                EnsureKey(Keys, *Path);
                Current = &Keys.at(RegKeySortKey(*Path));
            }
            continue;
        }
        if (!Current)
            return std::nullopt;
        qsizetype Pos = 0;
        QString Name;
        if (Line.startsWith(QLatin1Char('@'))) {
            Pos = 1;
        } else {
            const auto Quoted = ParseQuoted(Line, Pos);
            if (!Quoted)
                return std::nullopt;
            Name = *Quoted;
        }
        while (Pos < Line.size() && Line[Pos].isSpace())
            ++Pos;
        if (Pos >= Line.size() || Line[Pos] != QLatin1Char('='))
            return std::nullopt;
        const QStringView Data = QStringView(Line).sliced(Pos + 1).trimmed();
        if (Data == u"-") {
            RemoveValue(*Current, Name);
            Values.Forget(*Current);
            continue;
        }
        auto Value = ParseData(Data);
        if (!Value)
            return std::nullopt;
        Value->Name = Name;
        Values.Set(*Current, std::move(*Value));
    }
    if (!SeenHeader)
        return std::nullopt;
    return Keys;
}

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

bool MakePrivatePath(const QString& Path) {
    const QFileInfo Info(Path);
    if (Info.exists())
        return Info.isDir();
    const QString Parent = Info.absolutePath();
    if (Parent != Info.absoluteFilePath() && !MakePrivatePath(Parent))
        return false;
    return QDir().mkdir(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(Path).isDir();
}

TRegistryFile::TRegistryFile(QString FileName) : Name(std::move(FileName)) {
    QFile File(Name);
    if (!File.exists())
        return;
    std::optional<TRegDocument> Parsed;
    if (File.open(QIODevice::ReadOnly) && File.size() <= MaxFileSize)
        Parsed = ParseRegFile(File.readAll());
    if (Parsed)
        Keys = std::move(*Parsed);
    else
        IsUnreadable = true;
}

const TRegKeyData* TRegistryFile::FindKey(const QString& Key) const {
    const auto Found = Keys.find(RegKeySortKey(Key));
    return Found == Keys.end() ? nullptr : &Found->second;
}

bool TRegistryFile::KeyExists(const QString& Key) const {
    return FindKey(Key) != nullptr;
}

void TRegistryFile::CreateKey(const QString& Key) {
    const QString Path = NormalizeRegKeyPath(Key);
    if (Path.isEmpty())
        throw TRegistryError(QStringLiteral("Invalid registry key name."));
    EnsureKey(Keys, Path);
}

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
    CreateKey(Key);
    SetValue(Keys.at(RegKeySortKey(Key)), std::move(Value));
}

void TRegistryFile::WriteString(const QString& Key, const QString& Name, const QString& Text) {
    WriteValue(Key, TRegValue{Name, RegType::Sz, RegTextData(Text)});
}

void TRegistryFile::WriteExpandString(const QString& Key, const QString& Name,
                                      const QString& Text) {
    WriteValue(Key, TRegValue{Name, RegType::ExpandSz, RegTextData(Text)});
}

void TRegistryFile::WriteInteger(const QString& Key, const QString& Name, std::int32_t Number) {
    QByteArray Data;
    const auto Bits = static_cast<quint32>(Number);
    for (int i = 0; i < 4; ++i)
        Data.append(static_cast<char>((Bits >> (8 * i)) & 0xFF));
    WriteValue(Key, TRegValue{Name, RegType::Dword, Data});
}

bool TRegistryFile::DeleteValue(const QString& Key, const QString& Name) {
    const auto Found = Keys.find(RegKeySortKey(Key));
    return Found != Keys.end() && RemoveValue(Found->second, Name);
}

QString TRegistryFile::KeepUnreadableAside() const {
    const QString Base = Name + QStringLiteral(".unreadable-") + Timestamp();
    QString Target = Base;
    for (int i = 1; QFileInfo::exists(Target); ++i)
        Target = Base + QLatin1Char('-') + QString::number(i);
    if (!QFile::copy(Name, Target))
        return QStringLiteral("Cannot keep the unreadable settings file '%1' aside as '%2'.")
            .arg(Name, Target);
    // The copy may hold the account; keep it as private as the file itself.
    QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

QString TRegistryFile::Save() {
    if (IsUnreadable && QFileInfo::exists(Name))
        if (QString Error = KeepUnreadableAside(); !Error.isEmpty())
            return Error;
    const QString Folder = QFileInfo(Name).absolutePath();
    if (!MakePrivatePath(Folder))
        return QStringLiteral("Cannot create the settings folder '%1'.").arg(Folder);

    QSaveFile File(Name);
    const QByteArray Content = FormatRegFile(Keys);
    // Unbuffered: a short write (full disk, size limit) must show here, not vanish in a flush.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !File.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        File.write(Content) != Content.size() || !File.commit())
        return QStringLiteral("Cannot save the settings file '%1': %2")
            .arg(Name, File.errorString());
    IsUnreadable = false;
    return {};
}
