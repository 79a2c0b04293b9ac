/*
 * Formats the four-part version from ReadFileVersion as dotted text: all four parts, or only major
 * and minor, with 65535 for each when the file has no stamp.
 */
#include "VersionText.h"

#include "FileVersion.h"

QString GetVersionText(const QString& FileName) {
    const auto V = ReadFileVersion(FileName);
    if (!V)
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg((*V)[0]).arg((*V)[1]).arg((*V)[2]).arg((*V)[3]);
}

QString GetShortVersionText(const QString& FileName) {
    const TFileVersion V =
        ReadFileVersion(FileName).value_or(TFileVersion{65535, 65535, 65535, 65535});
    return QStringLiteral("%1.%2").arg(V[0]).arg(V[1]);
}
