#include "FileVersion.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <system_error>

// The stamp is a named ELF section (see cmake/KavriloVersion.cmake). Only the section headers
// are parsed, so the reader works on any file, stripped or not, of either ELF class and byte
// order. Every offset comes from the file and is checked against its size before use.
namespace {

constexpr char SectionName[] = ".kavrilo_version";
constexpr char Magic[] = "KVRLVER1";
constexpr std::size_t MagicSize = 8;
constexpr std::size_t StampSize = MagicSize + 8;

class TElfView {
public:
    TElfView(const uchar* Data, std::uint64_t Size, bool Is64, bool BigEndian)
        : Data(Data), Size(Size), Is64(Is64), BigEndian(BigEndian) {}

    bool Has(std::uint64_t Offset, std::uint64_t Length) const {
        return Offset <= Size && Length <= Size - Offset;
    }
    // Callers check the range with Has() first.
    std::uint64_t Read(std::uint64_t Offset, unsigned Bytes) const {
        std::uint64_t Value = 0;
        for (unsigned i = 0; i < Bytes; ++i) {
            const unsigned Shift = BigEndian ? 8 * (Bytes - 1 - i) : 8 * i;
            Value |= std::uint64_t{Data[Offset + i]} << Shift;
        }
        return Value;
    }
    std::uint64_t Word(std::uint64_t Offset) const { return Read(Offset, Is64 ? 8 : 4); }

    const uchar* Data;
    std::uint64_t Size;
    bool Is64;
    bool BigEndian;
};

struct TSection {
    std::uint64_t NameOffset = 0;
    std::uint64_t Type = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

constexpr std::uint64_t SectionNoBits = 8; // SHT_NOBITS: occupies no file space

std::optional<TSection> SectionHeader(const TElfView& Elf, std::uint64_t Table,
                                      std::uint64_t EntrySize, std::uint64_t Index) {
    const std::uint64_t At = Table + Index * EntrySize;
    if (!Elf.Has(At, EntrySize))
        return std::nullopt;
    TSection S;
    S.NameOffset = Elf.Read(At, 4);
    S.Type = Elf.Read(At + 4, 4);
    S.Offset = Elf.Word(At + (Elf.Is64 ? 24 : 16));
    S.Size = Elf.Is64 ? Elf.Read(At + 32, 8) : Elf.Read(At + 20, 4);
    return S;
}

bool NameIs(const TElfView& Elf, const TSection& Names, std::uint64_t NameOffset) {
    constexpr std::uint64_t Length = sizeof(SectionName); // with the terminating NUL
    if (NameOffset > Names.Size || Length > Names.Size - NameOffset)
        return false;
    const std::uint64_t At = Names.Offset + NameOffset;
    return Elf.Has(At, Length) && std::memcmp(Elf.Data + At, SectionName, Length) == 0;
}

std::optional<TFileVersion> ParseStamp(const TElfView& Elf, const TSection& S) {
    if (S.Type == SectionNoBits || S.Size < StampSize || !Elf.Has(S.Offset, StampSize))
        return std::nullopt;
    const uchar* P = Elf.Data + S.Offset;
    if (std::memcmp(P, Magic, MagicSize) != 0)
        return std::nullopt;
    TFileVersion V{};
    for (std::size_t i = 0; i < V.size(); ++i)
        V[i] = static_cast<std::uint16_t>((P[MagicSize + 2 * i] << 8) | P[MagicSize + 2 * i + 1]);
    return V;
}

std::optional<TFileVersion> FindStamp(const uchar* Data, std::uint64_t Size) {
    if (Size < 16 || std::memcmp(Data,
                                 "\x7f"
                                 "ELF",
                                 4) != 0)
        return std::nullopt;
    const uchar Class = Data[4];
    const uchar Order = Data[5];
    if ((Class != 1 && Class != 2) || (Order != 1 && Order != 2))
        return std::nullopt;
    const TElfView Elf(Data, Size, Class == 2, Order == 2);
    const std::uint64_t HeaderSize = Elf.Is64 ? 64 : 52;
    if (!Elf.Has(0, HeaderSize))
        return std::nullopt;

    const std::uint64_t Table = Elf.Word(Elf.Is64 ? 40 : 32);
    const std::uint64_t EntrySize = Elf.Read(Elf.Is64 ? 58 : 46, 2);
    const std::uint64_t Count = Elf.Read(Elf.Is64 ? 60 : 48, 2);
    const std::uint64_t NamesIndex = Elf.Read(Elf.Is64 ? 62 : 50, 2);
    if (EntrySize < (Elf.Is64 ? 64u : 40u) || Count == 0 || NamesIndex >= Count ||
        !Elf.Has(Table, Count * EntrySize))
        return std::nullopt;

    const auto Names = SectionHeader(Elf, Table, EntrySize, NamesIndex);
    if (!Names || !Elf.Has(Names->Offset, Names->Size))
        return std::nullopt;
    for (std::uint64_t i = 0; i < Count; ++i) {
        const auto S = SectionHeader(Elf, Table, EntrySize, i);
        if (S && NameIs(Elf, *Names, S->NameOffset))
            return ParseStamp(Elf, *S);
    }
    return std::nullopt;
}

QString ReadExecutableLink() {
    std::error_code Error;
    const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    // The bytes of a file name, which need not be UTF-8.
    return Error ? QString() : QFile::decodeName(QByteArray::fromStdString(Path.native()));
}

// Once a package upgrade has replaced the running file, the link reads "<path> (deleted)".
const QString& StartupExecutablePath() {
    static const QString Path = ReadExecutableLink();
    return Path;
}

// Read during static initialisation, so at start-up rather than at the first save.
[[maybe_unused]] const bool ExecutablePathTaken = !StartupExecutablePath().isNull();

} // namespace

std::optional<TFileVersion> ReadFileVersion(const QString& FileName) {
    // Only regular files: opening a FIFO or a device could block or never end.
    if (!QFileInfo(FileName).isFile())
        return std::nullopt;
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly) || File.size() <= 0)
        return std::nullopt;
    const qint64 Size = File.size();
    uchar* Data = File.map(0, Size);
    if (!Data)
        return std::nullopt;
    auto Version = FindStamp(Data, static_cast<std::uint64_t>(Size));
    File.unmap(Data);
    return Version;
}

QString ExecutablePath() {
    return StartupExecutablePath();
}
