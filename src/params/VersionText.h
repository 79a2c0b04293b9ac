#pragma once
// The executable's stamped version as text.

#include <QString>

// "1.2.3.4", or empty when the file has no version stamp.
QString GetVersionText(const QString& FileName);
// "1.2": major and minor; "65535.65535" when the file has no version stamp.
QString GetShortVersionText(const QString& FileName);
