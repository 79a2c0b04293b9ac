#pragma once
// A small reader for Windows-style INI text, kept apart from the tariff rules so that any
// bytes can be fed to it directly.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

struct TIniSection {
    QString Name;
    std::vector<std::pair<QString, QString>> Values; // key, value; in file order
};

// Windows-1250 unless the bytes start with a UTF-8 byte-order mark or are valid UTF-8.
QString DecodeIniBytes(QByteArrayView Bytes);

// Sections in file order; a repeated section head starts a section of its own.
std::vector<TIniSection> ParseIniText(QStringView Text);

// The first value of Key (compared without regard to case); nullopt when the key is missing.
std::optional<QString> FindIniValue(const TIniSection& Section, QStringView Key);
