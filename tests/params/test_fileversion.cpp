/*
 * Tests ReadFileVersion, which finds a four-part version stamp in a named ELF section. TElfFixture
 * assembles small ELF images in both classes and byte orders, and Stamp makes the section's
 * content. FileVersionTest writes each image to its own numbered file. The cases require a stamp
 * to be found only when the header, the section table, the section name and the stamp are all
 * intact.
 */
#include <gtest/gtest.h>

#include "FileVersion.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Builds a minimal ELF file: a header, the section-name table and optionally a stamp section.
struct TElfFixture {
    bool Is64 = true;
    bool BigEndian = false;
    QByteArray SectionName = ".kavrilo_version";
    QByteArray Payload; // section content; empty: no stamp section at all

    // Writes Value over Bytes bytes at At in the fixture's byte order; B must already be long
    // enough.
    void Put(QByteArray& B, qsizetype At, quint64 Value, int Bytes) const {
        for (int i = 0; i < Bytes; ++i) {
            const int Shift = BigEndian ? 8 * (Bytes - 1 - i) : 8 * i;
            B[At + i] = static_cast<char>((Value >> Shift) & 0xFF);
        }
    }

    QByteArray Build() const {
        const int HeaderSize = Is64 ? 64 : 52;
        const int EntrySize = Is64 ? 64 : 40;
        // The name table starts with an empty name and .shstrtab, so the name table's own name is
        // at offset 1 and the stamp's name at offset 11.
        QByteArray Names = QByteArray(1, '\0') + ".shstrtab" + QByteArray(1, '\0');
        const qsizetype StampName = Names.size();
        Names += SectionName + QByteArray(1, '\0');

        QByteArray B(HeaderSize, '\0');
        // Identification bytes: the ELF magic, then the class (1 = 32-bit, 2 = 64-bit), the data
        // encoding (1 = little, 2 = big endian) and version 1.
        B.replace(0, 4,
                  "\x7f"
                  "ELF");
        B[4] = Is64 ? 2 : 1;
        B[5] = BigEndian ? 2 : 1;
        B[6] = 1;
        const qsizetype NamesAt = B.size();
        B += Names;
        const qsizetype PayloadAt = B.size();
        B += Payload;
        const qsizetype TableAt = B.size();
        // Entry 0 stays the zeroed null section, entry 1 is the name table and entry 2 the stamp
        // when there is one.
        const int Count = Payload.isEmpty() ? 2 : 3;
        B += QByteArray(Count * EntrySize, '\0');

        auto Section = [&](int Index, quint64 Name, quint64 Type, quint64 Offset, quint64 Size) {
            const qsizetype At = TableAt + Index * EntrySize;
            Put(B, At, Name, 4);
            Put(B, At + 4, Type, 4);
            // Only sh_name, sh_type, sh_offset and sh_size are filled; their offsets differ
            // between the 32-bit and the 64-bit entry layout.
            Put(B, At + (Is64 ? 24 : 16), Offset, Is64 ? 8 : 4);
            Put(B, At + (Is64 ? 32 : 20), Size, Is64 ? 8 : 4);
        };
        Section(1, 1, 3, NamesAt, Names.size());
        if (!Payload.isEmpty())
            Section(2, StampName, 1, PayloadAt, Payload.size());

        // Header fields: the section table's offset, the entry size, the entry count and index 1
        // of the name table.
        Put(B, Is64 ? 40 : 32, TableAt, Is64 ? 8 : 4);
        Put(B, Is64 ? 58 : 46, EntrySize, 2);
        Put(B, Is64 ? 60 : 48, Count, 2);
        Put(B, Is64 ? 62 : 50, 1, 2);
        return B;
    }
};

QByteArray Stamp(quint16 A, quint16 B, quint16 C, quint16 D) {
    // Eight magic bytes followed by four big-endian 16-bit parts, 16 bytes in all.
    QByteArray P("KVRLVER1");
    for (quint16 V : {A, B, C, D}) {
        P += static_cast<char>(V >> 8);
        P += static_cast<char>(V & 0xFF);
    }
    return P;
}

class FileVersionTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Write(const QByteArray& Bytes) {
        const QString Name = Dir.filePath(QString::number(++Counter));
        QFile F(Name);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return Name;
    }
    int Counter = 0;
};

TEST_F(FileVersionTest, OwnExecutableCarriesTheProjectVersion) {
    const auto V = ReadFileVersion(ExecutablePath());
    ASSERT_TRUE(V.has_value());
    const QString Text =
        QStringLiteral("%1.%2.%3.%4").arg((*V)[0]).arg((*V)[1]).arg((*V)[2]).arg((*V)[3]);
    EXPECT_EQ(Text, QStringLiteral(KAVRILO_PROJECT_VERSION));
}

TEST_F(FileVersionTest, StampFoundInEveryElfClassAndByteOrder) {
    for (bool Is64 : {true, false})
        for (bool BigEndian : {false, true}) {
            // 65535 checks that a part can use its full 16 bits.
            TElfFixture E{Is64, BigEndian, ".kavrilo_version", Stamp(10, 0, 65535, 1234)};
            const auto V = ReadFileVersion(Write(E.Build()));
            ASSERT_TRUE(V.has_value()) << Is64 << BigEndian;
            EXPECT_EQ(*V, (TFileVersion{10, 0, 65535, 1234}));
        }
}

TEST_F(FileVersionTest, FilesWithoutStampGiveNothing) {
    const QByteArray Good = TElfFixture{true, false, ".kavrilo_version", Stamp(1, 2, 3, 4)}.Build();
    TElfFixture WrongMagic{true, false, ".kavrilo_version", Stamp(1, 2, 3, 4)};
    // This changes the stamp's own magic, not the ELF one.
    WrongMagic.Payload[0] = 'X';
    QByteArray TableOutside = Good;
    TableOutside[40] = '\xff'; // section table offset far beyond the end
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"empty file", {}},
        {"text file", "Kavrilo 1.2.3.4\n"},
        {"elf without stamp section", TElfFixture{}.Build()},
        {"other section name",
         TElfFixture{true, false, ".kavrilo_versio", Stamp(1, 2, 3, 4)}.Build()},
        {"wrong magic", WrongMagic.Build()},
        {"stamp cut short",
         TElfFixture{true, false, ".kavrilo_version", Stamp(1, 2, 3, 4).left(12)}.Build()},
        {"truncated file", Good.left(Good.size() - 10)},
        {"header only", Good.left(64)},
        {"section table outside the file", TableOutside},
    };
    // Each case breaks one thing in an otherwise good image; the stamp cut to 12 bytes keeps its
    // magic but only two parts.
    for (const auto& C : Cases)
        EXPECT_FALSE(ReadFileVersion(Write(C.Bytes)).has_value()) << C.Name;
    EXPECT_TRUE(ReadFileVersion(Write(Good)).has_value());
    EXPECT_FALSE(ReadFileVersion(Dir.filePath("missing")).has_value());
    // A directory path also gives nothing.
    EXPECT_FALSE(ReadFileVersion(Dir.path()).has_value());
}

} // namespace
