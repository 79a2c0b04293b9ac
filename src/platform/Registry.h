#pragma once
// The per-user registry (HKEY_CURRENT_USER) kept as one file in the Windows ".reg" export
// format, so that a person can read it, edit it and import it on Windows.
//
// Keys and value names are compared without regard to letter case and keep the case they were
// created with. Values hold the Windows registry type and raw data: texts are UTF-16LE with a
// terminating NUL, DWORDs four little-endian bytes, anything else kept byte for byte.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace RegType {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Sz = 1;
constexpr std::uint32_t ExpandSz = 2;
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t Dword = 4;
} // namespace RegType

struct TRegValue {
    QString Name; // empty: the key's default value ("@" in the file)
    std::uint32_t Type = RegType::None;
    QByteArray Data;
    bool operator==(const TRegValue&) const = default;
};

struct TRegKeyData {
    QString Path; // below HKEY_CURRENT_USER, parts joined by '\', as first created
    std::vector<TRegValue> Values;
    bool operator==(const TRegKeyData&) const = default;
};

// Keys by their sort key (see RegKeySortKey), so that a file lists them in tree order.
using TRegDocument = std::map<QString, TRegKeyData>;

class TRegistryError : public std::runtime_error {
public:
    explicit TRegistryError(const QString& Message)
        : std::runtime_error(Message.toStdString()), Text(Message) {}
    QString Text;
};

QString RegKeySortKey(const QString& Path);
// A key path with its separators tidied ("\Software\\A\" gives "Software\A").
QString NormalizeRegKeyPath(const QString& Path);

// The file's text (UTF-16LE or UTF-8 with a byte-order mark, UTF-8, else Windows-1250);
// nothing when it is no registry file at all. A line that cannot be read is passed over, as
// Windows' own import does, and its number (counted from 1) added to SkippedLines.
std::optional<TRegDocument> ParseRegFile(const QByteArray& Bytes,
                                         std::vector<int>* SkippedLines = nullptr);
QByteArray FormatRegFile(const TRegDocument& Document);

QByteArray RegTextData(const QString& Text);
// The text up to the first NUL; nothing when the data is no text.
std::optional<QString> RegDataText(const QByteArray& Data);

// $XDG_CONFIG_HOME (default ~/.config), read anew at every call.
QString ConfigHomePath();
// "<config home>/<Vendor>/<Title>.reg".
QString RegistryFileName(const QString& Vendor, const QString& Title);

// One open registry file. Reads the file once when constructed; changes stay in memory until
// Save(), which replaces the file as a whole or leaves it untouched.
class TRegistryFile {
public:
    explicit TRegistryFile(QString FileName);

    const QString& FileName() const { return Name; }
    // The file exists but could not be read or parsed; it reads as empty and is kept aside at
    // the next save.
    bool Unreadable() const { return IsUnreadable; }
    // Lines passed over while reading; the file is kept aside at the next save as well.
    const std::vector<int>& SkippedLines() const { return Skipped; }
    // Which line was skipped, for the user; empty when none was.
    QString SkippedLinesText() const;

    bool KeyExists(const QString& Key) const;
    // Creates the key and its missing parents.
    void CreateKey(const QString& Key);
    bool ValueExists(const QString& Key, const QString& Name) const;
    std::optional<TRegValue> Value(const QString& Key, const QString& Name) const;

    // Throw TRegistryError when the stored type does not fit.
    QString ReadString(const QString& Key, const QString& Name) const;
    std::int32_t ReadInteger(const QString& Key, const QString& Name) const;

    // Create the key when missing. Throw TRegistryError for a key or value name holding a
    // control character and for a text holding an unpaired surrogate: neither would read back.
    void WriteValue(const QString& Key, TRegValue Value);
    void WriteString(const QString& Key, const QString& Name, const QString& Text);
    void WriteExpandString(const QString& Key, const QString& Name, const QString& Text);
    void WriteInteger(const QString& Key, const QString& Name, std::int32_t Number);
    bool DeleteValue(const QString& Key, const QString& Name);

    // Replaces the file durably (WriteFileDurably; mode 0600, missing folders 0700). An old
    // file that could not be read, or only in part, is first copied aside as
    // "<name>.unreadable-YYYYMMDD-HHMMSS" or "<name>.skipped-lines-YYYYMMDD-HHMMSS".
    // Empty on success, else the reason.
    QString Save();

    const TRegDocument& Document() const { return Keys; }

private:
    const TRegKeyData* FindKey(const QString& Key) const;
    QString KeepAside() const;

    QString Name;
    TRegDocument Keys;
    bool IsUnreadable = false;
    std::vector<int> Skipped;
};
