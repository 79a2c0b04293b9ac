// Stores complete settings with automatic checking off, so that the smoke test can start the
// program as a user who has set it up already. Arguments: user name, password.

#include <QCoreApplication>

#include <cstdio>

#include "UnitParams.h"

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc != 3) {
        std::fputs("usage: kavrilo_store_settings USER PASSWORD\n", stderr);
        return 2;
    }
    TParamData Params;
    Params.Username = QString::fromLocal8Bit(argv[1]);
    Params.Password = QString::fromLocal8Bit(argv[2]);
    Params.Bandwidth = QStringLiteral("ADSL 2048/384 kbit/s");
    Params.Package = QStringLiteral("Obiteljski 5 GB");
    Params.CheckFlag = false;
    Params.CheckInterval = 60;
    Params.IconLineValue = 512;
    QString ErrorText;
    SaveParams(Params, ErrorText);
    if (!ErrorText.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorText));
        return 1;
    }
    return 0;
}
