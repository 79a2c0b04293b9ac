#pragma once
// Windows-1250 at the edges: portal bytes, the check log and the scrambled account are
// Windows-1250; in memory every text is Unicode.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

QString FromCp1250(QByteArrayView Bytes);
// Characters that Windows-1250 cannot hold become '?', as the Windows conversion does.
QByteArray ToCp1250(QStringView Text);
// Every character has a Windows-1250 byte: the text survives ToCp1250 unchanged.
bool IsCp1250Text(QStringView Text);
