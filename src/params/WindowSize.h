#pragma once
// A window's size kept in the Application subkey of the settings, as "<Name>Width" and
// "<Name>Height". Read and written apart from the settings record: the settings page never
// shows it, and saving the settings keeps it.

#include <QSize>
#include <QString>

// Nothing stored, or a size outside 1 to 16384: Default.
QSize LoadWindowSize(const QString& Name, QSize Default);
// Empty, or why the settings file could not be written.
QString SaveWindowSize(const QString& Name, QSize Size);
