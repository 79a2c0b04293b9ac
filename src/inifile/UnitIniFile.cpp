/*
 * Turns tariff-file bytes into bandwidth and package records. LoadIniFile reads the file under a
 * size cap, and LoadIniBytes decodes and parses the text and maps each section whose name starts
 * with Brzina or Paket to a record, with defaults for missing keys and the section's name when
 * Opis is absent. FindIniPackage and FindIniBandwidth then pick a single record by its exact name.
 */
#include "UnitIniFile.h"

#include "FileIo.h"
#include "IniReader.h"
#include "IntText.h"

#include <QDir>

namespace {

// A tariff file is a few hundred bytes; anything this large is the wrong file, and
// reading it whole could exhaust memory.
constexpr qint64 MaxIniFileMB = 16;
// 16 * 1024 * 1024 = 16777216 bytes.
constexpr qint64 MaxIniFileSize = MaxIniFileMB * 1024 * 1024;

std::int32_t ReadInteger(const TIniSection& Section, QStringView Key, std::int32_t Default) {
    const std::optional<QString> Value = FindIniValue(Section, Key);
    // A missing key gives Default directly; a present value goes to TextToIntDef with that same
    // Default.
    return Value ? TextToIntDef(*Value, Default) : Default;
}

TIniBandwidth ReadBandwidth(const TIniSection& Section) {
    TIniBandwidth Entry;
    Entry.Name = FindIniValue(Section, u"Opis").value_or(Section.Name);
    Entry.Price = ReadInteger(Section, u"Cijena", 0);
    Entry.Valid = true;
    return Entry;
}

TIniPackage ReadPackage(const TIniSection& Section) {
    TIniPackage Entry;
    Entry.Name = FindIniValue(Section, u"Opis").value_or(Section.Name);
    // -1 when the key is missing, which the package record treats as no limit because it is not
    // above 0.
    Entry.LimitBlock = ReadInteger(Section, u"LimitBlok", -1);
    Entry.LimitPrice = ReadInteger(Section, u"LimitCijena", 0);
    Entry.ExtraBlock = ReadInteger(Section, u"IznadBlok", -1);
    Entry.ExtraPrice = ReadInteger(Section, u"IznadCijena", 0);
    Entry.ExtraFairPlay = ReadInteger(Section, u"IznadFairPlay", 0) != 0;
    // 512 when the section gives no value.
    Entry.IconLineMB = ReadInteger(Section, u"IkonaLinija", 512);
    Entry.Valid = true;
    return Entry;
}

QString ReadError(const QString& FileName, const QString& Reason) {
    return QStringLiteral("The tariff file \"%1\" cannot be read: %2")
        .arg(QDir::toNativeSeparators(FileName), Reason);
}

template <typename TEntry>
void FindByName(const QString& Name, const std::vector<TEntry>& Table, TEntry& Result) {
    // Valid is cleared first so a miss shows; a hit copies the whole entry, whose Valid was set
    // true when it was read.
    Result.Valid = false;
    // No early exit: of several entries with the same name the last one wins.
    for (const TEntry& Entry : Table)
        if (Entry.Name == Name)
            Result = Entry;
}

} // namespace

void LoadIniBytes(QByteArrayView Bytes, TIniBandwidths& Bandwidths, TIniPackages& Packages) {
    for (const TIniSection& Section : ParseIniText(DecodeIniBytes(Bytes))) {
        // Names match by prefix and case-sensitively, so [Paket 1] and [PaketX] both count, and
        // sections with neither prefix are skipped.
        if (Section.Name.startsWith(u"Brzina"))
            Bandwidths.push_back(ReadBandwidth(Section));
        if (Section.Name.startsWith(u"Paket"))
            Packages.push_back(ReadPackage(Section));
    }
}

void LoadIniFile(const QString& FileName, TIniBandwidths& Bandwidths, TIniPackages& Packages,
                 QString& ErrorText) {
    ErrorText.clear();
    const TFileRead File = ReadRegularFile(FileName, MaxIniFileSize);
    // TooLarge is tested before Error, so an oversized file reports the size limit rather than a
    // generic read error.
    if (File.TooLarge) {
        ErrorText =
            ReadError(FileName, QStringLiteral("it is larger than %1 MB").arg(MaxIniFileMB));
        return;
    }
    if (!File.Error.isEmpty()) {
        ErrorText = ReadError(FileName, File.Error);
        return;
    }
    // Entries are appended to whatever the vectors already hold; on the failures above both
    // vectors stay untouched.
    LoadIniBytes(File.Bytes, Bandwidths, Packages);
}

void FindIniPackage(const QString& Name, const TIniPackages& Packages, TIniPackage& Result) {
    FindByName(Name, Packages, Result);
}

void FindIniBandwidth(const QString& Name, const TIniBandwidths& Bandwidths,
                      TIniBandwidth& Result) {
    FindByName(Name, Bandwidths, Result);
}
