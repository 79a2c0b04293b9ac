#pragma once
// What the user reads while a check runs, one text per progress step.

#include <QString>

// Empty for a step outside 0 to 4.
QString ProgressText(int Step, const QString& PortalAddress);
// While a check waits for another check of the same account to end.
QString WaitForAccountText(const QString& Username);
